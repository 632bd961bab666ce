import { describe, expect, it } from "vitest";
import {
  clicIntestazione,
  leggiImpostazioniTabella,
  ordinaAPezzi,
  ordinaRighe,
  primeRighe,
  primeRigheAPezzi,
  spostaColonna,
  trascinaColonna,
  type ColonnaOrdinabile,
} from "./tabella-ordine";

const predefinite = { colonne: ["a", "b"], ordine: [{ k: "a" }] };
const note = ["a", "b", "c"];

describe("leggiImpostazioniTabella", () => {
  it.each([
    [null, predefinite],
    ["non json", predefinite],
    ["[1,2]", predefinite],
    ['{"colonne":["x"],"ordine":[]}', predefinite],
    ['{"colonne":["c"]}', predefinite],
    [
      '{"colonne":["c","x","a","c"],"ordine":[{"k":"x"},{"k":"c","giu":true},7]}',
      {
        colonne: ["c", "a"],
        ordine: [{ k: "c", giu: true }],
      },
    ],
  ])("%s", (testo, atteso) => {
    const letto = leggiImpostazioniTabella(testo, note, predefinite);
    expect(letto).toEqual(atteso);
    expect(letto).not.toBe(predefinite);
  });

  it("answers a copy the caller may change without touching the defaults", () => {
    const letto = leggiImpostazioniTabella(null, note, predefinite);
    letto.colonne.push("c");
    letto.ordine[0]!.giu = true;
    expect(predefinite).toEqual({ colonne: ["a", "b"], ordine: [{ k: "a" }] });
  });
});

describe("ordinaRighe", () => {
  type R = { n: string; v: string; t?: number };
  const colonne: ColonnaOrdinabile<R>[] = [
    { k: "v", valore: (r) => r.v },
    { k: "t", valore: () => "", ordina: (r) => r.t },
  ];
  const righe: R[] = [
    { n: "1", v: "b", t: 3 },
    { n: "2", v: "", t: 1 },
    { n: "3", v: "A" },
    { n: "4", v: "b", t: 10 },
    { n: "5", v: "à" },
    { n: "6", v: "item 10" },
    { n: "7", v: "item 9" },
  ];
  const nomi = (r: R[]) => r.map((x) => x.n).join("");
  it.each([
    ["no key keeps the base order", [], "1234567"],
    ["an unknown key is ignored", [{ k: "zz" }], "1234567"],
    [
      "text ascending, accents and case alike, numbers inside text in numeric order",
      [{ k: "v" }],
      "3514762",
    ],
    ["text descending keeps empty values last", [{ k: "v", giu: true }], "6714352"],
    ["numbers by difference, empty last", [{ k: "t" }], "2143567"],
    ["numbers descending, empty still last", [{ k: "t", giu: true }], "4123567"],
    ["a second key breaks ties", [{ k: "v" }, { k: "t", giu: true }], "3541762"],
  ])("%s", (_n, ordine, atteso) => {
    expect(nomi(ordinaRighe(righe, colonne, ordine))).toBe(atteso);
  });

  // The table draws its top from these before sorting the rest: any other
  // row, or an order of ties unlike the full sort's, would show at first
  // and then jump.
  it("the first rows alone are the full sort's first rows, ties and empty values included", () => {
    const molte: R[] = Array.from({ length: 300 }, (_, i) => ({
      n: String(i),
      v: ["", "b", "B", "à", "item " + ((i * 37) % 50), "a"][(i * 7) % 6]!,
      t: i % 5 === 0 ? undefined : (i * 13) % 17,
    }));
    const ordini = [[], [{ k: "v" }], [{ k: "v", giu: true }], [{ k: "t" }, { k: "v", giu: true }]];
    for (const ordine of ordini) {
      const tutte = ordinaRighe(molte, colonne, ordine);
      for (const quante of [0, 1, 7, 60, 299, 300, 400]) {
        expect(primeRighe(molte, colonne, ordine, quante)).toEqual(tutte.slice(0, quante));
        const g = primeRigheAPezzi(molte, colonne, ordine, quante, 7);
        let x = g.next();
        while (!x.done) x = g.next();
        expect(x.value).toEqual(tutte.slice(0, quante));
      }
    }
  });
});

describe("ordinaAPezzi", () => {
  type R = { n: number; v: string; t?: number };
  const colonne: ColonnaOrdinabile<R>[] = [
    { k: "v", valore: (r) => r.v },
    { k: "t", valore: () => "", ordina: (r) => r.t },
  ];
  const fino = <T>(g: Generator<void, T, void>): { pezzi: number; valore: T } => {
    let pezzi = 0;
    for (;;) {
      const x = g.next();
      if (x.done) return { pezzi, valore: x.value };
      pezzi++;
    }
  };
  // The table swaps the slices' result in for the rows it drew first: any
  // difference from the full sort would move rows under the user's eyes.
  it.each([0, 1, 511, 512, 513, 1025, 2600])(
    "%i rows come out exactly as the full sort, whatever the slice",
    (n) => {
      const righe: R[] = Array.from({ length: n }, (_, i) => ({
        n: i,
        v: ["", "b", "B", "à", "item " + ((i * 37) % 50), "a"][(i * 7) % 6]!,
        t: i % 5 === 0 ? undefined : (i * 13) % 17,
      }));
      for (const ordine of [[], [{ k: "v" }], [{ k: "t", giu: true }, { k: "v" }]]) {
        const atteso = ordinaRighe(righe, colonne, ordine);
        for (const passo of [1, 7, 512]) {
          expect(fino(ordinaAPezzi(righe, colonne, ordine, passo)).valore).toEqual(atteso);
        }
      }
    },
  );

  it("stops in slices of bounded work", () => {
    const righe: R[] = Array.from({ length: 4000 }, (_, i) => ({
      n: i,
      v: String((i * 7919) % 4000),
    }));
    let confronti = 0;
    let peggiore = 0;
    const contate: ColonnaOrdinabile<R>[] = [
      {
        k: "v",
        valore: (r) => r.v,
        ordina: (r) => {
          confronti++;
          return r.v;
        },
      },
    ];
    const g = ordinaAPezzi(righe, contate, [{ k: "v" }], 100);
    for (let x = g.next(); !x.done; x = g.next()) {
      peggiore = Math.max(peggiore, confronti);
      confronti = 0;
    }
    // Each row's value is read once, at most a slice's worth at a time.
    expect(peggiore).toBeLessThanOrEqual(100);
    expect(fino(ordinaAPezzi(righe, contate, [{ k: "v" }], 100)).pezzi).toBeGreaterThan(20);
  });
});

describe("clicIntestazione", () => {
  it.each([
    ["a new column becomes the only key", [{ k: "a" }], "b", false, [{ k: "b" }]],
    [
      "first ascending turns descending",
      [{ k: "a" }, { k: "b" }],
      "a",
      false,
      [{ k: "a", giu: true }],
    ],
    ["first descending empties the order", [{ k: "a", giu: true }], "a", false, []],
    [
      "a second key clicked becomes the only one",
      [{ k: "a" }, { k: "b" }],
      "b",
      false,
      [{ k: "b" }],
    ],
    ["shift appends", [{ k: "a" }], "b", true, [{ k: "a" }, { k: "b" }]],
    [
      "shift turns ascending descending",
      [{ k: "a" }, { k: "b" }],
      "b",
      true,
      [{ k: "a" }, { k: "b", giu: true }],
    ],
    [
      "shift removes a descending key",
      [{ k: "a" }, { k: "b", giu: true }],
      "b",
      true,
      [{ k: "a" }],
    ],
  ])("%s", (_n, ordine, k, shift, atteso) => {
    expect(clicIntestazione(ordine, k, shift)).toEqual(atteso);
  });
});

describe("moving columns", () => {
  it.each([
    ["from the left lands after the target", "a", "c", "bcad"],
    ["from the right lands before the target", "d", "b", "adbc"],
    ["onto itself changes nothing", "b", "b", "abcd"],
  ])("%s", (_n, da, a, atteso) => {
    expect(trascinaColonna(["a", "b", "c", "d"], da, a).join("")).toBe(atteso);
  });

  it.each([
    ["b", 1, "acbd"],
    ["b", -1, "bacd"],
    ["a", -1, "abcd"],
    ["d", 1, "abcd"],
  ] as const)("moves %s by %d", (k, passo, atteso) => {
    expect(spostaColonna(["a", "b", "c", "d"], k, passo).join("")).toBe(atteso);
  });
});
