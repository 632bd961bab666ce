import { beforeAll, describe, expect, it } from "vitest";
import { firmaContenitore } from "../base";
import { codificaUtf8, improntaHex, jsonBlocco, sodioPronto } from "../cripto";
import { concatena, corniciUnite, type Blocco, type TestataBunch } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { allineaRepliche } from "./sincronia";

beforeAll(async () => {
  await sodioPronto();
});

const testataBunch: TestataBunch = {
  formato: "morvel/1",
  id: "AAAAAAAAAAAAAAAAAAAAAA",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZXNhbGVzYWxlc2FsZQ" },
  chiave: "chiave",
};
const testata: Blocco = { nome: "morvel.json", dati: jsonBlocco(testataBunch) };

function seg(i: number): Blocco {
  const dati = codificaUtf8(`segmento ${i}`);
  const hlc = i.toString(36).padStart(9, "0") + ".0000.provaaaa";
  return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
}

/** A replica file whose writes frame every block anew, as before frames were copied. */
class SenzaViste extends FileReplica {
  override readonly prendeViste = false;
}

it("synchronises two replica files into the same bytes whether frames are copied or made anew", async () => {
  const [a, b, c, d] = [1, 2, 3, 4].map(seg) as [Blocco, Blocco, Blocco, Blocco];
  // One header in another member order among compact ones.
  const intestazione = codificaUtf8(
    `{"l":${c.dati.length},"h":"${improntaHex(c.dati)}","n":"${c.nome}"}`,
  );
  const lunghezza = new Uint8Array(4);
  new DataView(lunghezza.buffer).setUint32(0, intestazione.length, false);
  const sorgente = concatena([
    corniciUnite([testata, d, b], firmaContenitore),
    lunghezza,
    intestazione,
    c.dati,
    corniciUnite([a]),
  ]);
  const risultati: (Uint8Array | null)[] = [];
  for (const Tipo of [FileReplica, SenzaViste]) {
    const file = new FileMemoria({ dati: corniciUnite([testata], firmaContenitore) });
    const r = await allineaRepliche(testataBunch, [
      { id: "a", luogo: new FileReplica(new FileMemoria({ dati: sorgente })), nuova: false },
      { id: "b", luogo: new Tipo(file), nuova: false },
    ]);
    expect(r.copie.map((e) => e.stato)).toEqual(["allineata", "allineata"]);
    risultati.push(file.dati);
  }
  expect(risultati[0]).toEqual(risultati[1]);
  expect(risultati[0]!.length).toBe(sorgente.length);
});

/** A replica file holding the header and these segments, framed in the order given. */
function fileCon(indici: readonly number[], guasto?: number): FileMemoria {
  const dati = corniciUnite([testata, ...indici.map(seg)], firmaContenitore);
  if (guasto !== undefined) {
    // One byte of that segment's data changed where it lies in the file.
    const b = seg(guasto);
    const fine = indexOfBytes(dati, b.dati) + b.dati.length;
    dati[fine - 1] = dati[fine - 1]! ^ 0x01;
  }
  return new FileMemoria({ dati });
}

function indexOfBytes(tutto: Uint8Array, parte: Uint8Array): number {
  for (let i = 0; i + parte.length <= tutto.length; i++) {
    let k = 0;
    while (k < parte.length && tutto[i + k] === parte[k]) k++;
    if (k === parte.length) return i;
  }
  throw new Error("not found");
}

function memoriaCon(indici: readonly number[], guasto?: number): LuogoMemoria {
  const l = new LuogoMemoria();
  l.file.set(testata.nome, testata.dati);
  for (const i of indici) {
    const b = seg(i);
    l.file.set(b.nome, i === guasto ? codificaUtf8("guasto") : b.dati);
  }
  return l;
}

interface Caso {
  caso: string;
  /** Per replica: a file or a memory place, its segments in the order written, one damaged. */
  repliche: { memoria?: true; segmenti: number[]; guasto?: number }[];
  /** Per replica: its state, and the segments it receives, in the order appended. */
  attesi: { stato: string; riceve: number[] }[];
}

const casi: Caso[] = [
  {
    caso: "disjoint",
    repliche: [{ segmenti: [1, 3, 5] }, { segmenti: [2, 4, 6] }],
    attesi: [
      { stato: "allineata", riceve: [2, 4, 6] },
      { stato: "allineata", riceve: [1, 3, 5] },
    ],
  },
  {
    caso: "overlapping",
    repliche: [{ segmenti: [1, 2, 3, 4] }, { segmenti: [3, 4, 5, 6] }],
    attesi: [
      { stato: "allineata", riceve: [5, 6] },
      { stato: "allineata", riceve: [1, 2] },
    ],
  },
  {
    caso: "one empty",
    repliche: [{ segmenti: [] }, { segmenti: [1, 2, 3] }],
    attesi: [
      { stato: "allineata", riceve: [1, 2, 3] },
      { stato: "allineata", riceve: [] },
    ],
  },
  {
    caso: "names interleaved and out of order in the files",
    repliche: [{ segmenti: [9, 1, 5, 3] }, { segmenti: [4, 8, 2, 5] }],
    attesi: [
      { stato: "allineata", riceve: [2, 4, 8] },
      { stato: "allineata", riceve: [1, 3, 9] },
    ],
  },
  {
    caso: "three replicas, one a memory place",
    repliche: [{ segmenti: [1, 2] }, { segmenti: [3] }, { memoria: true, segmenti: [2, 4] }],
    attesi: [
      { stato: "allineata", riceve: [3, 4] },
      { stato: "allineata", riceve: [1, 2, 4] },
      { stato: "allineata", riceve: [1, 3] },
    ],
  },
  {
    caso: "a damaged frame in one file",
    repliche: [{ segmenti: [1, 2, 3], guasto: 2 }, { segmenti: [4] }],
    attesi: [
      // The frame is no block: the file lists and copies the others.
      { stato: "allineata", riceve: [4] },
      { stato: "allineata", riceve: [1, 3] },
    ],
  },
  {
    caso: "a damaged copy in a memory place, sound in a file",
    repliche: [{ memoria: true, segmenti: [5, 6], guasto: 5 }, { segmenti: [5] }, { segmenti: [] }],
    attesi: [
      { stato: "allineata", riceve: [] },
      { stato: "allineata", riceve: [6] },
      { stato: "allineata", riceve: [5, 6] },
    ],
  },
  {
    caso: "a damaged copy in a memory place, the only one",
    repliche: [{ memoria: true, segmenti: [5, 6], guasto: 5 }, { segmenti: [1] }],
    attesi: [
      { stato: "incompleta", riceve: [1] },
      { stato: "incompleta", riceve: [6] },
    ],
  },
];

describe.each(casi)("sync of replicas: $caso", ({ repliche, attesi }) => {
  it("appends to each file the frames of the blocks it lacked, sorted by name, and nothing else", async () => {
    const posti = repliche.map((r) =>
      r.memoria ? memoriaCon(r.segmenti, r.guasto) : fileCon(r.segmenti, r.guasto),
    );
    const prima = posti.map((p) => (p instanceof FileMemoria ? p.dati!.slice() : null));
    const r = await allineaRepliche(
      testataBunch,
      posti.map((p, i) => ({
        id: String(i),
        luogo: p instanceof FileMemoria ? new FileReplica(p, { attendi: async () => {} }) : p,
        nuova: false,
      })),
    );
    expect(r.copie.map((e) => e.stato)).toEqual(attesi.map((a) => a.stato));
    posti.forEach((p, i) => {
      const { riceve } = attesi[i]!;
      if (p instanceof FileMemoria) {
        // The bytes the writer makes for these blocks in one batch: what a
        // sync wrote before its lists of names were sorted walks.
        const atteso =
          riceve.length === 0 ? prima[i] : concatena([prima[i]!, corniciUnite(riceve.map(seg))]);
        expect(p.dati).toEqual(atteso);
      } else {
        const segmenti = [...repliche[i]!.segmenti, ...riceve];
        expect([...p.file.keys()].filter((n) => n.startsWith("seg/")).sort()).toEqual(
          segmenti.map((s) => seg(s).nome).sort(),
        );
      }
    });
  });
});
