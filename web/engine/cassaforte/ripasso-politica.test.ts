import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta } from "../utenti";
import { Cassaforte } from "./cassaforte";
import { azzeraStato, elabora } from "./cassaforte-lettura";
import { PassataUnica } from "./ripasso-politica";
import type { PoliticaSegmenti, StatoCassaforte } from "./stato-cassaforte";

const password = "Una-password-lunga-per-il-ripasso-1";
const kdf = { ops: 1, mem: 8192 };

async function conLogin(c: Cassaforte, descrizione: string): Promise<void> {
  const testata = testataVuota();
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta", { segreto: true }));
  await c.scriviOperazioni([c.preparaOp(null, testata, corpo, undefined, { privato: false })]);
}

/** What the passes leave, in the order they left it. */
function istantanea(c: Cassaforte) {
  const s = c as unknown as StatoCassaforte;
  return {
    letti: [...s.segmentiLetti],
    meta: [...s.metaSeg].map(([n, m]) => [n, m.autore, m.firmato, m.chiaveFirma]),
    ops: [...s.opsPerRec].map(([rec, l]) => [rec, l.map((o) => [o.id, s.autoreDi.get(o)])]),
    scartati: [...s.segmentiScartati],
    sospesi: [...s.segmentiInSospeso.keys()],
    elenco: c.elenco().map((v) => [v.rec, v.versione, v.testata.attr.descrizione.v]),
    utenti: c.utenti().map((u) => [u.id, u.permessi]),
  };
}

// Each Bunch is opened by the founder on another device, then its state is
// compared with a reading from nothing under the policy the opening settled
// on: the pass the opening ran last, or the one it did not run because the
// first would only have been repeated, must leave the same state.
const casi: [string, (c: Cassaforte) => Promise<void>][] = [
  [
    "every segment signed, taken in at first sight",
    async (c) => {
      await c.attivaUtenti("Marco");
      for (const d of ["Posta", "Banca", "Treni"]) await conLogin(c, d);
    },
  ],
  [
    "logins written before users, unsigned",
    async (c) => {
      for (const d of ["Posta", "Banca"]) await conLogin(c, d);
      await c.attivaUtenti("Marco");
      await conLogin(c, "Treni");
    },
  ],
  [
    "a user approved, then logins",
    async (c) => {
      await c.attivaUtenti("Marco");
      const r = await creaRichiesta("Anna", "Anna-ha-una-password-sua-77", kdf);
      await c.approva(r.codice, {
        impronta: r.impronta,
        permessi: { invita: false, amministra: false },
      });
      for (const d of ["Posta", "Banca"]) await conLogin(c, d);
    },
  ],
];

beforeAll(sodioPronto);

describe("the pass after a new segment policy", () => {
  it.each(casi)("leaves what a reading from nothing leaves: %s", async (_, scrivi) => {
    const luogo = new LuogoMemoria();
    const f = await Cassaforte.crea(luogo, {
      etichetta: "Ripasso",
      password,
      dispositivo: "dispaaaa",
      kdf,
    });
    await scrivi(f);
    f.chiudi();
    const c = await Cassaforte.apri(luogo, password, "dispbbbb");
    const dopoApertura = istantanea(c);
    expect(dopoApertura.elenco.length).toBeGreaterThan(0);
    const s = c as unknown as StatoCassaforte;
    azzeraStato(s);
    elabora(s);
    expect(istantanea(c)).toEqual(dopoApertura);
    c.chiudi();
  });
});

// The fixtures above cannot reach the orders where a kept first pass would
// differ from a new one (the one-day rule for map entries is not monotone):
// each condition that rules those out is checked here on its own.
describe("PassataUnica", () => {
  const nessuna: PoliticaSegmenti = { prima: null, esclusi: new Map(), usciti: new Map() };
  const conPrima: PoliticaSegmenti = { ...nessuna, prima: new Set(["a"]) };
  const escluso: PoliticaSegmenti = { ...conPrima, esclusi: new Map([["u1", new Set(["a"])]]) };
  const uscito: PoliticaSegmenti = { ...conPrima, usciti: new Map([["u1", new Set(["b"])]]) };
  it.each([
    [
      "every segment signed at first sight, only `prima` new",
      true,
      [true, true],
      false,
      conPrima,
      true,
    ],
    ["a pass that did not start from nothing", false, [true, true], false, conPrima, false],
    ["a segment held, refused or unsigned", true, [true, false], false, conPrima, false],
    ["a key that changed during the pass", true, [true, true], true, conPrima, false],
    ["an exclusion that changed", true, [true, true], false, escluso, false],
    ["an exit that changed", true, [true, true], false, uscito, false],
  ] as const)("%s", (_, vuoto, incontri, chiavi, nuova, atteso) => {
    const p = new PassataUnica(vuoto);
    for (const firmato of incontri) p.incontrato(firmato);
    if (chiavi) p.chiaviCambiate();
    expect(p.vale(nessuna, nuova)).toBe(atteso);
  });
});
