import { beforeAll, describe, expect, it } from "vitest";
import { firmaContenitore } from "../base";
import { codificaUtf8, improntaHex, jsonBlocco, sodioPronto } from "../cripto";
import { concatena, corniciUnite, leggiContenitore, type Blocco } from "../formato";
import { corniciDaCopia, inizioCornice } from "./copia-grezza";
import { FileReplica } from "./file-replica";
import { FileMemoria } from "./memoria";

beforeAll(async () => {
  await sodioPronto();
});

/** The views a replica file hands out for a copy, by name. */
async function vistePer(
  sorgente: FileReplica,
  nomi: readonly string[],
): Promise<Map<string, Uint8Array>> {
  const viste = await sorgente.leggiPerCopia(nomi);
  const perNome = new Map<string, Uint8Array>();
  nomi.forEach((nome, i) => {
    if (viste[i] !== undefined) perNome.set(nome, viste[i]);
  });
  return perNome;
}

const testataBunch = {
  formato: "morvel/1",
  id: "AAAAAAAAAAAAAAAAAAAAAA",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZXNhbGVzYWxlc2FsZQ" },
  chiave: "chiave",
};
const testata: Blocco = { nome: "morvel.json", dati: jsonBlocco(testataBunch) };

/** A segment whose name carries the hash of its bytes, as every real one does. */
function seg(i: number, contenuto = `segmento ${i}`): Blocco {
  const dati = codificaUtf8(contenuto);
  const hlc = i.toString(36).padStart(9, "0") + ".0000.provaaaa";
  return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
}

/** A frame with the header text given, as another writer might have made it. */
function cornice(intestazione: string, dati: Uint8Array): Uint8Array {
  const h = codificaUtf8(intestazione);
  const lunghezza = new Uint8Array(4);
  new DataView(lunghezza.buffer).setUint32(0, h.length, false);
  return concatena([lunghezza, h, dati]);
}

const [s1, s2, s3, s4, s5, s6] = [1, 2, 3, 4, 5, 6].map((i) => seg(i)) as [
  Blocco,
  Blocco,
  Blocco,
  Blocco,
  Blocco,
  Blocco,
];
const guasto = seg(7);

/**
 * A source file whose frames come in every form a reader accepts: compact
 * ones one after the other, a header with its members in another order,
 * one with white space, one with an escaped slash, a repeated name, a name
 * without a hash, and a frame whose bytes fail their hash between two
 * sound ones.
 */
function sorgenteMista(): Uint8Array {
  const datiGuasti = guasto.dati.slice();
  datiGuasti[0]! ^= 1;
  const h = (b: Blocco) => improntaHex(b.dati);
  return concatena([
    corniciUnite([testata, s1, s2], firmaContenitore),
    cornice(`{"h":"${h(s3)}","l":${s3.dati.length},"n":"${s3.nome}"}`, s3.dati),
    cornice(`{ "n": "${s4.nome}", "l": ${s4.dati.length}, "h": "${h(s4)}" }`, s4.dati),
    cornice(`{"n":"${s5.nome.replace("/", "\\/")}","l":${s5.dati.length},"h":"${h(s5)}"}`, s5.dati),
    corniciUnite([{ nome: guasto.nome, dati: datiGuasti }]),
    corniciUnite([s6, { nome: "ins/nota.json", dati: codificaUtf8("{}") }]),
    corniciUnite([{ ...s1 }]),
  ]);
}

function destinazione(): { file: FileMemoria; replica: FileReplica } {
  const file = new FileMemoria({ dati: corniciUnite([testata], firmaContenitore) });
  return { file, replica: new FileReplica(file) };
}

// Out of file order, with the name without a hash and a repeat.
const daCopiare = [s6, s5, s4, s3, s2, s1, s2].map((b) => b.nome).concat("ins/nota.json");

describe("copy of frames between replica files", () => {
  it("writes the same bytes as blocks read and framed anew, over every header form", async () => {
    const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
    const viste = await vistePer(sorgente, daCopiare);
    expect(viste.has(guasto.nome)).toBe(false);

    const copie: Blocco[] = [];
    for (const nome of daCopiare) copie.push({ nome, dati: (await sorgente.leggi(nome))! });
    const perViste = daCopiare.map((nome) => ({ nome, dati: viste.get(nome)! }));

    // Only the compact frames are taken as they stand.
    expect(perViste.map((b) => inizioCornice(b) !== undefined)).toEqual([
      true,
      false,
      false,
      false,
      true,
      true,
      true,
      false,
    ]);
    expect(corniciDaCopia(perViste, firmaContenitore)).toEqual(
      corniciUnite(copie, firmaContenitore, true),
    );

    const [vecchia, nuova] = [destinazione(), destinazione()];
    expect(await vecchia.replica.scriviMolti(copie)).toBe(7);
    expect(await nuova.replica.scriviMolti(perViste)).toBe(7);
    expect(nuova.file.dati).toEqual(vecchia.file.dati);
    expect(leggiContenitore(nuova.file.dati!).scartati).toBe(0);
  });

  it("takes the frame as it stands at every count of length digits", async () => {
    const blocchi = [0, 1, 9, 10, 99, 100, 999, 1000, 12345].map((n, i) =>
      seg(100 + i, "x".repeat(n)),
    );
    const sorgente = new FileReplica(
      new FileMemoria({ dati: corniciUnite([testata, ...blocchi], firmaContenitore) }),
    );
    const viste = await vistePer(
      sorgente,
      blocchi.map((b) => b.nome),
    );
    const perViste = blocchi.map((b) => ({ nome: b.nome, dati: viste.get(b.nome)! }));
    expect(perViste.every((b) => inizioCornice(b) !== undefined)).toBe(true);
    expect(corniciDaCopia(perViste)).toEqual(corniciUnite(blocchi));
  });

  it("refuses the whole batch when a block's bytes do not match its name, and writes nothing", async () => {
    const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
    const viste = await vistePer(sorgente, [s1.nome, s2.nome, s6.nome]);
    const { file, replica } = destinazione();
    const prima = file.dati!.slice();
    // A checked view under a name it was not read under is no longer trusted.
    const casi: Blocco[][] = [
      [
        { nome: s1.nome, dati: viste.get(s1.nome)! },
        { nome: s2.nome, dati: viste.get(s6.nome)! },
      ],
      [
        { nome: s1.nome, dati: viste.get(s1.nome)! },
        { nome: guasto.nome, dati: codificaUtf8("altro") },
      ],
    ];
    for (const blocchi of casi) {
      await expect(replica.scriviMolti(blocchi)).rejects.toThrow(/non corrisponde al suo nome/);
      expect(file.dati).toEqual(prima);
    }
  });

  it("takes as it stands only the very view handed out, not a part or a copy of it", async () => {
    const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
    const vista = (await vistePer(sorgente, [s2.nome])).get(s2.nome)!;
    const casi: [Uint8Array, boolean][] = [
      [vista, true],
      [vista.subarray(0, vista.length - 1), false],
      [vista.subarray(1), false],
      [vista.slice(), false],
    ];
    for (const [dati, comeSta] of casi) {
      expect(inizioCornice({ nome: s2.nome, dati }) !== undefined).toBe(comeSta);
    }
  });

  it("frames anew a view whose header in front of it no longer reads as written", async () => {
    const dati = sorgenteMista();
    const sorgente = new FileReplica(new FileMemoria({ dati }));
    const vista = (await vistePer(sorgente, [s2.nome])).get(s2.nome)!;
    const blocco = { nome: s2.nome, dati: vista };
    expect(inizioCornice(blocco)).toBeDefined();
    // The byte just before the data closes the header.
    const tutto = new Uint8Array(vista.buffer);
    tutto[vista.byteOffset - 1] = 0x20;
    expect(inizioCornice(blocco)).toBeUndefined();
    expect(corniciDaCopia([blocco])).toEqual(corniciUnite([s2]));
  });
});

describe("records a writer keeps of the frames it appended", () => {
  /** The blocks and frames of a state, as plain values to compare. */
  const vista = (stato: Awaited<ReturnType<FileReplica["stato"]>>) => ({
    blocchi: [...stato.blocchi].map(([nome, dati]) => [nome, [...dati]]),
    cornici: stato.lettura!.cornici.map((c) => [c.nome, c.accettata, [...c.byte]]),
    fine: stato.fine,
    lunghezza: stato.lunghezza,
  });

  const casi: [string, () => Promise<Blocco[]>][] = [
    [
      "views of every header form, a repeat and a name without a hash",
      async () => {
        const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
        const viste = await vistePer(sorgente, daCopiare);
        return daCopiare.map((nome) => ({ nome, dati: viste.get(nome)! }));
      },
    ],
    [
      "copies read block by block",
      async () => {
        const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
        const copie: Blocco[] = [];
        for (const nome of daCopiare) copie.push({ nome, dati: (await sorgente.leggi(nome))! });
        return copie;
      },
    ],
    [
      "views from two sources, interleaved",
      async () => {
        const a = new FileReplica(
          new FileMemoria({ dati: corniciUnite([testata, s1, s2, s3], firmaContenitore) }),
        );
        const b = new FileReplica(
          new FileMemoria({ dati: corniciUnite([testata, s4, s5, s6], firmaContenitore) }),
        );
        const va = await vistePer(a, [s1.nome, s2.nome, s3.nome]);
        const vb = await vistePer(b, [s4.nome, s5.nome, s6.nome]);
        return [s1, s4, s2, s3, s5, s6].map(({ nome }) => ({
          nome,
          dati: (va.get(nome) ?? vb.get(nome))!,
        }));
      },
    ],
  ];

  it.each(casi)("%s: the same as a whole read of the file, with no read back", async (_, fai) => {
    const blocchi = await fai();
    const { file, replica } = destinazione();
    const prima = await replica.stato(true);
    expect(await replica.scriviMolti(blocchi)).toBeGreaterThan(0);
    const propria = await replica.stato(true);
    // Continued over its own records (the parse grown in place), not read whole again.
    expect(propria.lettura).toBe(prima.lettura);

    const intera = await new FileReplica(new FileMemoria({ dati: file.dati!.slice() })).stato(true);
    expect(vista(propria)).toEqual(vista(intera));
  });
  it("keeps them in file order over two appends of its own and another writer's after them", async () => {
    const { file, replica } = destinazione();
    const prima = await replica.stato(true);
    await replica.scriviMolti([s1]);
    const v = await vistePer(
      new FileReplica(new FileMemoria({ dati: corniciUnite([testata, s2, s3], firmaContenitore) })),
      [s2.nome, s3.nome],
    );
    await replica.scriviMolti([s2, s3].map(({ nome }) => ({ nome, dati: v.get(nome)! })));
    await new FileReplica(file).scriviMolti([s4]);
    const propria = await replica.stato(true);
    expect(propria.lettura).toBe(prima.lettura);
    const intera = await new FileReplica(new FileMemoria({ dati: file.dati!.slice() })).stato(true);
    expect(vista(propria)).toEqual(vista(intera));
    expect(propria.lettura!.blocchi.map((b) => b.nome)).toEqual(
      [testata, s1, s2, s3, s4].map((b) => b.nome),
    );
  });
});

describe("an append written as its pieces, where the file takes them", () => {
  /** A memory file that writes the pieces it is given, and counts them. */
  function aPezzi(dati?: Uint8Array): { file: FileMemoria; pezzi: number[] } {
    const file = new FileMemoria(dati === undefined ? {} : { dati });
    const pezzi: number[] = [];
    const accoda = file.accoda!;
    Object.assign(file, {
      accodaParti: (posizione: number, parti: readonly Uint8Array[], lunghezza: number) => {
        pezzi.push(parti.length);
        return accoda(posizione, concatena(parti), lunghezza);
      },
    });
    return { file, pezzi };
  }

  const vistaDi = (stato: Awaited<ReturnType<FileReplica["stato"]>>) => ({
    blocchi: [...stato.blocchi].map(([nome, dati]) => [nome, [...dati]]),
    fine: stato.fine,
    lunghezza: stato.lunghezza,
  });

  const viste = async (dati: Uint8Array, nomi: string[]) => {
    const v = await vistePer(new FileReplica(new FileMemoria({ dati })), nomi);
    return nomi.map((nome) => ({ nome, dati: v.get(nome)! }));
  };
  const grandi = Array.from({ length: 20 }, (_, i) => seg(200 + i, "y".repeat(500 + i)));

  const casi: [string, Uint8Array | undefined, () => Promise<Blocco[]>][] = [
    [
      "views of every header form",
      corniciUnite([testata], firmaContenitore),
      () => viste(sorgenteMista(), daCopiare),
    ],
    [
      "copies read block by block",
      corniciUnite([testata], firmaContenitore),
      async () => {
        const sorgente = new FileReplica(new FileMemoria({ dati: sorgenteMista() }));
        return Promise.all(
          daCopiare.map(async (nome) => ({ nome, dati: (await sorgente.leggi(nome))! })),
        );
      },
    ],
    [
      "views from two sources, interleaved",
      corniciUnite([testata], firmaContenitore),
      async () => {
        const a = await viste(corniciUnite([testata, s1, s2, s3], firmaContenitore), [
          s1.nome,
          s2.nome,
          s3.nome,
        ]);
        const b = await viste(corniciUnite([testata, s4, s5, s6], firmaContenitore), [
          s4.nome,
          s5.nome,
          s6.nome,
        ]);
        return [a[0]!, b[0]!, a[1]!, a[2]!, b[1]!, b[2]!];
      },
    ],
    [
      "a block the file already holds",
      corniciUnite([testata, s2], firmaContenitore),
      () =>
        viste(corniciUnite([testata, s1, s2, s3], firmaContenitore), [s1.nome, s2.nome, s3.nome]),
    ],
    [
      "more than the tail a later read compares",
      corniciUnite([testata], firmaContenitore),
      () =>
        viste(
          corniciUnite([testata, ...grandi], firmaContenitore),
          grandi.map((b) => b.nome),
        ),
    ],
    [
      "into an empty file, the signature first",
      undefined,
      async () => [
        testata,
        ...(await viste(corniciUnite([testata, s1, s2], firmaContenitore), [s1.nome, s2.nome])),
      ],
    ],
  ];

  it.each(casi)(
    "%s: the bytes of the joined append, and a state a whole read agrees with",
    async (_, inizio, fai) => {
      const blocchi = await fai();
      const unita = new FileReplica(new FileMemoria(inizio === undefined ? {} : { dati: inizio }));
      const { file, pezzi } = aPezzi(inizio);
      const perPezzi = new FileReplica(file);
      const prima = await perPezzi.stato(true);
      expect(await perPezzi.scriviMolti(blocchi)).toBe(await unita.scriviMolti(blocchi));
      expect(pezzi).toHaveLength(1);
      expect(file.dati).toEqual((unita.file as FileMemoria).dati);

      const dopo = await perPezzi.stato(true);
      if (prima.lettura !== null) expect(dopo.lettura).toBe(prima.lettura);
      const intera = await new FileReplica(new FileMemoria({ dati: file.dati!.slice() })).stato(
        true,
      );
      expect(vistaDi(dopo)).toEqual(vistaDi(intera));
    },
  );

  it("refuses a block whose bytes do not match its name as the joined append does, writing nothing", async () => {
    const v = await viste(corniciUnite([testata, s1, s2], firmaContenitore), [s1.nome, s2.nome]);
    const batch = [v[0]!, { nome: guasto.nome, dati: codificaUtf8("altro") }, v[1]!];
    const inizio = corniciUnite([testata], firmaContenitore);
    const unita = new FileReplica(new FileMemoria({ dati: inizio }));
    const { file, pezzi } = aPezzi(inizio);
    const attesa = await unita.scriviMolti(batch).catch((e: Error) => e.message);
    expect(attesa).toMatch(/non corrisponde al suo nome/);
    await expect(new FileReplica(file).scriviMolti(batch)).rejects.toThrow(attesa as string);
    expect(pezzi).toHaveLength(0);
    expect(file.dati).toEqual(inizio);
  });
});
