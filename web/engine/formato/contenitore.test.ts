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
    {
      nomi: string[];
      fine: number;
      scartati?: number;
      /** Of those skipped, the frames whose data match their hash. */
      altraVersione?: number;
      troncato?: boolean;
      illeggibile?: boolean;
      danneggiato?: boolean;
    },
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
      { nomi: ["seg/b.kz"], fine: -1, scartati: 1, altraVersione: 1 },
    ],
    [
      "a name that is not a text",
      file(cornice({ n: 7, l: 1, h: improntaHex(testo("x")) }, testo("x")), sano(bloccoB)),
      { nomi: ["seg/b.kz"], fine: -1, scartati: 1, altraVersione: 1 },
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
      { nomi: ["morvel.json", "seg/b.kz"], fine: -1, scartati: 1, danneggiato: true },
    ],
  ];

  it.each(casi)("reads %s", (_nome, dati, atteso) => {
    const r = leggiContenitore(dati);
    expect(r.blocchi.map((b) => b.nome)).toEqual(atteso.nomi);
    expect(r.fine).toBe(atteso.fine === -1 ? dati.length : atteso.fine);
    expect(r.scartati).toBe(atteso.scartati ?? 0);
    expect(r.altraVersione).toBe(atteso.altraVersione ?? 0);
    expect(r.troncato).toBe(atteso.troncato ?? false);
    expect(r.illeggibile).toBe(atteso.illeggibile ?? false);
    expect(r.danneggiato).toBe(atteso.danneggiato ?? false);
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
        expect(letto.danneggiato).toBe(false);
        expect(letto.troncato).toBe(!confini.has(lunghezza));
        expect(confini.has(letto.fine)).toBe(true);
      }
    }
  });
});

describe("damage in the middle of a container", () => {
  const segmenti = [1, 2, 3, 4].map((i) => ({
    nome: `seg/s${i}.kz`,
    dati: testo(`segmento ${i} `.repeat(20)),
  }));
  const sano4 = () => scriviContenitore([bloccoA, ...segmenti]);
  /** Offset of the frame of block `i` (0 = the header block). */
  const inizio = (i: number) =>
    10 + [bloccoA, ...segmenti].slice(0, i).reduce((n, b) => n + sano(b).length, 0);
  /** The whole file with the frame of block `i`'s data length (`l`) changed by `di`. */
  function conL(i: number, di: number): Uint8Array {
    const b = [bloccoA, ...segmenti][i]!;
    const h = JSON.stringify({ n: b.nome, l: b.dati.length + di, h: improntaHex(b.dati) });
    const prima = sano4().subarray(0, inizio(i));
    const dopo = sano4().subarray(inizio(i + 1));
    return concatena([prima, cornice(testo(h), b.dati), dopo]);
  }
  function conByte(posizione: number, valore: (x: number) => number): Uint8Array {
    const d = sano4().slice();
    d[posizione] = valore(d[posizione]!);
    return d;
  }
  const tutti = ["morvel.json", ...segmenti.map((b) => b.nome)];

  type Caso = [
    string,
    () => Uint8Array,
    { nomi: string[]; troncato?: boolean; danneggiato?: boolean },
  ];
  const casi: Caso[] = [
    [
      "a flipped byte in the high half of a middle header length",
      () => conByte(inizio(2), (x) => x ^ 0x10),
      { nomi: tutti.filter((n) => n !== "seg/s2.kz"), danneggiato: true },
    ],
    [
      "a header length raised by one in the middle",
      () => conByte(inizio(2) + 3, (x) => x + 1),
      { nomi: tutti.filter((n) => n !== "seg/s2.kz"), danneggiato: true },
    ],
    [
      "a data length raised by one, one frame after it",
      () => conL(3, 1),
      { nomi: tutti.filter((n) => n !== "seg/s3.kz"), danneggiato: true },
    ],
    [
      "a data length raised far past the end, frames after it",
      () => conL(1, 900),
      { nomi: tutti.filter((n) => n !== "seg/s1.kz"), danneggiato: true },
    ],
    [
      "the last data length raised past the end, its data whole",
      () => conL(4, 1),
      { nomi: tutti, danneggiato: true },
    ],
    ["the last data length lowered by one", () => conL(4, -1), { nomi: tutti, danneggiato: true }],
    [
      "the last data length lowered by thirty",
      () => conL(4, -30),
      { nomi: tutti, danneggiato: true },
    ],
    [
      // The frame's end stands at a torn append: the data were damaged, the
      // length was not, and the torn bytes are a tail the next write may cut.
      "a flipped byte in the last block's data, then a torn append",
      () => concatena([conByte(inizio(5) - 1, (x) => x ^ 4), testo("\0\0\0x{")]),
      { nomi: tutti.slice(0, 4), troncato: true },
    ],
    [
      "a middle data length lowered by one",
      () => conL(2, -1),
      { nomi: tutti.filter((n) => n !== "seg/s2.kz"), danneggiato: true },
    ],
    [
      // The frame's end is confirmed by the sound frame after it: only a
      // block is lost, and the file may still take the block again.
      "a flipped byte in the data of a middle block",
      () => conByte(inizio(3) - 2, (x) => x ^ 1),
      { nomi: tutti.filter((n) => n !== "seg/s2.kz") },
    ],
    [
      // Read from the lowered end, the next header is text: what follows a
      // frame that failed its hash is damage, never a newer version's block.
      "a middle data length lowered, and a flipped byte in the last block",
      () => {
        const d = conL(3, -30);
        d[d.length - 2] = d[d.length - 2]! ^ 1;
        return d;
      },
      { nomi: tutti.slice(0, 3), danneggiato: true },
    ],
    [
      // Nothing sound follows the unknown header, but a whole frame does:
      // a length was damaged, no newer version wrote it.
      "a flipped byte in the last block, then a header length damaged in the frame before it",
      () => {
        const d = conByte(inizio(5) - 1, (x) => x ^ 4);
        d[inizio(3)] = d[inizio(3)]! ^ 0x10;
        return d;
      },
      { nomi: tutti.slice(0, 3), danneggiato: true },
    ],
    [
      "a torn append at the end",
      () => sano4().subarray(0, inizio(4) + 30),
      { nomi: tutti.slice(0, 4), troncato: true },
    ],
  ];

  it.each(casi)("%s: reads around it, never as a torn tail", (_nome, fai, atteso) => {
    const dati = fai();
    const r = leggiContenitore(dati);
    expect(r.blocchi.map((b) => b.nome)).toEqual(atteso.nomi);
    expect(r.troncato).toBe(atteso.troncato ?? false);
    expect(r.danneggiato).toBe(atteso.danneggiato ?? false);
    expect(r.illeggibile).toBe(false);
    // Every byte but a torn tail is accounted for by a frame, so nothing is cut by a rewrite.
    const coperti = r.cornici.reduce((n, c) => n + c.byte.length, 10);
    expect(coperti).toBe(atteso.troncato ? r.fine : dati.length);
  });
});

describe("frames whose names carry a hash", () => {
  const vero = testo("il segmento vero");
  const falso = testo("un altro contenuto");
  const nomeVero = `seg/0mxlelhct.0001.q76w00xk_${improntaHex(vero)}.kz`;
  const ombra = sano({ nome: nomeVero, dati: falso });

  it.each([
    [
      "a shadowing frame before the real block",
      [ombra, sano({ nome: nomeVero, dati: vero })],
      [vero],
      1,
    ],
    ["a shadowing frame alone", [ombra], [], 1],
    ["the real block alone", [sano({ nome: nomeVero, dati: vero })], [vero], 0],
    [
      "a recovery block over other bytes",
      [sano({ nome: `rec/${improntaHex(vero)}.json`, dati: falso })],
      [],
      1,
    ],
    ["a name that carries no hash", [sano({ nome: "copia.json", dati: falso })], [falso], 0],
  ] as const)("%s", (_nome, parti, attesi, scartati) => {
    const r = leggiContenitore(file(...parti));
    expect(r.blocchi.map((b) => b.dati)).toEqual(attesi);
    expect(r.scartati).toBe(scartati);
    // A planted frame is neither damage nor a reason to stop writing.
    expect([r.danneggiato, r.illeggibile, r.troncato]).toEqual([false, false, false]);
  });
});

describe("reading time grows with the size, not its square", () => {
  const MB = 1 << 20;

  /** A frame header, as the writer frames it, claiming `l` bytes with a wrong hash. */
  function esca(l: number): Uint8Array {
    const h = testo(JSON.stringify({ n: "seg/x.kz", l, h: "0".repeat(32) }));
    const c = new Uint8Array(4 + h.length);
    new DataView(c.buffer).setUint32(0, h.length, false);
    c.set(h, 4);
    return c;
  }
  /** `pezzo(resto)` repeated until the file holds about 1 MB; `resto` is the bytes left after it. */
  function riempi(inizio: Uint8Array[], pezzo: (resto: number) => Uint8Array): Uint8Array {
    const parti = [firmaContenitore, ...inizio];
    let n = parti.reduce((a, b) => a + b.length, 0);
    while (n < MB) {
      const p = pezzo(MB - n);
      parti.push(p);
      n += p.length;
    }
    return concatena(parti);
  }
  const sanoDaUnMega = () => {
    const blocchi: Blocco[] = [];
    for (let i = 0; blocchi.length * 10_300 < MB; i++) {
      blocchi.push({ nome: `seg/s${i}.kz`, dati: new Uint8Array(10_240).fill(i) });
    }
    return scriviContenitore(blocchi);
  };
  const costruiti: [string, () => Uint8Array][] = [
    // After a length that runs past the end, every offset opens a header
    // whose data run to the end of the file: each one costs a hash of the rest.
    [
      "headers whose data run to the end, after a torn-looking length",
      () => riempi([sano(bloccoA), esca(MB * 4)], (resto) => esca(Math.max(0, resto - 60))),
    ],
    // Whole frames with wrong hashes, each one hiding headers inside its data.
    [
      "frames with wrong hashes, headers hidden in their data",
      () =>
        riempi([sano(bloccoA)], () =>
          concatena([esca(4 * 40), ...Array.from({ length: 4 }, () => esca(MB))]),
        ),
    ],
    // Largest headers, one after the other, all claiming data past the end.
    [
      "largest headers, each past the end",
      () => {
        const h = testo(JSON.stringify({ n: "seg/x.kz", l: MB * 8, h: "" }).padEnd(65536, " "));
        const c = concatena([new Uint8Array([0, 1, 0, 0]), h]);
        return riempi([sano(bloccoA), esca(MB * 4)], () => c.subarray(0, 4096));
      },
    ],
  ];

  /** The shortest of a few timings of reading `dati`, in milliseconds. */
  function tempo(dati: Uint8Array): number {
    let minimo = Infinity;
    for (let i = 0; i < 5; i++) {
      const t = performance.now();
      leggiContenitore(dati);
      minimo = Math.min(minimo, performance.now() - t);
    }
    return minimo;
  }

  it.each(costruiti)("%s: a crafted 1 MB file reads about as fast as a sound one", (_nome, fai) => {
    const dati = fai();
    const sano1 = sanoDaUnMega();
    expect(Math.abs(dati.length - sano1.length)).toBeLessThan(MB / 10);
    const r = leggiContenitore(dati);
    expect(r.blocchi.map((b) => b.nome)).toEqual(["morvel.json"]);
    // A ratio, not a limit in seconds: the machine's speed divides out. A
    // quadratic read of 1 MB costs thousands of times a linear one, while a
    // sound file takes the reader's fast path for its own headers and a
    // crafted one the general parser (about 6× apart on a quiet machine,
    // more under load), so the bound sits well between the two.
    expect(tempo(dati) / Math.max(tempo(sano1), 0.5)).toBeLessThan(50);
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
