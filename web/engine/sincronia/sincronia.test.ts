import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, improntaHex, jsonBlocco, sodioPronto } from "../cripto";
import type { TestataBunch } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria, type Luogo } from "../luoghi";
import {
  allineaRepliche,
  diffondiSuRepliche,
  type CopiaPronta,
  type EsitoReplica,
} from "./sincronia";
import { causaDi, testoEsito } from "./esiti-replica";

beforeAll(() => sodioPronto());

function testata(id = "AAAAAAAAAAAAAAAAAAAAAA", chiave = "chiave"): TestataBunch {
  return {
    formato: "morvel/1",
    id,
    etichetta: "Prova",
    creata: "2025-01-01T00:00:00.000Z",
    kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZQ" },
    chiave,
  };
}

function blocco(n: number): { nome: string; dati: Uint8Array } {
  const dati = codificaUtf8("segmento " + n);
  const hlc = "0000000" + String(n).padStart(2, "0") + ".0000.abcdefgh";
  return { nome: "seg/" + hlc + "_" + improntaHex(dati) + ".kz", dati };
}

function memoria(nome: string, t: TestataBunch | null, blocchi: number[]): LuogoMemoria {
  const l = new LuogoMemoria(nome);
  if (t !== null) l.file.set("morvel.json", jsonBlocco(t));
  for (const n of blocchi) {
    const b = blocco(n);
    l.file.set(b.nome, b.dati);
  }
  return l;
}

function fileReplica(t: TestataBunch | null, blocchi: number[]): FileReplica {
  const f = new FileReplica(new FileMemoria(), { attendi: async () => {} });
  return Object.assign(f, { _t: t, _b: blocchi });
}

async function riempi(f: FileReplica, t: TestataBunch, blocchi: number[]): Promise<FileReplica> {
  await f.scriviMolti([{ nome: "morvel.json", dati: jsonBlocco(t) }, ...blocchi.map(blocco)]);
  return f;
}

async function nomi(l: Luogo): Promise<string[]> {
  return (await l.elenca("seg")).sort();
}

const pronta = (id: string, luogo: Luogo, nuova = false): CopiaPronta => ({ id, luogo, nuova });

describe("allineaRepliche", () => {
  it("classifies each replica and brings the sound ones to the union", async () => {
    const t = testata();
    const nonRaggiungibile = memoria("giù", t, [1]);
    nonRaggiungibile.irraggiungibile = true;
    const pronte = [
      pronta("a", memoria("a", t, [1, 2])),
      pronta("b", await riempi(fileReplica(null, []), t, [3])),
      pronta("nuova", memoria("nuova", null, []), true),
      pronta("nuovo-file", fileReplica(null, []), true),
      pronta("sparita", memoria("sparita", null, [])),
      pronta("stessa-id", memoria("x", testata(undefined, "altra chiave"), [9])),
      pronta("altro", memoria("y", testata("BBBBBBBBBBBBBBBBBBBBBB"), [8])),
      pronta("giù", nonRaggiungibile),
    ];
    const fasi: string[] = [];
    const riportati: string[] = [];
    const r = await allineaRepliche(t, pronte, {
      fase: (p, f, n) => fasi.push(`${p} ${f}/${n}`),
      copia: (e) => riportati.push(e.id),
    });
    const tabella = r.copie.map((e) => [e.id, e.stato, e.ricevuti, causaDi(e)]);
    expect(tabella).toEqual([
      ["a", "allineata", 1, null],
      ["b", "allineata", 2, null],
      ["nuova", "allineata", 3, null],
      ["nuovo-file", "allineata", 3, null],
      ["sparita", "irraggiungibile", 0, "non-trovata"],
      ["stessa-id", "discorde", 0, "testata-diversa"],
      ["altro", "discorde", 0, "altro-bunch"],
      ["giù", "irraggiungibile", 0, "non-trovata"],
    ]);
    expect(r.completo).toBe(false);
    const attesi = [1, 2, 3].map((n) => blocco(n).nome.slice(4)).sort();
    for (const i of [0, 1, 2, 3]) expect(await nomi(pronte[i]!.luogo)).toEqual(attesi);
    // The new replicas received the header; the others kept theirs and got nothing.
    expect(await pronte[2]!.luogo.leggi("morvel.json")).toEqual(jsonBlocco(t));
    expect(await nomi(pronte[5]!.luogo)).toEqual([blocco(9).nome.slice(4)]);
    expect(await pronte[4]!.luogo.leggi("morvel.json")).toBeNull();
    expect(fasi[0]).toBe("elenchi 0/8");
    expect(fasi).toContain("elenchi 8/8");
    expect(fasi).toContain("copio 0/9");
    expect(fasi.at(-1)).toBe("copio 9/9");
    expect(riportati.sort()).toEqual(pronte.map((p) => p.id).sort());
  });

  it.each([
    ["repairs it there", true, ["allineata", 1, undefined], true],
    [
      "says so where the place cannot replace a file",
      false,
      ["incompleta", 0, "alcuni file di questa replica sono guasti e non si possono sostituire"],
      false,
    ],
  ] as const)(
    "copies a block damaged in the first holder from the second, and %s",
    async (_caso, riparabile, esitoGuasta, riparata) => {
      const t = testata();
      const b = blocco(1);
      const guasta = memoria("guasta", t, []);
      guasta.file.set(b.nome, codificaUtf8("bit cambiato"));
      if (!riparabile) Object.assign(guasta, { ripara: undefined });
      const sana = memoria("sana", t, [1]);
      const vuota = memoria("vuota", t, []);
      const r = await allineaRepliche(t, [
        pronta("guasta", guasta),
        pronta("sana", sana),
        pronta("vuota", vuota),
      ]);
      expect(r.copie.map((e) => [e.stato, e.ricevuti, e.errore])).toEqual([
        esitoGuasta,
        ["allineata", 0, undefined],
        ["allineata", 1, undefined],
      ]);
      expect(await vuota.leggi(b.nome)).toEqual(b.dati);
      expect(await guasta.leggi(b.nome)).toEqual(riparata ? b.dati : codificaUtf8("bit cambiato"));
    },
  );

  it("a block damaged everywhere leaves the replicas that lack it incomplete", async () => {
    const t = testata();
    const b = blocco(1);
    const guasta = memoria("guasta", t, [2]);
    guasta.file.set(b.nome, codificaUtf8("bit cambiato"));
    const vuota = memoria("vuota", t, []);
    const file = await riempi(fileReplica(null, []), t, []);
    const r = await allineaRepliche(t, [
      pronta("guasta", guasta),
      pronta("vuota", vuota),
      pronta("file", file),
    ]);
    expect(r.copie.map((e) => [e.stato, e.ricevuti, e.errore])).toEqual([
      // Its own copy is damaged and nobody holds a sound one: not in sync.
      ["incompleta", 0, "alcuni file non sono integri in nessuna replica"],
      ["incompleta", 1, "alcuni file non sono integri in nessuna replica"],
      ["incompleta", 1, "alcuni file non sono integri in nessuna copia"],
    ]);
    expect(await vuota.leggi(b.nome)).toBeNull();
    expect(await vuota.leggi(blocco(2).nome)).not.toBeNull();
  });

  it.each([
    ["not due", false, true, "allineata", undefined, false],
    ["due", true, true, "allineata", true, true],
    // The replica that cannot be repaired keeps being checked until it is.
    ["due, where the place cannot replace a file", true, false, "incompleta", undefined, false],
  ] as const)(
    "a damaged block every replica lists, with the check of every block %s",
    async (_caso, verifica, riparabile, statoGuasta, verificata, riparata) => {
      const t = testata();
      const b = blocco(1);
      const a = memoria("a", t, [1, 2]);
      const guasta = memoria("b", t, [2]);
      guasta.file.set(b.nome, codificaUtf8("bit cambiato"));
      if (!riparabile) Object.assign(guasta, { ripara: undefined });
      const fasi: string[] = [];
      const r = await allineaRepliche(t, [pronta("a", a), pronta("b", guasta)], {
        daVerificare: new Set(verifica ? ["a", "b"] : []),
        fase: (passo, fatto, totale) => fasi.push(`${passo} ${fatto}/${totale}`),
      });
      expect(r.copie.map((e) => [e.id, e.stato, e.verificata])).toEqual([
        ["a", "allineata", verifica ? true : undefined],
        ["b", statoGuasta, verificata],
      ]);
      expect(await guasta.leggi(b.nome)).toEqual(riparata ? b.dati : codificaUtf8("bit cambiato"));
      expect(fasi.includes("controllo 4/4")).toBe(verifica);
    },
  );

  it("a read that fails ends the check of that replica unverified, and the sync goes on", async () => {
    const t = testata();
    const a = memoria("a", t, [1, 2]);
    const b = memoria("b", t, [1]);
    // The check reads through the view where the place offers one.
    let letture = 0;
    const primaFallisce =
      (leggi: (percorso: string) => Promise<Uint8Array | null>) => async (percorso: string) => {
        if (percorso.startsWith("seg/") && ++letture === 1) throw new Error("timeout");
        return leggi(percorso);
      };
    b.leggi = primaFallisce(b.leggi.bind(b));
    b.leggiVista = primaFallisce(b.leggiVista.bind(b));
    const r = await allineaRepliche(t, [pronta("a", a), pronta("b", b)], {
      daVerificare: new Set(["a", "b"]),
    });
    expect(r.copie.map((e) => [e.stato, e.ricevuti, e.verificata])).toEqual([
      ["allineata", 0, true],
      ["allineata", 1, undefined],
    ]);
    expect(letture).toBe(1);
  });

  it("ignores files whose names are not blocks", async () => {
    const t = testata();
    const a = memoria("a", t, [1]);
    a.file.set("seg/appunti.txt", codificaUtf8("x"));
    a.file.set("copia.json", codificaUtf8("{}"));
    const b = memoria("b", t, []);
    const r = await allineaRepliche(t, [pronta("a", a), pronta("b", b)]);
    expect(r.copie[1]?.ricevuti).toBe(1);
    expect([...b.file.keys()].sort()).toEqual(["morvel.json", blocco(1).nome]);
  });
});

describe("diffondiSuRepliche", () => {
  it("writes the segment where the header agrees, the header too where the replica is new", async () => {
    const t = testata();
    const s = blocco(5);
    const pronte = [
      pronta("a", memoria("a", t, [])),
      pronta("file", await riempi(fileReplica(null, []), t, [])),
      pronta("nuova", memoria("n", null, []), true),
      pronta("nuovo-file", fileReplica(null, []), true),
      pronta("sparita", memoria("s", null, [])),
      pronta("sparito-file", fileReplica(null, [])),
      pronta("altro", memoria("o", testata("BBBBBBBBBBBBBBBBBBBBBB"), []), true),
    ];
    const r = await diffondiSuRepliche(t, s, pronte);
    expect(r.map((e) => [e.id, e.stato, e.ricevuti])).toEqual([
      ["a", "allineata", 1],
      ["file", "allineata", 1],
      ["nuova", "allineata", 1],
      ["nuovo-file", "allineata", 1],
      ["sparita", "irraggiungibile", 0],
      ["sparito-file", "irraggiungibile", 0],
      ["altro", "discorde", 0],
    ]);
    for (const i of [0, 1, 2, 3]) expect(await pronte[i]!.luogo.leggi(s.nome)).toEqual(s.dati);
    expect(await pronte[3]!.luogo.leggi("morvel.json")).toEqual(jsonBlocco(t));
    expect(await pronte[6]!.luogo.leggi(s.nome)).toBeNull();
  });
});

describe("outcome texts and causes", () => {
  const e = (stato: EsitoReplica["stato"], errore?: string): EsitoReplica => ({
    id: "x",
    stato,
    ricevuti: 0,
    ...(errore === undefined ? {} : { errore }),
  });
  it.each([
    [e("allineata"), "allineata", null],
    [e("irraggiungibile"), "non raggiungibile", "sconosciuta"],
    [
      e("irraggiungibile", "NotAllowedError: x"),
      "non raggiungibile: NotAllowedError: x",
      "permesso",
    ],
    [
      e("irraggiungibile", "Drive pieno (quota)"),
      "non raggiungibile: Drive pieno (quota)",
      "spazio",
    ],
    [e("irraggiungibile", "Failed to fetch"), "non raggiungibile: Failed to fetch", "rete"],
    [
      e("irraggiungibile", "Cartella non trovata: /x"),
      "non raggiungibile: Cartella non trovata: /x",
      "non-trovata",
    ],
    [
      e("irraggiungibile", "Replica non più presente nell'archivio del browser."),
      "non raggiungibile: Replica non più presente nell'archivio del browser.",
      "non-trovata",
    ],
    [e("discorde", "è un altro Bunch"), "discorde: è un altro Bunch", "altro-bunch"],
    [e("incompleta", "x"), "incompleta: x", "file-guasti"],
  ])("%o", (esito, testo, causa) => {
    expect(testoEsito(esito)).toBe(testo);
    expect(causaDi(esito)).toBe(causa);
  });
});
