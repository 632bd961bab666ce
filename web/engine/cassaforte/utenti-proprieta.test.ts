// A property of whole Bunches with users: whatever the people do on their
// own replicas (approvals, changes of permissions, revocations, shared
// edits) and however the files travel between replicas, once every replica
// holds the same files every open session and every fresh opening agrees on
// the users, their permissions, the accepted revocations, the epoch and the
// write key. The sequences are drawn from a seed, printed when a run fails.

import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCassaforte } from "../base";
import { aBase64url, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta, type Permessi } from "../utenti";
import { Cassaforte } from "./cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const pwFondatore = "Cavallo-Batteria-Graffetta-42";
const persone = ["Anna", "Bruno", "Carla", "Dario", "Elena"] as const;
type Persona = (typeof persone)[number];
const pw = (p: Persona) => `${p}-ha-una-password-tutta-sua-31`;
/** Who has a device from the start; the others only ever get approved. */
const conDispositivo: Persona[] = ["Anna", "Bruno", "Carla"];
const repliche = 3;
const passi = 24;
/** Time for the seeds of one run: a few seconds, at least one seed. */
const tempoMassimo = 4000;
/** Seeds that once found a fault, run first every time (a loaded machine needs the long timeout below). */
const semiNoti = [1638695691, 188308100, 1462721784, 1934699529, 920811432];

/** A small seeded generator (mulberry32): the same seed draws the same run. */
function generatore(seme: number) {
  let s = seme >>> 0;
  const prossimo = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const intero = (n: number) => Math.floor(prossimo() * n);
  return {
    intero,
    scegli: <T>(xs: readonly T[]): T => xs[intero(xs.length)]!,
    permessi: (): Permessi => ({ invita: prossimo() < 0.5, amministra: prossimo() < 0.4 }),
    mescola: <T>(xs: readonly T[]): T[] => {
      const a = [...xs];
      for (let i = a.length - 1; i > 0; i--) {
        const j = intero(i + 1);
        [a[i], a[j]] = [a[j]!, a[i]!];
      }
      return a;
    },
  };
}

function login(descrizione: string) {
  const testata = testataVuota();
  testata.codice = descrizione.toLowerCase().replace(/\W/g, "-");
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta-" + descrizione));
  return { testata, corpo };
}

/** Copies the files one replica lacks from the other, both ways. */
function sincronizza(a: LuogoMemoria, b: LuogoMemoria): void {
  for (const [n, d] of a.file) if (!b.file.has(n)) b.file.set(n, d.slice());
  for (const [n, d] of b.file) if (!a.file.has(n)) a.file.set(n, d.slice());
}

function chiaveScrittura(c: Cassaforte): string {
  try {
    return aBase64url(c.chiaveScrittura());
  } catch (e) {
    if (e instanceof ErroreCassaforte) return "nessuna";
    throw e;
  }
}

/** What every device must agree on. */
function sintesi(c: Cassaforte) {
  return {
    utenti: c
      .utenti()
      .map(
        (u) =>
          u.nome +
          ":" +
          (u.permessi.invita ? "I" : "") +
          (u.permessi.amministra ? "A" : "") +
          (u.revocato ? "+R" : "") +
          (u.uscito ? "+X" : ""),
      )
      .sort(),
    revoche: c
      .statoUtenti()
      .revoche.map((r) => `${r.id}@${r.epoca}`)
      .sort(),
    epoca: c.epoca,
    scrittura: chiaveScrittura(c),
  };
}

interface Mondo {
  luoghi: LuogoMemoria[];
  fondatore: Cassaforte;
  sessioni: Map<Persona, { c: Cassaforte; luogo: number }>;
  richieste: Map<Persona, Awaited<ReturnType<typeof creaRichiesta>>>;
  /** The files every replica held before the first step. */
  iniziali: Set<string>;
}

async function preparaRichieste(): Promise<Mondo["richieste"]> {
  const m: Mondo["richieste"] = new Map();
  // Fixed salts: the same people, with the same ids, in every run.
  for (const [i, p] of persone.entries()) {
    m.set(p, await creaRichiesta(p, pw(p), kdf, new Uint8Array(16).fill(i + 1)));
  }
  return m;
}

/** The founder shares a Bunch with the people who have a device, each on a replica of her own. */
async function mondo(
  g: ReturnType<typeof generatore>,
  richieste: Mondo["richieste"],
): Promise<Mondo> {
  const primo = new LuogoMemoria();
  const fondatore = await Cassaforte.crea(primo, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  const { testata, corpo } = login("Posta");
  await fondatore.salva(null, testata, corpo);
  await fondatore.attivaUtenti("Marco");
  for (const p of conDispositivo) {
    const r = richieste.get(p)!;
    const permessi = p === "Anna" ? { invita: true, amministra: true } : g.permessi();
    await fondatore.approva(r.codice, { impronta: r.impronta, permessi });
  }
  const luoghi = [primo];
  for (let i = 1; i < repliche; i++) {
    const l = new LuogoMemoria();
    for (const [n, d] of primo.file) l.file.set(n, d.slice());
    luoghi.push(l);
  }
  const sessioni: Mondo["sessioni"] = new Map();
  for (const [i, p] of conDispositivo.entries()) {
    const luogo = (i % (repliche - 1)) + 1;
    const c = await Cassaforte.apri(luoghi[luogo]!, pw(p), `disp${i}xxx`, {
      confermaFondatore: true,
    });
    sessioni.set(p, { c, luogo });
  }
  return { luoghi, fondatore, sessioni, richieste, iniziali: new Set(primo.file.keys()) };
}

/** One step drawn at random; a refusal by the engine is a possible outcome, not a failure. */
async function passo(m: Mondo, g: ReturnType<typeof generatore>, diario: string[]): Promise<void> {
  const attori: [string, Cassaforte, number][] = [
    ["Marco", m.fondatore, 0],
    ...[...m.sessioni].map(([p, s]) => [p, s.c, s.luogo] as [string, Cassaforte, number]),
  ];
  const [chi, c] = g.scegli(attori);
  const altri = c
    .utenti()
    .filter((u) => !u.fondatore && u.id !== c.io.id)
    .sort((x, y) => (x.nome < y.nome ? -1 : 1));
  const mossa = g.intero(7);
  let cosa = "";
  try {
    switch (mossa) {
      case 0: {
        const p = g.scegli(persone);
        const r = m.richieste.get(p)!;
        const permessi = g.permessi();
        cosa = `approves ${p} ${JSON.stringify(permessi)}`;
        await c.approva(r.codice, { impronta: r.impronta, permessi });
        break;
      }
      case 1: {
        if (altri.length === 0) return;
        const u = g.scegli(altri);
        const permessi = g.permessi();
        cosa = `changes ${u.nome} to ${JSON.stringify(permessi)}`;
        await c.cambiaPermessi(u.id, permessi);
        break;
      }
      case 2: {
        if (altri.length === 0) return;
        const u = g.scegli(altri);
        cosa = `revokes ${u.nome}`;
        await c.revoca(u.id);
        break;
      }
      case 3: {
        const n = g.intero(3);
        cosa = `saves login ${n}`;
        const { testata, corpo } = login(`Condiviso ${n}`);
        const rec = c.trovaCodice(testata.codice);
        await c.salva(rec, testata, corpo);
        break;
      }
      case 4: {
        cosa = "merges epochs and completes blocks";
        await c.fondiEpoche();
        await c.completaAccessi();
        break;
      }
      default: {
        const a = g.intero(repliche);
        const b = (a + 1 + g.intero(repliche - 1)) % repliche;
        cosa = `syncs replicas ${a} and ${b}`;
        sincronizza(m.luoghi[a]!, m.luoghi[b]!);
        for (const x of attori) if (x[2] === a || x[2] === b) await x[1].ricarica();
      }
    }
    diario.push(`${chi} ${cosa}`);
  } catch (e) {
    if (!(e instanceof ErroreCassaforte)) throw e;
    diario.push(`${chi} ${cosa}: refused (${e.message})`);
  }
}

async function apriFresca(luogo: LuogoMemoria, chi: string): Promise<Cassaforte> {
  if (chi === "Marco") return Cassaforte.apri(luogo, pwFondatore, "dispnuov");
  return Cassaforte.apri(luogo, pw(chi as Persona), "dispnuov", { confermaFondatore: true });
}

/**
 * A replica that starts from the files of the start, is opened, then gets
 * every later file of the pool in a shuffled order, reloading between batches.
 */
async function inDisordine(
  pool: LuogoMemoria,
  iniziali: ReadonlySet<string>,
  g: ReturnType<typeof generatore>,
  chi: string,
): Promise<Cassaforte> {
  const l = new LuogoMemoria();
  for (const n of iniziali) l.file.set(n, pool.file.get(n)!.slice());
  const c = await apriFresca(l, chi);
  const dopo = g.mescola([...pool.file.keys()].filter((n) => !iniziali.has(n)));
  const lotto = Math.max(1, Math.ceil(dopo.length / 3));
  for (let i = 0; i < dopo.length; i += lotto) {
    for (const n of dopo.slice(i, i + lotto)) l.file.set(n, pool.file.get(n)!.slice());
    await c.ricarica();
  }
  return c;
}

async function esegui(seme: number, richieste: Mondo["richieste"]): Promise<void> {
  const g = generatore(seme);
  const m = await mondo(g, richieste);
  const diario: string[] = [];
  const chiudi: Cassaforte[] = [m.fondatore, ...[...m.sessioni.values()].map((s) => s.c)];
  try {
    for (let i = 0; i < passi; i++) await passo(m, g, diario);

    // Every replica gets every file; every open session reloads.
    const pool = m.luoghi[0]!;
    for (const l of m.luoghi.slice(1)) sincronizza(pool, l);
    for (const l of m.luoghi.slice(1)) sincronizza(pool, l);
    for (const c of chiudi) await c.ricarica();

    const attori: [string, Cassaforte][] = [
      ["Marco", m.fondatore],
      ...[...m.sessioni].map(([p, s]) => [p, s.c] as [string, Cassaforte]),
    ];
    for (const [chi, aperta] of attori) {
      const fresca = await apriFresca(pool, chi);
      const disordine = await inDisordine(pool, m.iniziali, g, chi);
      chiudi.push(fresca, disordine);
      expect(sintesi(aperta), `${chi}, open all along`).toEqual(sintesi(fresca));
      expect(sintesi(disordine), `${chi}, files in another order`).toEqual(sintesi(fresca));
    }
  } catch (e) {
    throw new Error(
      `seed ${seme} (replay with MORVEL_SEME=${seme}):\n  ${diario.join("\n  ")}\n${(e as Error).message}`,
      { cause: e },
    );
  } finally {
    for (const c of chiudi) c.chiudi();
  }
}

describe("users, permissions, revocations, epoch and write key agree everywhere", () => {
  it("after random sequences of approvals, changes, revocations, edits and syncs", async () => {
    const richieste = await preparaRichieste();
    // Seeds from 1 up, as many as fit in the time, so a run is repeatable;
    // MORVEL_SEME=casuale explores from a random seed, MORVEL_SEME=<n> replays one.
    const scelto = process.env.MORVEL_SEME;
    if (scelto !== undefined && scelto !== "casuale") {
      await esegui(Number(scelto), richieste);
      return;
    }
    const inizio = performance.now();
    if (scelto === undefined) for (const s of semiNoti) await esegui(s, richieste);
    let seme = scelto === "casuale" ? Math.floor(Math.random() * 2 ** 31) : 1;
    do {
      await esegui(seme++, richieste);
    } while (performance.now() - inizio < tempoMassimo);
  }, 180_000);
});
