import { beforeAll, describe, expect, it } from "vitest";
import { firmaContenitore } from "../../engine/base";
import { codificaUtf8, improntaDiretta, sodioPronto, stessiByte } from "../../engine/cripto";
import { chiaveTesto, concatena, leggiContenitore, type Blocco } from "../../engine/formato";
import { FileMemoria, LuogoMemoria } from "../../engine/luoghi";
import { esameVerifica, type BersaglioVerifica } from "./esame-verifica";
import { conCornici, identita, segmento, testata } from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
});

const nota = (testo: string): Blocco => ({ nome: "dep/nota.json", dati: codificaUtf8(testo) });
const altraIdentita: Blocco = { nome: "copia.json", dati: codificaUtf8('{"id":"y"}') };
const blocco = (nome: string, testo: string): Blocco => ({ nome, dati: codificaUtf8(testo) });
// Blocks are found by a 32-bit number of their names, from a start drawn
// each run: two names sharing their leading bytes and their number, found by
// search, so that only their bytes tell them apart.
const [gemello1, gemello2] = (() => {
  const visti = new Map<number, string>();
  for (let i = 0; ; i++) {
    const nome = "dep/nota-" + i.toString(36);
    const altro = visti.get(chiaveTesto(nome));
    if (altro !== undefined) return [altro, nome];
    visti.set(chiaveTesto(nome), nome);
  }
})();
const t = testata();
const [s1, s2, s3, s4, s5] = [1, 2, 3, 4, 5].map(segmento) as [
  Blocco,
  Blocco,
  Blocco,
  Blocco,
  Blocco,
];

/**
 * The union as the check built it when every replica's first blocks were a
 * map of names to views: the first replica's bytes win, the identity record
 * stays out, a name with other bytes is reported for the replica holding it.
 */
function unioneAttesa(repliche: Blocco[][]) {
  const unione = new Map<string, Uint8Array>();
  const diversi: string[] = [];
  const primi = repliche.map((blocchi) => {
    const m = new Map<string, Uint8Array>();
    for (const b of blocchi) if (!m.has(b.nome)) m.set(b.nome, b.dati);
    return m;
  });
  primi.forEach((m, r) => {
    for (const [nome, dati] of m) {
      if (nome === "copia.json") continue;
      const prima = unione.get(nome);
      if (prima === undefined) unione.set(nome, dati);
      else if (!stessiByte(prima, dati)) diversi.push(`f${r} ${nome}`);
    }
  });
  const mancanti = primi.map((m) => [...unione.keys()].filter((n) => !m.has(n)));
  return { unione: [...unione], diversi, mancanti };
}

describe("the union of the replicas' blocks", () => {
  const casi: { caso: string; repliche: Blocco[][] }[] = [
    {
      caso: "same blocks in the same order, each its own identity",
      repliche: [
        [t, s1, s2, s3, identita],
        [t, s1, s2, s3, altraIdentita],
        [t, s1, s2, s3],
      ],
    },
    {
      caso: "same blocks in other orders",
      repliche: [
        [t, s1, s2, s3],
        [s3, t, s2, s1],
        [t, s2, s1, s3],
      ],
    },
    {
      caso: "one lacks a block in the middle, another holds more",
      repliche: [
        [t, s1, s2, s3],
        [t, s1, s3],
        [t, s1, s2, s4, s3, s5],
      ],
    },
    {
      caso: "the first lacks what the others add, with other bytes between them",
      repliche: [
        [t, s1],
        [t, s1, nota("due"), s2],
        [t, nota("tre"), s1, s2, s3],
      ],
    },
    {
      caso: "other bytes at the same rank and at another rank",
      repliche: [
        [t, nota("uno"), s1],
        [t, nota("due"), s1],
        [t, s1, nota("tre")],
      ],
    },
    {
      caso: "repeats: the first of a name counts, whatever follows",
      repliche: [
        [t, s1, nota("uno"), nota("due")],
        [t, nota("uno"), s1, nota("tre"), s1],
        [t, s1, nota("due"), nota("uno")],
      ],
    },
    {
      caso: "identity at different ranks and only in some",
      repliche: [
        [identita, t, s1],
        [t, altraIdentita, s1, s2],
        [t, s1, s2, identita],
      ],
    },
    {
      caso: "two names with the same number, in and out of order, with other bytes",
      repliche: [
        [t, blocco(gemello1, "uno"), blocco(gemello2, "due")],
        [t, blocco(gemello2, "due"), blocco(gemello1, "uno")],
        [t, blocco(gemello2, "altro"), s1],
      ],
    },
    {
      caso: "a name with the same number repeated after its twin",
      repliche: [
        [t, blocco(gemello1, "uno"), blocco(gemello2, "due"), blocco(gemello1, "tre")],
        [t, blocco(gemello2, "quattro"), blocco(gemello1, "uno"), blocco(gemello2, "due")],
        [t, blocco(gemello1, "uno")],
      ],
    },
    {
      caso: "names without a hash, one the start of another",
      repliche: [
        [t, blocco("dep/a", "1"), blocco("dep/ab", "2"), blocco("dep/abc", "3")],
        [t, blocco("dep/abc", "3"), blocco("dep/a", "1")],
        [t, blocco("dep/ab", "x"), blocco("dep/a.json", "4"), blocco("dep/a", "1")],
      ],
    },
    {
      caso: "an empty replica first and another later",
      repliche: [[], [t, s1, s2], [], [t, s2]],
    },
  ];

  it.each(casi)("$caso: the same blocks missing, extra and differing", async ({ repliche }) => {
    const bersagli: BersaglioVerifica[] = repliche.map((blocchi, r) => ({
      id: "r" + r,
      descrizione: "f" + r,
      file: new FileMemoria({ nome: "f" + r, dati: conCornici(blocchi) }),
    }));
    const esito = await esameVerifica(bersagli);
    const atteso = unioneAttesa(repliche);

    expect([...esito.unione.keys()].map((n) => [n, esito.unione.get(n)])).toEqual(atteso.unione);
    expect(esito.unione.size).toBe(atteso.unione.length);
    expect(esito.unione.has("copia.json")).toBe(false);
    expect(esito.repliche.map((es) => es.mancanti)).toEqual(atteso.mancanti);
    const diversi = esito.registro.righe
      .filter((r) => r.testo.includes("contenuti diversi"))
      .map((r) => `${r.replica} ${/«(.*)»/.exec(r.testo)![1]}`);
    expect(diversi).toEqual(atteso.diversi);
    repliche.forEach((blocchi, r) => {
      const es = esito.repliche[r]!;
      expect(es.doppi).toBe(blocchi.length - new Set(blocchi.map((b) => b.nome)).size);
      expect(es.blocchi.size).toBe(leggiContenitore(conCornici(blocchi)).blocchi.length - es.doppi);
    });
  });

  it("finds a name whose header was written with an escape, against the same name written plainly", async () => {
    const escapata = (nome: string, testo: string) => {
      const dati = codificaUtf8(testo);
      const testa = codificaUtf8(
        JSON.stringify({ n: nome, l: dati.length, h: improntaDiretta(dati) }).replace("/", "\\/"),
      );
      const cornice = new Uint8Array(4 + testa.length + dati.length);
      new DataView(cornice.buffer).setUint32(0, testa.length);
      cornice.set(testa, 4);
      cornice.set(dati, 4 + testa.length);
      return cornice;
    };
    const file = (id: string, ...parti: Uint8Array[]) => ({
      id,
      descrizione: id,
      file: new FileMemoria({ nome: id, dati: concatena([conCornici([t]), ...parti]) }),
    });
    const esito = await esameVerifica([
      file("a", conCornici([nota("uno"), s1]).subarray(firmaContenitore.length)),
      file("b", escapata("dep/nota.json", "uno"), escapata(s1.nome, "altro")),
      file("c", escapata("dep/nota.json", "tre")),
    ]);
    expect([...esito.unione.keys()]).toEqual([t.nome, "dep/nota.json", s1.nome]);
    expect(esito.repliche.map((es) => es.mancanti)).toEqual([[], [s1.nome], [s1.nome]]);
    expect(
      esito.registro.righe
        .filter((r) => r.testo.includes("contenuti diversi"))
        .map((r) => r.replica),
    ).toEqual(["c"]);
  });

  it("mixes a folder replica of the earlier format with file replicas", async () => {
    const cartella = new LuogoMemoria("vecchia");
    for (const b of [t, s2, nota("cartella")]) await cartella.scriviSeNonEsiste(b.nome, b.dati);
    const esito = await esameVerifica([
      {
        id: "a",
        descrizione: "fa",
        file: new FileMemoria({ nome: "a", dati: conCornici([t, s1]) }),
      },
      { id: "c", descrizione: "cartella", cartella },
      {
        id: "b",
        descrizione: "fb",
        file: new FileMemoria({ nome: "b", dati: conCornici([t, nota("file"), s1]) }),
      },
    ]);
    expect([...esito.unione.keys()]).toEqual([t.nome, s1.nome, s2.nome, "dep/nota.json"]);
    expect(esito.unione.get("dep/nota.json")).toEqual(codificaUtf8("cartella"));
    expect(esito.repliche.map((es) => es.mancanti)).toEqual([
      [s2.nome, "dep/nota.json"],
      [s1.nome],
      [s2.nome],
    ]);
    expect(esito.registro.testo()).toContain("«dep/nota.json» ha contenuti diversi");
  });
});
