import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";
import * as lettura from "./cassaforte-lettura";

// An open Bunch lets go of a login's encrypted header text once the header is
// kept parsed, and reads it again from the raw segment when asked: what the
// list, the headers and a copied operation show must not tell the difference.

beforeAll(async () => {
  await sodioPronto();
});

const password = "Cavallo-Batteria-Graffetta-42";

function login(i: number) {
  const testata = testataVuota();
  testata.codice = `c${i}`;
  testata.attr.descrizione.v = `Login ${i}`;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", `segreta-${i}`, { segreto: true }));
  return { testata, corpo };
}

/** Two logins in segments of their own, three sharing one segment. */
async function bunch(): Promise<{ luogo: LuogoMemoria; chiave: Uint8Array; c: Cassaforte }> {
  const luogo = new LuogoMemoria();
  const s = await Cassaforte.crea(luogo, {
    etichetta: "Prova",
    password,
    dispositivo: "dispaaaa",
    kdf: { ops: 1, mem: 8192 },
  });
  for (const i of [1, 2]) {
    const { testata, corpo } = login(i);
    await s.salva(null, testata, corpo);
  }
  await s.scriviOperazioni(
    [3, 4, 5].map((i) => {
      const { testata, corpo } = login(i);
      return s.preparaOp(null, testata, corpo);
    }),
  );
  s.chiudi();
  const t = (await Cassaforte.leggiTestata(luogo))!;
  const chiave = await Cassaforte.sblocca(t, password);
  const c = new Cassaforte(t, luogo, chiave.slice(), "dispbbbb");
  await c.ricarica();
  return { luogo, chiave, c };
}

/** The stored header texts, by record, as the engine holds them. */
function testiTenuti(c: Cassaforte): Map<string, string | undefined> {
  return new Map([...c.opsPerRec].map(([rec, ops]) => [rec, ops[0]!.testata]));
}

describe("header texts let go once read", () => {
  it("are let go by the list and read again, a shared segment's all at once, when the kept headers are dropped", async () => {
    const { c } = await bunch();
    const prima = testiTenuti(c);
    const elenco = c.elenco();
    expect(elenco.map((v) => v.testata.codice).sort()).toEqual(["c1", "c2", "c3", "c4", "c5"]);
    expect([...testiTenuti(c).values()]).toEqual(Array(5).fill(""));

    c.cacheTestate.clear();
    // One login of the shared segment brings back the texts of the other two
    // (its own is let go again once its header is kept anew).
    const rec3 = elenco.find((v) => v.testata.codice === "c3")!.rec;
    expect(c.testataLogin(rec3)).toEqual(elenco.find((v) => v.rec === rec3)!.testata);
    const dopo = testiTenuti(c);
    for (const v of elenco) {
      const riavuto = ["c4", "c5"].includes(v.testata.codice);
      expect(dopo.get(v.rec)).toBe(riavuto ? prima.get(v.rec) : "");
    }

    // A listing built again gives the same entries and bodies.
    c.invalidaElenco();
    expect(c.elenco()).toEqual(elenco);
    for (const v of elenco) expect(c.corpo(v.rec)!.elementi[0]!.valore).toMatch(/^segreta-/);
    c.chiudi();
  });

  it("are given back to whoever asks for an operation, so a copy of it is the stored one", async () => {
    const { c } = await bunch();
    const prima = testiTenuti(c);
    c.elenco();
    for (const [rec, testo] of prima) {
      expect(c.trovaOp(rec)!.testata).toBe(testo);
      expect(c.ordinate(rec)[0]!.testata).toBe(testo);
    }
    c.chiudi();
  });

  it("are let go for a login saved in this session too, and read again from its written segment", async () => {
    const { c } = await bunch();
    c.elenco();
    const { testata, corpo } = login(6);
    const { rec } = await c.salva(null, testata, corpo);
    const scritto = lettura.trovaOp(c, rec)!.testata;
    expect(scritto).not.toBe("");
    c.testataLogin(rec);
    expect(lettura.trovaOp(c, rec)!.testata).toBe("");
    c.cacheTestate.clear();
    expect(c.testataLogin(rec)!.codice).toBe("c6");
    expect(c.trovaOp(rec)!.testata).toBe(scritto);
    c.chiudi();
  });

  it("are kept when the segment was taken in without its raw bytes being kept", async () => {
    const { luogo, chiave, c: aperta } = await bunch();
    aperta.chiudi();
    const c = new Cassaforte(aperta.testata, luogo, chiave.slice(), "dispcccc");
    for (const [percorso, dati] of luogo.file)
      if (percorso.startsWith("seg/"))
        expect(c.accogliSegmento(percorso.slice(4), dati)).toBeNull();
    expect(c.elenco()).toHaveLength(5);
    expect([...testiTenuti(c).values()].every((t) => t !== undefined && t.length > 54)).toBe(true);
    c.chiudi();
  });
});
