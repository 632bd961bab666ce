// A property of whole Bunches with users: whatever the people do on their
// own replicas (approvals, changes of permissions, revocations, exits and a
// departed user's later exit entries, shared edits) and whatever happens to
// the replicas meanwhile (a revocation's segment taken out, a whole replica
// put back to an earlier copy), once every replica holds the same files
// every open session, every fresh opening and an opening fed the files in
// shuffled batches agree on the users, their permissions, the accepted
// revocations, the epoch and the write key; nobody revoked or departed reads
// what was written after their removal; and every administrator writes.
// Each device behaves as the manager makes it: it remembers what it accepted
// (and gives it back to a replica put back in time), keeps what it wrote
// until every replica holds it, and does what follows an opening. The
// sequences are drawn from a seed, printed when a run fails.

import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCassaforte } from "../base";
import { aBase64url, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, sostituisciElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta, type Permessi } from "../utenti";
import { Cassaforte } from "./cassaforte";
import { blocchiRicordati, unisciMemoria, type MemoriaBunch } from "./memoria";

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
const tempoMassimo = Number(process.env.MORVEL_TEMPO ?? 4000);
/** Seeds that once found a fault, run first every time (a loaded machine needs the long timeout below). */
const semiNoti = [1638695691, 188308100, 1462721784, 1934699529, 920811432, 16, 20, 43, 72, 178];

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

function login(descrizione: string, valore: string) {
  const testata = testataVuota();
  testata.codice = descrizione.toLowerCase().replace(/\W/g, "-");
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", valore));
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

/**
 * One device: its open session on its replica, what its registry remembers
 * of the Bunch, and the blocks it wrote that some replica may still lack.
 */
interface Attore {
  chi: string;
  dispositivo: string;
  c: Cassaforte;
  luogo: number;
  memoria?: MemoriaBunch;
  tenuti: Map<string, Uint8Array>;
}

interface Mondo {
  luoghi: LuogoMemoria[];
  /** The founder's device first. */
  attori: Attore[];
  richieste: Map<Persona, Awaited<ReturnType<typeof creaRichiesta>>>;
  /** The files every replica held before the first step. */
  iniziali: Set<string>;
  /** Each replica's files after each step, for a cloud client to put one back. */
  storia: Map<string, Uint8Array>[][];
  /** The segments that carried a revocation, as their writers answered them. */
  revoche: string[];
  /** A departed user's other device, opened before she left and never reloaded. */
  ombre: Map<string, { c: Cassaforte; luogo: number }>;
  /** Every password written, with who the writer saw as revoked then. */
  scritture: { valore: string; fuori: Set<string> }[];
}

async function preparaRichieste(): Promise<Mondo["richieste"]> {
  const m: Mondo["richieste"] = new Map();
  // Fixed salts: the same people, with the same ids, in every run.
  for (const [i, p] of persone.entries()) {
    m.set(p, await creaRichiesta(p, pw(p), kdf, new Uint8Array(16).fill(i + 1)));
  }
  return m;
}

function apriCome(luogo: LuogoMemoria, chi: string, dispositivo: string): Promise<Cassaforte> {
  if (chi === "Marco") return Cassaforte.apri(luogo, pwFondatore, dispositivo);
  return Cassaforte.apri(luogo, pw(chi as Persona), dispositivo, { confermaFondatore: true });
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
  const { testata, corpo } = login("Posta", "segreta-posta");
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
  const attori: Attore[] = [
    { chi: "Marco", dispositivo: "dispaaaa", c: fondatore, luogo: 0, tenuti: new Map() },
  ];
  for (const [i, p] of conDispositivo.entries()) {
    const luogo = (i % (repliche - 1)) + 1;
    const dispositivo = `disp${i}xxx`;
    const c = await apriCome(luoghi[luogo]!, p, dispositivo);
    attori.push({ chi: p, dispositivo, c, luogo, tenuti: new Map() });
  }
  return {
    luoghi,
    attori,
    richieste,
    iniziali: new Set(primo.file.keys()),
    storia: luoghi.map((l) => [new Map(l.file)]),
    revoche: [],
    ombre: new Map(),
    scritture: [],
  };
}

/**
 * What a device does after it acted: it keeps what it wrote (the files its
 * replica gained, when `prima` is given) and remembers what it accepted.
 */
function dopoAzione(m: Mondo, a: Attore, prima?: ReadonlySet<string>): void {
  if (prima !== undefined) {
    for (const [n, d] of m.luoghi[a.luogo]!.file) if (!prima.has(n)) a.tenuti.set(n, d);
  }
  if (!a.c.aperta) return;
  a.memoria = unisciMemoria(a.memoria, a.c.memoriaDaTenere());
}

/**
 * What a device's synchronisation gives its replica besides the union: what
 * it remembers, what it wrote, and every segment its open session accepted.
 */
function restituisci(m: Mondo, a: Attore): void {
  const l = m.luoghi[a.luogo]!;
  const dai = (nome: string, dati: Uint8Array) => {
    if (!l.file.has(nome)) l.file.set(nome, dati.slice());
  };
  for (const b of a.memoria ? blocchiRicordati(a.memoria) : []) dai(b.nome, b.dati);
  for (const [n, d] of a.tenuti) dai(n, d);
  if (!a.c.aperta) return;
  for (const nome of a.c.segmentiLetti) dai("seg/" + nome, a.c.grezzi.get(nome)!);
}

/** Once every replica holds a block a device kept, it lets it go. */
function lascia(m: Mondo): void {
  for (const a of m.attori) {
    for (const n of [...a.tenuti.keys()]) {
      if (m.luoghi.every((l) => l.file.has(n))) a.tenuti.delete(n);
    }
  }
}

/** The devices on these replicas give back what they hold, the replicas swap their files, and those devices reload. */
async function sincronizzaRepliche(m: Mondo, quali: readonly number[]): Promise<void> {
  for (const a of m.attori) if (quali.includes(a.luogo)) restituisci(m, a);
  for (const x of quali) for (const y of quali) if (x < y) sincronizza(m.luoghi[x]!, m.luoghi[y]!);
  for (const x of quali) for (const y of quali) if (x < y) sincronizza(m.luoghi[x]!, m.luoghi[y]!);
  lascia(m);
  for (const a of m.attori) {
    if (!quali.includes(a.luogo)) continue;
    await a.c.ricarica();
    a.memoria = unisciMemoria(a.memoria, a.c.memoriaDaTenere());
  }
}

/** A device reopens its Bunch on a replica put back in time, with what it remembers. */
async function riapri(m: Mondo, a: Attore): Promise<void> {
  const l = m.luoghi[a.luogo]!;
  a.c.chiudi();
  a.c = await apriCome(l, a.chi, a.dispositivo);
  if (a.memoria === undefined) return;
  for (const b of await a.c.ripristina(a.memoria)) l.file.set(b.nome, b.dati.slice());
}

/** Who this session sees as revoked. */
function revocatiPer(c: Cassaforte): Set<string> {
  return new Set(
    c
      .utenti()
      .filter((u) => u.revocato)
      .map((u) => u.id),
  );
}

/** A new login, or a new version of `rec` with its password changed. */
function versione(c: Cassaforte, rec: string | null, descrizione: string, valore: string) {
  const nuovo = login(descrizione, valore);
  const testata = rec === null ? null : c.testataLogin(rec);
  const corpo = rec === null ? null : c.corpo(rec);
  if (testata === null || corpo === null) return nuovo;
  const password = corpo.elementi.find((e) => e.etichetta === "password" && !e.obsoletoDal);
  if (password === undefined) corpo.elementi.push(nuovoElemento("password", valore));
  else sostituisciElemento(corpo, password.id, new Date().toISOString().slice(0, 10), valore);
  return { testata, corpo };
}

/** Saves a login under `c`, recording its password with who the writer sees as revoked. */
async function salvaEAnnota(
  m: Mondo,
  c: Cassaforte,
  rec: string | null,
  descrizione: string,
  valore: string,
): Promise<void> {
  const { testata, corpo } = versione(c, rec, descrizione, valore);
  const fuori = revocatiPer(c);
  await c.salva(rec, testata, corpo);
  m.scritture.push({ valore, fuori });
}

/** What an opening makes a device do (the manager's follow-ups); each refusal is a possible outcome. */
async function seguiti(m: Mondo, a: Attore): Promise<string[]> {
  const fatti: string[] = [];
  const c = a.c;
  for (const [nome, fai] of [
    ["epoch owed", () => c.epocaDovuta()],
    ["blocks completed", () => c.completaAccessi()],
    ["epochs merged", () => c.fondiEpoche()],
    [
      "private logins rotated",
      async () => {
        const s = await c.ruotaDopoRevoche();
        return s ? [s] : [];
      },
    ],
  ] as const) {
    try {
      const scritti = await fai();
      if (scritti && scritti.length > 0) {
        fatti.push(nome);
        // A new epoch's first segment carries its revocations.
        if (nome !== "blocks completed" && scritti.some((b) => b.nome.startsWith("acc/"))) {
          m.revoche.push(scritti[0]!.nome);
        }
      }
    } catch (e) {
      if (!(e instanceof ErroreCassaforte)) throw e;
    }
  }
  return fatti;
}

/** One step drawn at random; a refusal by the engine is a possible outcome, not a failure. */
async function passo(
  m: Mondo,
  g: ReturnType<typeof generatore>,
  diario: string[],
  i: number,
): Promise<void> {
  const a = g.scegli(m.attori);
  const { chi, c } = a;
  const altri = c
    .utenti()
    .filter((u) => !u.fondatore && u.id !== c.io.id)
    .sort((x, y) => (x.nome < y.nome ? -1 : 1));
  const prima = new Set(m.luoghi[a.luogo]!.file.keys());
  const mossa = g.intero(13);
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
        m.revoche.push((await c.revoca(u.id))[0]!.nome);
        break;
      }
      case 3: {
        const n = g.intero(3);
        cosa = `saves login ${n}`;
        const rec = c.trovaCodice(`condiviso-${n}`);
        await salvaEAnnota(m, c, rec, `Condiviso ${n}`, `segreta-${n}-${i}`);
        break;
      }
      case 4: {
        cosa = `does what follows an opening: ${(await seguiti(m, a)).join(", ") || "nothing"}`;
        break;
      }
      case 5: {
        const rec = c.trovaCodice("posta");
        if (rec === null) return;
        cosa = "edits the shared login";
        await salvaEAnnota(m, c, rec, "Posta", `segreta-posta-${i}`);
        break;
      }
      case 6: {
        const mio = c.elenco().find((v) => c.chiLoVede(v.rec).mio && v.rec.startsWith("~p."));
        if (!mio || altri.length === 0) return;
        const u = g.scegli(altri);
        cosa = `shares ${mio.testata.attr.descrizione.v} with ${u.nome}`;
        await c.condividi(mio.rec, { [u.id]: "lettura" });
        break;
      }
      case 7: {
        if (chi === "Marco" || m.ombre.has(chi)) return;
        cosa = "leaves (her other device stays as it was)";
        const ombra = await apriCome(m.luoghi[a.luogo]!, chi, a.dispositivo.slice(0, 7) + "o");
        m.ombre.set(chi, { c: ombra, luogo: a.luogo });
        await c.esci();
        break;
      }
      case 8: {
        const o = m.ombre.get(chi);
        if (o === undefined) return;
        cosa = "writes on her other device after leaving, then leaves again from there";
        m.ombre.delete(chi);
        try {
          const posta = o.c.trovaCodice("posta");
          const suo = posta !== null && o.c.puoModificare(posta);
          const l = versione(o.c, suo ? posta : null, suo ? "Posta" : `Dopo ${i}`, `rubata-${i}`);
          await o.c.salva(suo ? posta : null, l.testata, l.corpo);
          await o.c.esci();
        } finally {
          o.c.chiudi();
        }
        break;
      }
      case 9: {
        if (m.revoche.length === 0) return;
        const nome = g.scegli(m.revoche);
        const dove = g.intero(3) === 0 ? m.luoghi : [g.scegli(m.luoghi)];
        cosa = `loses a revocation's segment from ${dove.length === 1 ? "one replica" : "every replica"}`;
        for (const l of dove) l.file.delete(nome);
        break;
      }
      case 10: {
        const r = g.intero(repliche);
        const storia = m.storia[r]!;
        const quando = g.intero(storia.length);
        cosa = `has replica ${r} put back ${storia.length - quando} steps, its devices reopening`;
        const l = m.luoghi[r]!;
        l.file.clear();
        for (const [n, d] of storia[quando]!) l.file.set(n, d);
        for (const x of m.attori) if (x.luogo === r) await riapri(m, x);
        break;
      }
      default: {
        const x = g.intero(repliche);
        const y = (x + 1 + g.intero(repliche - 1)) % repliche;
        cosa = `syncs replicas ${x} and ${y}`;
        await sincronizzaRepliche(m, [x, y]);
      }
    }
    diario.push(`${chi} ${cosa}`);
  } catch (e) {
    if (!(e instanceof ErroreCassaforte)) throw e;
    diario.push(`${chi} ${cosa}: refused (${e.message})`);
  } finally {
    // Losses and syncs are not this device's writing.
    dopoAzione(m, a, mossa < 9 ? prima : undefined);
    m.luoghi.forEach((l, r) => m.storia[r]!.push(new Map(l.file)));
  }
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
  const c = await apriCome(l, chi, "dispnuov");
  const dopo = g.mescola([...pool.file.keys()].filter((n) => !iniziali.has(n)));
  const lotto = Math.max(1, Math.ceil(dopo.length / 3));
  for (let i = 0; i < dopo.length; i += lotto) {
    for (const n of dopo.slice(i, i + lotto)) l.file.set(n, pool.file.get(n)!.slice());
    await c.ricarica();
  }
  return c;
}

/** Every password a session can read, in any version of any login. */
function leggibili(c: Cassaforte): Set<string> {
  const valori = new Set<string>();
  for (const rec of c.opsPerRec.keys()) {
    if (rec.startsWith("~") && !rec.startsWith("~p.")) continue;
    for (const v of c.versioni(rec)) {
      try {
        for (const e of c.corpo(rec, v.op)?.elementi ?? []) valori.add(String(e.valore));
      } catch {
        // not readable by this session
      }
    }
  }
  return valori;
}

async function esegui(seme: number, richieste: Mondo["richieste"]): Promise<void> {
  const g = generatore(seme);
  const m = await mondo(g, richieste);
  const diario: string[] = [];
  const chiudi: Cassaforte[] = [];
  try {
    for (let i = 0; i < passi; i++) await passo(m, g, diario, i);
    for (const o of m.ombre.values()) o.c.chiudi();
    m.ombre.clear();

    // Every device gives back what it holds and every replica gets every
    // file; then each device in turn does what follows an opening, and
    // everything travels again.
    const tutte = m.luoghi.map((_, r) => r);
    await sincronizzaRepliche(m, tutte);
    for (let giro = 0; giro < 2; giro++) {
      for (const a of m.attori) {
        const prima = new Set(m.luoghi[a.luogo]!.file.keys());
        const fatti = await seguiti(m, a);
        if (fatti.length > 0) diario.push(`${a.chi} at the end: ${fatti.join(", ")}`);
        dopoAzione(m, a, prima);
        await sincronizzaRepliche(m, tutte);
      }
    }
    const pool = m.luoghi[0]!;

    // Who is out and who administers, as the founder reads it: someone
    // taken out cannot read her own revocation.
    const verita = await apriCome(pool, "Marco", "dispveri");
    chiudi.push(verita);
    for (const a of m.attori) {
      const fresca = await apriCome(pool, a.chi, "dispnuov");
      const disordine = await inDisordine(pool, m.iniziali, g, a.chi);
      chiudi.push(fresca, disordine);
      const io = verita.utenti().find((u) => u.id === fresca.io.id);
      expect(sintesi(a.c), `${a.chi}, open all along`).toEqual(sintesi(fresca));
      expect(sintesi(disordine), `${a.chi}, files in another order`).toEqual(sintesi(fresca));

      if (io !== undefined && (io.revocato || io.uscito)) {
        // Whoever is out reads nothing written by someone who saw her revoked.
        const dopo = m.scritture.filter((w) => w.fuori.has(io.id)).map((w) => w.valore);
        for (const [come, x] of [
          ["open all along", a.c],
          ["fresh", fresca],
        ] as const) {
          const letti = leggibili(x);
          expect(
            dopo.filter((v) => letti.has(v)),
            `${a.chi} (out), ${come}`,
          ).toEqual([]);
        }
      } else if (io === undefined ? a.chi === "Marco" : io.permessi.amministra) {
        expect(chiaveScrittura(fresca), `${a.chi} administers`).not.toBe("nessuna");
      }
    }
  } catch (e) {
    throw new Error(
      `seed ${seme} (replay with MORVEL_SEME=${seme}):\n  ${diario.join("\n  ")}\n${(e as Error).message}`,
      { cause: e },
    );
  } finally {
    for (const a of m.attori) a.c.chiudi();
    for (const o of m.ombre.values()) o.c.chiudi();
    for (const c of chiudi) c.chiudi();
  }
}

describe("users, permissions, revocations, exits, epoch and write key agree everywhere", () => {
  it("after random sequences of approvals, changes, revocations, exits, edits, losses and syncs", async () => {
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
  }, 300_000);
});
