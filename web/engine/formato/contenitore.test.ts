import { beforeAll, describe, expect, it } from "vitest";
import { firmaContenitore } from "../base";
import { codificaUtf8, improntaHex, sodioPronto } from "../cripto";
import {
  bloccoConIntestazione,
  concatena,
  fondiContenitori,
  leggiContenitore,
  ricomponi,
  scriviContenitore,
} from "./contenitore";
import type { Blocco } from "./percorsi";

beforeAll(async () => {
  await sodioPronto();
});

const testo = (s: string) => codificaUtf8(s);

/** A frame from a raw header (object, or exact bytes) and data; `lunghezza` overrides H. */
function cornice(
  intestazione: object | Uint8Array,
  dati: Uint8Array,
  lunghezza?: number,
): Uint8Array {
  const h = intestazione instanceof Uint8Array ? intestazione : testo(JSON.stringify(intestazione));
  const c = new Uint8Array(4 + h.length + dati.length);
  new DataView(c.buffer).setUint32(0, lunghezza ?? h.length, false);
  c.set(h, 4);
  c.set(dati, 4 + h.length);
  return c;
}

const bloccoA = { nome: "morvel.json", dati: testo("{}\n") };
const bloccoB = { nome: "seg/b.kz", dati: testo("bbbb") };
const sano = (b: Blocco) => bloccoConIntestazione(b);
const file = (...parti: Uint8Array[]) => concatena([firmaContenitore, ...parti]);
const lunghezzaA = sano(bloccoA).length;

describe("leggiContenitore", () => {
  it.each([
    ["empty data", new Uint8Array(0)],
    ["nine bytes of the signature", firmaContenitore.subarray(0, 9)],
    ["another signature", testo("MORVEL-F2\nxxxx")],
    ["a JSON file", testo('{"formato":"morvel/1"}')],
  ])("refuses %s as not a Bunch file", (_nome, dati) => {
    expect(() => leggiContenitore(dati)).toThrow(
      "Non è un file di un Bunch morvel (firma mancante).",
    );
  });

  const intestazioneMassima = (() => {
    const base = JSON.stringify({ n: "x", l: 1, h: improntaHex(testo("x")) });
    return testo(base + " ".repeat(65536 - base.length));
  })();

  type Caso = [
    string,
    Uint8Array,
    { nomi: string[]; fine: number; scartati?: number; troncato?: boolean; illeggibile?: boolean },
  ];
  const casi: Caso[] = [
    ["the bare signature", file(), { nomi: [], fine: 10 }],
    [
      "two sound blocks",
      file(sano(bloccoA), sano(bloccoB)),
      { nomi: ["morvel.json", "seg/b.kz"], fine: 10 + lunghezzaA + sano(bloccoB).length },
    ],
    [
      "a zero-length block",
      file(sano({ nome: "vuoto", dati: new Uint8Array(0) })),
      { nomi: ["vuoto"], fine: 10 + sano({ nome: "vuoto", dati: new Uint8Array(0) }).length },
    ],
    [
      "a header length of 65536",
      file(cornice(intestazioneMassima, testo("x"))),
      { nomi: ["x"], fine: 10 + 4 + 65536 + 1 },
    ],
    [
      "a header length of 0",
      file(sano(bloccoA), cornice(new Uint8Array(0), new Uint8Array(0))),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, illeggibile: true },
    ],
    [
      "a header length of 65537",
      file(sano(bloccoA), cornice(testo("{}"), new Uint8Array(0), 65537)),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, illeggibile: true },
    ],
    [
      "a header that is not UTF-8",
      file(cornice(new Uint8Array([0x7b, 0xff, 0x7d]), new Uint8Array(0))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "a header that is not JSON",
      file(cornice(testo("{n:1}"), new Uint8Array(0))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "a header that is an array",
      file(cornice(testo("[1]"), new Uint8Array(0))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "a header that is null",
      file(cornice(testo("null"), new Uint8Array(0))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "a negative l",
      file(cornice({ n: "a", l: -1, h: "" }, new Uint8Array(0))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "a fractional l",
      file(cornice({ n: "a", l: 1.5, h: "" }, testo("xx"))),
      { nomi: [], fine: 10, illeggibile: true },
    ],
    [
      "an upper-case hash",
      file(
        cornice({ n: "a", l: 1, h: improntaHex(testo("x")).toUpperCase() }, testo("x")),
        sano(bloccoB),
      ),
      {
        nomi: ["seg/b.kz"],
        fine:
          10 +
          4 +
          JSON.stringify({ n: "a", l: 1, h: improntaHex(testo("x")) }).length +
          1 +
          sano(bloccoB).length,
        scartati: 1,
      },
    ],
    [
      "a name with a .. component",
      file(cornice({ n: "../x", l: 1, h: improntaHex(testo("x")) }, testo("x")), sano(bloccoB)),
      { nomi: ["seg/b.kz"], fine: -1, scartati: 1 },
    ],
    [
      "a name that is not a text",
      file(cornice({ n: 7, l: 1, h: improntaHex(testo("x")) }, testo("x")), sano(bloccoB)),
      { nomi: ["seg/b.kz"], fine: -1, scartati: 1 },
    ],
    [
      "data that do not match the hash",
      file(cornice({ n: "a", l: 1, h: improntaHex(testo("y")) }, testo("x")), sano(bloccoB)),
      { nomi: ["seg/b.kz"], fine: -1, scartati: 1 },
    ],
    [
      "the same name twice",
      file(sano(bloccoB), sano({ nome: "seg/b.kz", dati: testo("altro") })),
      { nomi: ["seg/b.kz", "seg/b.kz"], fine: -1 },
    ],
    [
      "three bytes after the last block",
      file(sano(bloccoA), new Uint8Array([0, 0, 1])),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, troncato: true },
    ],
    [
      "a header cut short",
      file(sano(bloccoA), sano(bloccoB).subarray(0, 10)),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, troncato: true },
    ],
    [
      "a last block missing its final byte",
      file(sano(bloccoA), sano(bloccoB).subarray(0, sano(bloccoB).length - 1)),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, troncato: true },
    ],
    [
      // A damaged length in the middle must not pass for a torn tail: cutting there would lose bloccoB.
      "a damaged length followed by a sound block",
      file(sano(bloccoA), cornice({ n: "seg/c.kz", l: 5000, h: "0" }, testo("ccc")), sano(bloccoB)),
      { nomi: ["morvel.json"], fine: 10 + lunghezzaA, illeggibile: true },
    ],
  ];

  it.each(casi)("reads %s", (_nome, dati, atteso) => {
    const r = leggiContenitore(dati);
    expect(r.blocchi.map((b) => b.nome)).toEqual(atteso.nomi);
    expect(r.fine).toBe(atteso.fine === -1 ? dati.length : atteso.fine);
    expect(r.scartati).toBe(atteso.scartati ?? 0);
    expect(r.troncato).toBe(atteso.troncato ?? false);
    expect(r.illeggibile).toBe(atteso.illeggibile ?? false);
  });

  it("gives the first copy's data when a name repeats", () => {
    const r = leggiContenitore(
      file(sano(bloccoB), sano({ nome: "seg/b.kz", dati: testo("altro") })),
    );
    expect(r.blocchi[0]!.dati).toEqual(bloccoB.dati);
  });

  // Seeded so that a failure can be replayed.
  function casuale(seme: number): () => number {
    let s = seme;
    return () => {
      s = (s * 1103515245 + 12345) & 0x7fffffff;
      return s / 0x80000000;
    };
  }

  it("parses every prefix of a valid container to a prefix of its blocks", () => {
    for (let seme = 1; seme <= 12; seme++) {
      const r = casuale(seme);
      const blocchi: Blocco[] = [];
      const n = 1 + Math.floor(r() * 5);
      for (let i = 0; i < n; i++) {
        const dati = new Uint8Array(Math.floor(r() * 40));
        for (let j = 0; j < dati.length; j++) dati[j] = Math.floor(r() * 256);
        blocchi.push({ nome: `seg/${seme}_${i}.kz`, dati });
      }
      const intero = scriviContenitore(blocchi);
      const confini = new Set<number>([10]);
      let p = 10;
      for (const b of blocchi) confini.add((p += bloccoConIntestazione(b).length));
      for (let lunghezza = 10; lunghezza <= intero.length; lunghezza++) {
        const letto = leggiContenitore(intero.subarray(0, lunghezza));
        const nomi = letto.blocchi.map((b) => b.nome);
        expect(nomi).toEqual(blocchi.slice(0, nomi.length).map((b) => b.nome));
        expect(letto.illeggibile).toBe(false);
        expect(letto.troncato).toBe(!confini.has(lunghezza));
        expect(confini.has(letto.fine)).toBe(true);
      }
    }
  });
});

describe("writing containers", () => {
  it("serialises what it parses back to the same bytes", () => {
    const dati = scriviContenitore([bloccoA, bloccoB]);
    expect(scriviContenitore(leggiContenitore(dati).blocchi)).toEqual(dati);
  });

  it("writes the first block of a name once", () => {
    const dati = scriviContenitore([bloccoB, { nome: "seg/b.kz", dati: testo("altro") }, bloccoA]);
    expect(leggiContenitore(dati).blocchi).toEqual([bloccoB, bloccoA]);
  });

  it("merges two containers, the first one's blocks first", () => {
    const a = scriviContenitore([bloccoB]);
    const b = scriviContenitore([bloccoA, { nome: "seg/b.kz", dati: testo("altro") }]);
    expect(leggiContenitore(fondiContenitori(a, b)).blocchi).toEqual([bloccoB, bloccoA]);
    expect(leggiContenitore(fondiContenitori(null, b)).blocchi.map((x) => x.nome)).toEqual([
      "morvel.json",
      "seg/b.kz",
    ]);
  });

  it("rewrites keeping frames it cannot accept and removing only what it was asked to", () => {
    const estranea = cornice({ n: "nuovo:formato", l: 1, h: improntaHex(testo("z")) }, testo("z"));
    const guasta = cornice({ n: "seg/g.kz", l: 1, h: improntaHex(testo("y")) }, testo("x"));
    const dati = file(sano(bloccoA), estranea, sano(bloccoB), guasta, sano(bloccoB));
    const nuovo = ricomponi(leggiContenitore(dati), new Set(["seg/b.kz"]), [
      { nome: "z", dati: testo("1") },
    ]);
    expect(nuovo).toEqual(
      file(sano(bloccoA), estranea, guasta, sano({ nome: "z", dati: testo("1") })),
    );
  });
});
