import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { leggiContenitore, scriviContenitore } from "../formato";
import { FileBrowser, testoNonCancellabile } from "./file-browser";
import { FileReplica } from "./file-replica";
import { CartellaFinta, ErroreDom, guasti } from "./maniglie-di-prova";

beforeAll(async () => {
  await sodioPronto();
});
afterEach(() => guasti.clear());

const byte = (s: string) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: byte('{"formato":"morvel/1"}\n') };
const seg = (n: string) => ({ nome: `seg/${n}.kz`, dati: byte(n) });
const senzaAttesa = { attendi: async () => {} };

function fileCon(dati: Uint8Array) {
  const radice = new CartellaFinta("");
  const h = radice.file("Personale.morvel", dati);
  return { radice, h };
}

describe("FileBrowser appends", () => {
  it("writes only when the size is the one seen, cutting at the position", async () => {
    const { h } = fileCon(byte("0123456789"));
    const f = new FileBrowser("cartella", h, "Personale.morvel", { serrature: null });
    expect(await f.accoda(8, byte("ab"), 9)).toBe(false);
    expect(h.dati).toEqual(byte("0123456789"));
    expect(await f.accoda(8, byte("ab"), 10)).toBe(true);
    expect(h.dati).toEqual(byte("01234567ab"));
  });

  it.each([
    ["a missing file counts as empty", new ErroreDom("NotFoundError"), true, null],
    [
      "a withdrawn permission is an error",
      new ErroreDom("NotAllowedError", "permesso ritirato"),
      false,
      "Lettura del file non riuscita: permesso ritirato",
    ],
    [
      "a type mismatch is an error here",
      new ErroreDom("TypeMismatchError", "non è un file"),
      false,
      "Lettura del file non riuscita: non è un file",
    ],
  ])("size unreadable: %s", async (_, errore, scrive, testo) => {
    const { h } = fileCon(new Uint8Array(0));
    const f = new FileBrowser("cartella", h, "x", { serrature: null });
    guasti.set("getFile", errore);
    if (testo === null) {
      expect(await f.accoda(0, byte("abc"), 0)).toBe(scrive);
      expect(h.dati).toEqual(byte("abc"));
    } else {
      await expect(f.accoda(0, byte("abc"), 0)).rejects.toThrow(testo);
      expect(h.dati.length).toBe(0);
    }
  });

  it("aborts a failed write and leaves the file as it was", async () => {
    const { h } = fileCon(byte("abc"));
    const f = new FileBrowser("cartella", h, "x", { serrature: null });
    guasti.set("write", new ErroreDom("QuotaExceededError", "spazio esaurito"));
    await expect(f.accoda(3, byte("def"), 3)).rejects.toThrow(
      "Scrittura del file non riuscita: spazio esaurito",
    );
    expect(h.dati).toEqual(byte("abc"));
  });
});

describe("FileBrowser appends in place in private storage", () => {
  it.each([
    ["private storage, at the end: in place", "browser", 3, true, "abc"],
    ["private storage, not here: the stream", "browser", 3, null, "abcdef"],
    ["private storage, cutting a tail: the stream", "browser", 2, true, "abdef"],
    ["a picked file: the stream", "cartella", 3, true, "abcdef"],
  ] as const)("%s", async (_, tipo, posizione, risposta, dopo) => {
    const { h } = fileCon(byte("abc"));
    const chiamate: number[] = [];
    const f = new FileBrowser(tipo, h, "x", {
      serrature: null,
      accodaSincrono: async (_h, p) => {
        chiamate.push(p);
        return risposta;
      },
    });
    expect(await f.accoda(posizione, byte("def"), 3)).toBe(true);
    expect(chiamate.length).toBe(tipo === "browser" && posizione === 3 ? 1 : 0);
    expect(new TextDecoder().decode(h.dati)).toBe(dopo);
  });

  it("a failed in-place write is a write error, and the stream is not tried", async () => {
    const { h } = fileCon(byte("abc"));
    const f = new FileBrowser("browser", h, "x", {
      serrature: null,
      accodaSincrono: () => Promise.reject(new Error("spazio esaurito")),
    });
    await expect(f.accoda(3, byte("def"), 3)).rejects.toThrow(
      "Scrittura del file non riuscita: spazio esaurito",
    );
    expect(h.dati).toEqual(byte("abc"));
  });
});

describe("FileBrowser exclusive section", () => {
  it.each([
    ["without web locks (in-page section per label)", null],
    [
      "with web locks",
      (() => {
        const code = new Map<string, Promise<unknown>>();
        return {
          request<T>(nome: string, fn: () => Promise<T>): Promise<T> {
            const prima = code.get(nome) ?? Promise.resolve();
            const turno = prima.then(fn, fn);
            code.set(
              nome,
              turno.catch(() => undefined),
            );
            return turno;
          },
        };
      })(),
    ],
  ])("two writers of one file %s keep both blocks", async (_, serrature) => {
    const { h } = fileCon(scriviContenitore([testata]));
    // Two objects, as two places built for one replica: only the label joins them.
    const a = new FileReplica(new FileBrowser("cartella", h, "P", { serrature }), senzaAttesa);
    const b = new FileReplica(new FileBrowser("cartella", h, "P", { serrature }), senzaAttesa);
    await Promise.all([a.scriviMolti([seg("a")]), b.scriviMolti([seg("b")])]);
    const nomi = leggiContenitore(h.dati).blocchi.map((x) => x.nome);
    expect(nomi.sort()).toEqual(["morvel.json", "seg/a.kz", "seg/b.kz"]);
  });
});

describe("FileBrowser replace and destroy", () => {
  it("replaces the whole content with a tombstone", async () => {
    const { h } = fileCon(byte("vecchio contenuto"));
    await new FileBrowser("cartella", h, "x", { serrature: null }).sostituisciConLapide(byte("L"));
    expect(h.dati).toEqual(byte("L"));
  });

  it("removes a private-storage file from the root, and a missing one is fine", async () => {
    const { radice, h } = fileCon(byte("x"));
    const f = new FileBrowser("browser", h, "x", {
      serrature: null,
      radiceArchivio: async () => radice,
    });
    await f.distruggi();
    expect(radice.figli.has("Personale.morvel")).toBe(false);
    await f.distruggi();
    expect(await f.leggi()).toBeNull();
  });

  it("removes a picked file only where the browser can", async () => {
    const { radice, h } = fileCon(byte("x"));
    const f = new FileBrowser("cartella", h, "x", { serrature: null });
    await expect(f.distruggi()).rejects.toThrow(testoNonCancellabile);
    h.rimovibile = true;
    await f.distruggi();
    expect(radice.figli.size).toBe(0);
  });
});
