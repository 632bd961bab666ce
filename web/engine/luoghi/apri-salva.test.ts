import { IDBFactory, IDBObjectStore } from "fake-indexeddb";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { bloccoConIntestazione, concatena, leggiContenitore, scriviContenitore } from "../formato";
import {
  ArchivioApriSalva,
  chiaveApriSalva,
  eApriSalva,
  FileApriSalva,
  rifApriSalva,
  testoApriSalvaPerso,
  testoNullaDaSalvare,
  testoVersionePiuNuova,
  type OpzioniApriSalva,
} from "./apri-salva";
import { FileReplica } from "./file-replica";

beforeAll(async () => {
  await sodioPronto();
});
afterEach(() => {
  vi.useRealTimers();
});

const byte = (s: string) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: byte('{"formato":"morvel/1"}\n') };
const seg = (n: string) => ({ nome: `seg/${n}.kz`, dati: byte(n) });
const nomi = (d: Uint8Array | null) =>
  d === null ? [] : leggiContenitore(d).blocchi.map((b) => b.nome);
const senzaAttesa = { attendi: async () => {} };

/** A block under a name this version does not know: a newer version wrote it. */
function conBloccoNuovo(dati: Uint8Array): Uint8Array {
  const intestazione = byte(JSON.stringify({ n: "seg/x.kz", l: 1, h: "a".repeat(32), v: 9 }));
  const cornice = new Uint8Array(4 + intestazione.length + 1);
  new DataView(cornice.buffer).setUint32(0, 0xffffffff, false);
  cornice.set(intestazione, 4);
  return concatena([dati, cornice]);
}

function nuovo(opzioni: OpzioniApriSalva = {}) {
  const scaricati: { nome: string; dati: Uint8Array }[] = [];
  const archivio = new ArchivioApriSalva({
    indexedDB: new IDBFactory(),
    serrature: null,
    scarica: (nome, dati) => scaricati.push({ nome, dati }),
    adesso: () => new Date("2026-03-01T10:00:00Z"),
    ...opzioni,
  });
  let cambi = 0;
  archivio.eventi.addEventListener("cambio", () => cambi++);
  return { archivio, scaricati, cambi: () => cambi };
}

describe("open-and-save references", () => {
  it.each([
    ["Personale.morvel", "Personale.morvel"],
    ["a/b.morvel", "a_b.morvel"],
    ["a\\b.morvel", "a_b.morvel"],
    ["/\\", "__"],
  ])("the name %j is kept as %j and never reaches the key", (nome, atteso) => {
    const rif = rifApriSalva("0123456789abcdef01", nome);
    expect(rif).toBe(`apri-salva:0123456789abcdef01/${atteso}`);
    expect(eApriSalva(rif)).toBe(true);
    expect(chiaveApriSalva(rif)).toBe("0123456789abcdef01");
  });

  it("tells references of other kinds apart", () => {
    for (const r of ["C:/apri-salva:x", null, { chiave: "x" }, "apri-salva"])
      expect(eApriSalva(r)).toBe(false);
  });
});

describe("merging a picked file", () => {
  const vecchio = scriviContenitore([testata, seg("a")]);
  const attuale = scriviContenitore([testata, seg("a"), seg("b")]);

  it("an older copy: keeps every block of both and marks the record to download", async () => {
    const { archivio } = nuovo();
    const rif = await archivio.registra("P.morvel", attuale);
    const chiave = chiaveApriSalva(rif);
    await archivio.aggiorna(chiave, "P (1).morvel", scriviContenitore([testata, seg("c")]));
    const v = (await archivio.leggi(chiave))!;
    expect(nomi(v.dati)).toEqual(["morvel.json", "seg/a.kz", "seg/b.kz", "seg/c.kz"]);
    expect(v).toMatchObject({ nome: "P (1).morvel", daSalvare: true });
  });

  it("the same file, or a newer one: nothing to download", async () => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", vecchio));
    await archivio.aggiorna(chiave, "P.morvel", vecchio);
    expect((await archivio.leggi(chiave))!.daSalvare).toBe(false);
    await archivio.aggiorna(chiave, "P.morvel", attuale);
    expect((await archivio.leggi(chiave))!.daSalvare).toBe(false);
  });

  it("a picked file as long as the union but lacking a block still needs the download", async () => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", attuale));
    // The picked file has a torn tail exactly as long as the frame it lacks.
    const lunga = bloccoConIntestazione({ nome: "seg/zzz.kz", dati: byte("z".repeat(40)) });
    const manca = bloccoConIntestazione(seg("b")).length;
    const scelto = concatena([vecchio, lunga.subarray(0, manca)]);
    expect(scelto.length).toBe(attuale.length);
    await archivio.aggiorna(chiave, "P.morvel", scelto);
    expect((await archivio.leggi(chiave))!.daSalvare).toBe(true);
  });

  it.each([
    ["the picked file", attuale, conBloccoNuovo(vecchio)],
    ["the stored copy", conBloccoNuovo(vecchio), attuale],
  ])("%s holding a newer version's blocks: refused, record unchanged", async (_, p, s) => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", p));
    const prima = await archivio.leggi(chiave);
    await expect(archivio.aggiorna(chiave, "Q.morvel", s)).rejects.toThrow(testoVersionePiuNuova);
    expect(await archivio.leggi(chiave)).toEqual(prima);
  });

  it("a picked file that is no Bunch is refused", async () => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", attuale));
    await expect(archivio.aggiorna(chiave, "x.txt", byte("ciao"))).rejects.toThrow(
      "firma mancante",
    );
    expect((await archivio.leggi(chiave))!.dati).toEqual(attuale);
  });

  it("a moved copy is taken only when the caller's test passes", async () => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", vecchio));
    const altro = { nome: "P.morvel", dati: attuale };
    expect(await archivio.sposta(chiave, altro, "Documenti", () => false)).toBe(false);
    expect((await archivio.leggi(chiave))!.dati).toEqual(vecchio);
    expect(await archivio.sposta(chiave, altro, "  Documenti/morvel ", () => true)).toBe(true);
    expect(await archivio.leggi(chiave)).toMatchObject({
      dove: "Documenti/morvel",
      spostato: "2026-03-01T10:00:00.000Z",
      daSalvare: false,
    });
    expect(nomi((await archivio.leggi(chiave))!.dati)).toEqual(nomi(attuale));
  });
});

describe("FileApriSalva and downloads", () => {
  it("appends under the length check, marks changes, and the download clears them", async () => {
    const { archivio, scaricati, cambi } = nuovo();
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", null));
    await expect(archivio.scarica(chiave)).rejects.toThrow(testoNullaDaSalvare);
    const replica = new FileReplica(new FileApriSalva(chiave, "P", archivio), senzaAttesa);
    await replica.scriviMolti([testata, seg("a")]);
    expect(archivio.daSalvare().map((v) => v.chiave)).toEqual([chiave]);
    const file = new FileApriSalva(chiave, "P", archivio);
    expect(await file.accoda(0, byte("x"), 3)).toBe(false);

    await archivio.scarica(chiave);
    expect(scaricati.map((s) => s.nome)).toEqual(["P.morvel"]);
    expect(nomi(scaricati[0]!.dati)).toEqual(["morvel.json", "seg/a.kz"]);
    expect(await archivio.leggi(chiave)).toMatchObject({
      daSalvare: false,
      salvato: "2026-03-01T10:00:00.000Z",
    });
    expect(archivio.scaricatiDiRecente()).toEqual([{ chiave, nome: "P.morvel" }]);
    expect(archivio.daSalvare()).toEqual([]);

    // A later change makes the download out of date again.
    await replica.scriviMolti([seg("b")]);
    expect(archivio.scaricatiDiRecente()).toEqual([]);
    expect(archivio.daSalvare()).toHaveLength(1);
    expect(cambi()).toBeGreaterThanOrEqual(4);
  });

  it("a record that vanished is refused with its text", async () => {
    const { archivio } = nuovo();
    const f = new FileApriSalva("ffffffffffffffffff", "P", archivio);
    await expect(f.leggi()).rejects.toThrow(testoApriSalvaPerso);
  });

  it("two writers without web locks keep both blocks", async () => {
    const { archivio } = nuovo();
    const chiave = chiaveApriSalva(
      await archivio.registra("P.morvel", scriviContenitore([testata])),
    );
    const a = new FileReplica(new FileApriSalva(chiave, "P", archivio), senzaAttesa);
    const b = new FileReplica(new FileApriSalva(chiave, "P", archivio), senzaAttesa);
    await Promise.all([a.scriviMolti([seg("a")]), b.scriviMolti([seg("b")])]);
    expect(nomi((await archivio.leggi(chiave))!.dati).sort()).toEqual([
      "morvel.json",
      "seg/a.kz",
      "seg/b.kz",
    ]);
  });
});

describe("the database behind the store", () => {
  it("keeps records for the next page", async () => {
    const db = new IDBFactory();
    const { archivio } = nuovo({ indexedDB: db });
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", scriviContenitore([])));
    const dopo = nuovo({ indexedDB: db });
    await dopo.archivio.carica();
    expect(dopo.archivio.memoria.get(chiave)?.nome).toBe("P.morvel");
    expect(dopo.cambi()).toBe(1);
    expect(dopo.archivio.persistente).toBe(true);
  });

  it("goes on from memory when the database does not answer within 4000 ms", async () => {
    vi.useFakeTimers();
    const muto = { open: () => ({}) as IDBOpenDBRequest } as unknown as IDBFactory;
    const { archivio } = nuovo({ indexedDB: muto });
    const registrato = archivio.registra("P.morvel", scriviContenitore([testata]));
    await vi.advanceTimersByTimeAsync(3999);
    expect(archivio.persistente).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    const chiave = chiaveApriSalva(await registrato);
    expect(archivio.persistente).toBe(false);
    expect(nomi((await archivio.leggi(chiave))!.dati)).toEqual(["morvel.json"]);
  });

  it("a failed database write keeps the change in memory and says the store is not persistent", async () => {
    const db = new IDBFactory();
    const { archivio } = nuovo({ indexedDB: db });
    const chiave = chiaveApriSalva(await archivio.registra("P.morvel", scriviContenitore([])));
    const originale = IDBObjectStore.prototype.put;
    vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(() => {
      throw new DOMException("pieno", "QuotaExceededError");
    });
    try {
      await archivio.aggiorna(chiave, "P.morvel", scriviContenitore([testata]));
    } finally {
      IDBObjectStore.prototype.put = originale;
    }
    expect(archivio.persistente).toBe(false);
    expect(nomi((await archivio.leggi(chiave))!.dati)).toEqual(["morvel.json"]);
  });
});
