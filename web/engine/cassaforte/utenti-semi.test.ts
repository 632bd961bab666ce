// Sequences the property check of users found wrong, reduced to a few
// people on three replicas. Keys are drawn at random, so a fault that
// depends on which of two keys sorts first shows in about half the runs:
// each case checks every key a taken-out user holds, not only the one
// that happens to win.

import { beforeAll, describe, expect, it } from "vitest";
import { aBase64url, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta, idUtenteDa, type Permessi } from "../utenti";
import { Cassaforte } from "./cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const pwFondatore = "Cavallo-Batteria-Graffetta-42";
const tutto = { invita: true, amministra: true };
const nessuno = { invita: false, amministra: false };
type Nome = "Anna" | "Bruno" | "Carla";
const pw = (n: Nome) => `${n}-ha-una-password-tutta-sua-31`;

function sincronizza(a: LuogoMemoria, b: LuogoMemoria): void {
  for (const [n, d] of a.file) if (!b.file.has(n)) b.file.set(n, d.slice());
  for (const [n, d] of b.file) if (!a.file.has(n)) a.file.set(n, d.slice());
}

function copia(l: LuogoMemoria): LuogoMemoria {
  const c = new LuogoMemoria();
  sincronizza(l, c);
  return c;
}

function scrittura(c: Cassaforte): string | null {
  try {
    return aBase64url(c.chiaveScrittura());
  } catch {
    return null;
  }
}

async function salva(c: Cassaforte, descrizione: string): Promise<void> {
  const testata = testataVuota();
  testata.codice = descrizione.toLowerCase();
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta"));
  await c.salva(null, testata, corpo);
}

/**
 * The founder (replica 0) with Anna (replica 1) and Bruno (replica 2), and
 * Carla beside the founder; each opened once and kept open.
 */
async function casa(permessi: Record<Nome, Permessi>) {
  const l0 = new LuogoMemoria();
  const f = await Cassaforte.crea(l0, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  await f.attivaUtenti("Marco");
  const id = {} as Record<Nome, string>;
  for (const nome of ["Anna", "Bruno", "Carla"] as const) {
    const r = await creaRichiesta(nome, pw(nome), kdf);
    await f.approva(r.codice, { impronta: r.impronta, permessi: permessi[nome] });
    id[nome] = idUtenteDa(r.richiesta.pubFirma);
  }
  const luoghi = [l0, copia(l0), copia(l0)];
  const apri = (nome: Nome, i: number, disp: string) =>
    Cassaforte.apri(luoghi[i]!, pw(nome), disp, { confermaFondatore: true });
  const sessioni: Record<"Marco" | Nome, Cassaforte> = {
    Marco: f,
    Anna: await apri("Anna", 1, "dispbbbb"),
    Bruno: await apri("Bruno", 2, "dispcccc"),
    Carla: await apri("Carla", 0, "dispdddd"),
  };
  const ovunque = async () => {
    sincronizza(luoghi[0]!, luoghi[1]!);
    sincronizza(luoghi[0]!, luoghi[2]!);
    sincronizza(luoghi[1]!, luoghi[2]!);
    for (const c of Object.values(sessioni)) await c.ricarica();
  };
  return { luoghi, id, sessioni, ovunque };
}

type Casa = Awaited<ReturnType<typeof casa>>;

/**
 * No user taken out holds a key anyone still in writes with, in her open
 * session or at a fresh opening; gives the write keys of those still in.
 */
async function nessunaChiaveFuori(k: Casa): Promise<Set<string>> {
  const fuori = new Set(
    k.sessioni.Marco.utenti()
      .filter((u) => u.revocato)
      .map((u) => u.nome),
  );
  const dentro = new Set<string>();
  for (const [nome, c] of Object.entries(k.sessioni)) {
    const s = scrittura(c);
    if (!fuori.has(nome) && s !== null) dentro.add(s);
  }
  for (const nome of fuori) {
    const fresca = await Cassaforte.apri(k.luoghi[0]!, pw(nome as Nome), "dispeeee", {
      confermaFondatore: true,
    });
    for (const c of [k.sessioni[nome as Nome], fresca]) {
      const tenute = [...c.mappaChiavi().values()].flat().map(aBase64url);
      for (const t of tenute) expect(dentro.has(t), `a key ${nome} holds`).toBe(false);
      const s = scrittura(c);
      if (s !== null) expect(dentro.has(s), `${nome}'s write key`).toBe(false);
    }
    fresca.chiudi();
  }
  return dentro;
}

describe("revocations made at once on two replicas", () => {
  it.each<[string, Record<Nome, Permessi>, [string, Nome], [string, Nome]]>([
    [
      "the founder takes out Carla while Bruno takes out Anna",
      { Anna: tutto, Bruno: tutto, Carla: nessuno },
      ["Marco", "Carla"],
      ["Bruno", "Anna"],
    ],
    [
      "Anna takes out Bruno while the founder takes out Anna",
      { Anna: tutto, Bruno: nessuno, Carla: nessuno },
      ["Anna", "Bruno"],
      ["Marco", "Anna"],
    ],
    [
      "Anna takes out Carla while Bruno takes out Anna",
      { Anna: tutto, Bruno: tutto, Carla: nessuno },
      ["Anna", "Carla"],
      ["Bruno", "Anna"],
    ],
    [
      "Anna and Bruno take each other out",
      { Anna: tutto, Bruno: tutto, Carla: nessuno },
      ["Anna", "Bruno"],
      ["Bruno", "Anna"],
    ],
  ])(
    "%s: nobody taken out holds the write key, before or after the merge",
    async (_caso, permessi, [chi1, chi1Toglie], [chi2, chi2Toglie]) => {
      const k = await casa(permessi);
      const { sessioni, id } = k;
      await sessioni[chi1 as "Marco"].revoca(id[chi1Toglie]);
      await sessioni[chi2 as "Marco"].revoca(id[chi2Toglie]);
      await k.ovunque();
      await nessunaChiaveFuori(k);

      // What the manager does after a reload: the founder merges.
      await sessioni.Marco.fondiEpoche();
      await sessioni.Marco.completaAccessi();
      await k.ovunque();
      const dentro = await nessunaChiaveFuori(k);
      expect(dentro.size).toBe(1);
      const fuori = sessioni.Marco.utenti().filter((u) => u.revocato);
      expect(fuori.length).toBeGreaterThan(0);
      const vista = (c: Cassaforte) =>
        c
          .utenti()
          .map((u) => u.nome + (u.revocato ? "+R" : ""))
          .sort();
      for (const [nome, c] of Object.entries(sessioni)) {
        if (fuori.some((u) => u.nome === nome)) continue;
        // A fresh opening of those still in sees what their open session sees.
        const fresca =
          nome === "Marco"
            ? await Cassaforte.apri(k.luoghi[0]!, pwFondatore, "dispffff")
            : await Cassaforte.apri(k.luoghi[0]!, pw(nome as Nome), "dispffff", {
                confermaFondatore: true,
              });
        expect(vista(fresca), nome).toEqual(vista(sessioni.Marco));
        expect(vista(c), nome).toEqual(vista(sessioni.Marco));
        expect(scrittura(fresca), nome).toBe(scrittura(c));
        fresca.chiudi();
        await salva(c, "Dopo " + nome);
      }
    },
  );
});

it("a revocation whose target stops counting leaves its maker's open session without the key she drew, as a fresh opening is", async () => {
  const k = await casa({ Anna: tutto, Bruno: nessuno, Carla: tutto });
  const { sessioni } = k;
  const elena = await creaRichiesta("Elena", "Elena-ha-una-password-tutta-sua-31", kdf);
  await sessioni.Anna.approva(elena.codice, { impronta: elena.impronta, permessi: tutto });
  await k.ovunque();
  const idElena = idUtenteDa(elena.richiesta.pubFirma);
  await sessioni.Carla.revoca(idElena);
  // Anna loses the right to have made Elena an administrator: Elena no
  // longer counts, and neither does her revocation.
  await sessioni.Carla.cambiaPermessi(sessioni.Anna.io.id, nessuno);
  await k.ovunque();
  expect(sessioni.Carla.utenti().some((u) => u.id === idElena)).toBe(false);
  expect(sessioni.Carla.statoUtenti().revoche).toEqual([]);
  const fresca = await Cassaforte.apri(k.luoghi[0]!, pw("Carla"), "dispffff", {
    confermaFondatore: true,
  });
  expect(sessioni.Carla.epoca).toBe(fresca.epoca);
  expect(scrittura(sessioni.Carla)).toBe(scrittura(fresca));
  fresca.chiudi();
});

it("a revocation that fails before writing anything leaves the epoch and the write key as they were", async () => {
  const k = await casa({ Anna: tutto, Bruno: nessuno, Carla: nessuno });
  const f = k.sessioni.Marco;
  const prima = scrittura(f);
  const originale = f.opsRotazionePrivati.bind(f);
  f.opsRotazionePrivati = () => {
    throw new Error("rotazione fallita");
  };
  await expect(f.revoca(k.id.Bruno)).rejects.toThrow("rotazione fallita");
  f.opsRotazionePrivati = originale;
  expect(f.epoca).toBe(0);
  expect(scrittura(f)).toBe(prima);
  await salva(f, "Ancora");
  await f.revoca(k.id.Bruno);
  await k.ovunque();
  expect(k.sessioni.Anna.epoca).toBe(1);
  expect(scrittura(k.sessioni.Anna)).toBe(scrittura(f));
});
