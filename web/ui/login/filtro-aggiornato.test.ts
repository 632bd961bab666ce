import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import { differenzaVoci, postiDopo } from "./differenza-voci";
import { dopoCambio } from "./filtro-aggiornato";
import { filtraVoci, type ElementiDi, type StatoRicerca } from "./filtro-login";
import { perCampoVuoto } from "./ricerca-per-campo";

interface Forma {
  descrizione: string;
  tipo?: string;
  eliminato?: boolean;
  obsoleto?: boolean;
  /** What its body's one element holds. */
  pin?: string;
}

function voce(rec: string, f: Forma): VoceLogin {
  const testata = testataVuota();
  testata.codice = rec;
  testata.attr.descrizione.v = f.descrizione;
  testata.attr.tipo.v = f.tipo ?? "";
  if (f.obsoleto === true) testata.obsoleto = { dichiarato: "2024-01-01T00:00:00.000Z" };
  return {
    rec,
    testata,
    versione: f.pin ?? "",
    hlc: "",
    eliminato: f.eliminato === true,
    conflitti: 0,
    codiceDoppio: false,
  };
}

// The body's element is read from the entry: a new entry may bring a new body.
const elementiDi: ElementiDi = Object.assign(
  (v: VoceLogin) => [{ etichetta: "pin", valore: v.versione, nota: "", vivo: true }],
  { stabile: true as const },
);

const forme: Record<string, Forma> = {
  r01: { descrizione: "Banca Mestre", tipo: "banca", pin: "1111" },
  r02: { descrizione: "Posta", tipo: "mail" },
  r03: { descrizione: "Banca Venezia", tipo: "banca", obsoleto: true },
  r04: { descrizione: "Zattere", pin: "mestre-4" },
  r05: { descrizione: "Comune", tipo: "ente", eliminato: true },
  r06: { descrizione: "Acqua", tipo: "ente" },
  r07: { descrizione: "Luce", tipo: "ente", pin: "2222" },
  r08: { descrizione: "Gas Mestre", tipo: "ente" },
  r09: { descrizione: "Biblioteca", eliminato: true, obsoleto: true },
  r10: { descrizione: "Treni", tipo: "viaggi", pin: "1111" },
};

type Ordine = (a: VoceLogin, b: VoceLogin) => number;
const ordini: Array<[string, Ordine]> = [
  [
    "by description",
    (a, b) => a.testata.attr.descrizione.v.localeCompare(b.testata.attr.descrizione.v),
  ],
  ["by code, descending", (a, b) => b.testata.codice.localeCompare(a.testata.codice)],
];

/** A change to the list: new shapes by rec (null takes the login out of the list). */
const cambi: Array<[string, Record<string, Forma | null>]> = [
  ["a login enters the matches", { r02: { descrizione: "Posta Mestre", tipo: "mail" } }],
  ["a login leaves them", { r08: { descrizione: "Gas", tipo: "ente" } }],
  ["a login moves within them", { r01: { descrizione: "Zeta Banca Mestre", tipo: "banca" } }],
  ["same place, new body", { r07: { descrizione: "Luce", tipo: "ente", pin: "mestre-7" } }],
  ["a new type", { r06: { descrizione: "Acqua", tipo: "banca" } }],
  ["deleted", { r08: { descrizione: "Gas Mestre", tipo: "ente", eliminato: true } }],
  ["restored", { r05: { descrizione: "Comune", tipo: "ente" } }],
  ["made obsolete", { r01: { descrizione: "Banca Mestre", tipo: "banca", obsoleto: true } }],
  ["a new login", { r11: { descrizione: "Autostrada Mestre", tipo: "viaggi", pin: "1111" } }],
  ["a login gone from the list", { r04: null }],
  [
    "two at once, one first and one last",
    {
      r10: { descrizione: "Aaa treni", tipo: "viaggi" },
      r06: { descrizione: "Zzz acqua Mestre", tipo: "ente" },
    },
  ],
];

const stato = (ricerca: string, ancheObsoleti = false): StatoRicerca => ({
  ricerca,
  vista: "elenco",
  perCampo: null,
  ancheObsoleti,
});
const perCampo = (valore: string): StatoRicerca => ({
  ...stato(""),
  perCampo: { ...perCampoVuoto(), coppie: [{ etichetta: "pin", valore }] },
});

const ricerche: Array<[string, StatoRicerca]> = [
  ["no search", stato("")],
  ["obsolete ones too", stato("", true)],
  ["a word, in headers and bodies", stato("mestre")],
  ["a negated word", stato("-mestre")],
  ["a type chip", stato("tipo:banca")],
  ["deleted ones", stato("stato:eliminato")],
  ["obsolete ones", stato("stato:obsoleto")],
  ["a value only a body holds", stato("1111")],
  ["a per-field pair", perCampo("1111")],
];

function lista(voci: Map<string, VoceLogin>, ordine: Ordine): VoceLogin[] {
  return [...voci.values()].sort(ordine);
}
const tutte = () => new Map(Object.entries(forme).map(([rec, f]) => [rec, voce(rec, f)]));

describe("the filter brought up to date after a change gives the whole filter's result", () => {
  const casi = ordini.flatMap(([o, ordine]) =>
    cambi.flatMap(([c, cambio]) =>
      ricerche.map(([r, s]) => [`${o}, ${c}, ${r}`, ordine, cambio, s] as const),
    ),
  );
  it.each(casi)("%s", (_n, ordine, cambio, s) => {
    const voci = tutte();
    const prima = lista(voci, ordine);
    for (const [rec, f] of Object.entries(cambio)) {
      if (f === null) voci.delete(rec);
      else voci.set(rec, voce(rec, f));
    }
    const dopo = lista(voci, ordine);
    const esito = { ...filtraVoci(prima, s, elementiDi), fonte: prima, stato: s };
    const g = dopoCambio(esito, dopo, { ...s }, elementiDi);
    const intero = filtraVoci(dopo, s, elementiDi);
    expect(g).not.toBeNull();
    expect(g!.voci.map((v) => v.rec)).toEqual(intero.voci.map((v) => v.rec));
    expect(g!.voci.every((v, i) => v === intero.voci[i])).toBe(true);
    expect(g!.posizioni).toEqual(intero.posizioni);
    expect([...g!.dove].sort()).toEqual([...intero.dove].sort());
    expect(g!.base).toBe(intero.base);
    expect(g!.termini).toEqual(intero.termini);
  });

  it("a changed search is left to a whole filter", () => {
    const prima = lista(tutte(), ordini[0]![1]);
    const esito = {
      ...filtraVoci(prima, stato("mestre"), elementiDi),
      fonte: prima,
      stato: stato("mestre"),
    };
    expect(dopoCambio(esito, prima.slice(1), stato("mest"), elementiDi)).toBeNull();
    expect(dopoCambio(esito, prima.slice(1), stato("mestre", true), elementiDi)).toBeNull();
  });

  it("a result that does not know its places is left to a whole filter", () => {
    const prima = lista(tutte(), ordini[0]![1]);
    const instabile: ElementiDi = (v) => elementiDi(v);
    const esito = { ...filtraVoci(prima, stato(""), instabile), fonte: prima, stato: stato("") };
    expect(dopoCambio(esito, prima.slice(1), stato(""), instabile)).toBeNull();
  });
});

describe("differenzaVoci", () => {
  const a = ["a", "b", "c", "d", "e", "f"].map((x) => ({ x }));
  const [va, vb, vc, vd, ve, vf] = a as [object, object, object, object, object, object];
  const nuova = { x: "n" };
  it.each<[string, object[], number, boolean]>([
    ["the same", [va, vb, vc, vd, ve, vf], 0, true],
    ["one replaced in place", [va, vb, nuova, vd, ve, vf], 2, true],
    ["one moved down as a new entry", [va, vc, vd, ve, nuova, vf], 2, true],
    ["one moved up as a new entry", [va, nuova, vb, vc, vd, vf], 2, true],
    ["one added at the end", [va, vb, vc, vd, ve, vf, nuova], 1, true],
    ["the first gone", [vb, vc, vd, ve, vf], 1, true],
    ["an entry moved far, same object", [vb, vc, vd, ve, vf, va], 2, true],
    ["every entry new", a.map((x) => ({ ...x })), 12, false],
  ])("%s", (_n, dopo, quante, entro) => {
    const d = differenzaVoci(a, dopo, 4);
    expect(d !== null).toBe(entro);
    const piena = differenzaVoci(a, dopo, Infinity)!;
    expect(piena.tolte.length + piena.aggiunte.length).toBe(quante);
    // Taken out and added aside, both lists are the same objects in order,
    // and each kept entry is where `postiDopo` puts it.
    const restano = a.filter((_, i) => !piena.tolte.includes(i));
    expect(dopo.filter((_, i) => !piena.aggiunte.includes(i))).toEqual(restano);
    postiDopo(piena, a.length).forEach((q, i) => {
      if (q >= 0) expect(dopo[q]).toBe(a[i]);
      else expect(piena.tolte).toContain(i);
    });
  });
});
