import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { scriviContenitore } from "../formato";
import { ArchivioApriSalva, rifApriSalva, testoApriSalvaPerso } from "./apri-salva";
import { LuogoCartellaBrowser } from "./cartella-browser";
import { Fabbrica, type AmbienteBrowser } from "./fabbrica";
import { FileBrowser } from "./file-browser";
import { CartellaFinta, ErroreDom, guasti } from "./maniglie-di-prova";
import { stessaVoceDi } from "./maniglie-browser";

beforeAll(async () => {
  await sodioPronto();
});
afterEach(() => guasti.clear());

const byte = (s: string) => codificaUtf8(s);

describe("LuogoCartellaBrowser", () => {
  it("lists, reads and writes once, making the sub-folder when needed", async () => {
    const radice = new CartellaFinta("r");
    const l = new LuogoCartellaBrowser("cartella", radice, "Bunch");
    expect(await l.elenca("seg")).toEqual([]);
    expect(await l.leggi("seg/a.kz")).toBeNull();
    expect(await l.scriviSeNonEsiste("seg/a.kz", byte("uno"))).toBe(true);
    expect(await l.scriviSeNonEsiste("seg/a.kz", byte("due"))).toBe(false);
    expect(await l.leggi("seg/a.kz")).toEqual(byte("uno"));
    await l.scriviSeNonEsiste("morvel.json", byte("{}"));
    (radice.figli.get("seg") as CartellaFinta).cartella("dentro");
    expect(await l.elenca("seg")).toEqual(["a.kz"]);
    expect(await l.elenca("")).toEqual(["morvel.json"]);
  });

  it.each([
    [
      "a folder place's file",
      (h: ReturnType<CartellaFinta["file"]>, r: CartellaFinta) =>
        new LuogoCartellaBrowser("cartella", r, "B").leggi(h.name),
      "Lettura non riuscita: file troppo grande (oltre 1 GiB)",
    ],
    [
      "a picked file",
      (h: ReturnType<CartellaFinta["file"]>) =>
        new FileBrowser("cartella", h, "B.morvel", { serrature: null }).leggi(),
      "Lettura del file non riuscita: file troppo grande (oltre 1 GiB)",
    ],
  ])("refuses %s over 1 GiB by its size, before reading it", async (_, leggi, testo) => {
    const radice = new CartellaFinta("r");
    const h = radice.file("grande.kz", byte("x"));
    let letto = false;
    // What a browser does with 2.5 GB it cannot hold: a permission failure.
    h.getFile = async () => ({
      size: 2.5e9,
      arrayBuffer: async () => {
        letto = true;
        throw new ErroreDom("NotReadableError", "The requested file could not be read");
      },
    });
    await expect(leggi(h, radice)).rejects.toThrow(testo);
    expect(letto).toBe(false);
  });

  it.each(["../x", "a/b/c", "seg/..", ""])("refuses the path %j", async (p) => {
    const l = new LuogoCartellaBrowser("cartella", new CartellaFinta("r"), "B");
    await expect(l.leggi(p)).rejects.toThrow(`Percorso non valido: ${p}`);
    await expect(l.scriviSeNonEsiste(p, byte("x"))).rejects.toThrow("Percorso non valido");
  });

  it("turns other failures into prefixed errors, and a failed write leaves no empty block", async () => {
    const radice = new CartellaFinta("r");
    radice.cartella("seg");
    const l = new LuogoCartellaBrowser("cartella", radice, "B");
    guasti.set("getDirectoryHandle", new ErroreDom("NotAllowedError", "negato"));
    await expect(l.elenca("seg")).rejects.toThrow("Cartella non accessibile: negato");
    guasti.set("values", new ErroreDom("InvalidStateError", "rotto"));
    await expect(l.elenca("seg")).rejects.toThrow("Elenco non riuscito: rotto");
    guasti.set("write", new ErroreDom("QuotaExceededError", "pieno"));
    await expect(l.scriviSeNonEsiste("seg/b.kz", byte("x"))).rejects.toThrow(
      "Scrittura non riuscita: pieno",
    );
    expect(await l.elenca("seg")).toEqual([]);
  });

  it("removes a private-storage folder with everything in it; a picked folder offers no removal", async () => {
    const morvel = new CartellaFinta("morvel");
    const cartella = morvel.cartella("abc");
    cartella.cartella("seg").file("a.kz", byte("x"));
    const l = new LuogoCartellaBrowser("browser", cartella, "B", { genitore: morvel, nome: "abc" });
    await l.distruggi!();
    expect(morvel.figli.size).toBe(0);
    await l.distruggi!();
    expect(new LuogoCartellaBrowser("cartella", cartella, "B").distruggi).toBeUndefined();
  });
});

describe("stessaVoceDi", () => {
  it("finds a picked handle among the registered references, by entry", async () => {
    const radice = new CartellaFinta("r");
    const f = radice.file("P.morvel");
    const c = radice.cartella("B");
    expect(await stessaVoceDi(f, ["/percorso", null, c, f])).toBe(true);
    expect(await stessaVoceDi(f, [c, radice.file("Q.morvel")])).toBe(false);
  });
});

function ambiente(radice: CartellaFinta | null): AmbienteBrowser {
  return {
    radice: async () => radice,
    apriSalva: () => archivio,
    serrature: null,
  };
}
let archivio = new ArchivioApriSalva({ indexedDB: null, serrature: null });

describe("Fabbrica, browser kinds", () => {
  it("opens private-storage folders and files, and refuses those that are gone", async () => {
    const radice = new CartellaFinta("");
    radice.cartella("morvel").cartella("abc");
    radice.file("Personale.morvel", scriviContenitore([]));
    const f = new Fabbrica(null, ambiente(radice));
    const l = await f.apri({ tipo: "browser", rif: "abc", descrizione: "Archivio" });
    expect(l).toBeInstanceOf(LuogoCartellaBrowser);
    expect(l.descrizione()).toBe("Archivio");
    const r = await f.apriFile({ tipo: "browser", rif: "Personale.morvel", formato: "file" });
    expect(r.file).toBeInstanceOf(FileBrowser);
    const via = "Replica non più presente nell'archivio del browser.";
    await expect(f.apri({ tipo: "browser", rif: "altro" })).rejects.toThrow(via);
    await expect(f.apriFile({ tipo: "browser", rif: "Altro.morvel" })).rejects.toThrow(via);
    await expect(
      new Fabbrica(null, ambiente(null)).apri({ tipo: "browser", rif: "abc" }),
    ).rejects.toThrow(via);
  });

  it("asks for a picked handle's permission only inside a gesture", async () => {
    const radice = new CartellaFinta("");
    const c = radice.cartella("B");
    const h = radice.file("P.morvel");
    c.permesso = h.permesso = "prompt";
    const f = new Fabbrica(null, ambiente(radice));
    await expect(f.apri({ tipo: "cartella", rif: c })).rejects.toThrow(
      "Permesso sulla cartella non concesso: premi «Apri» per concederlo.",
    );
    await expect(f.apriFile({ tipo: "cartella", rif: h })).rejects.toThrow(
      "Permesso sul file non concesso: premi «Apri» per concederlo.",
    );
    h.concedeSeChiesto = false;
    f.puoChiedere = true;
    await expect(f.apriFile({ tipo: "cartella", rif: h })).rejects.toThrow("Permesso sul file");
    expect(await f.apri({ tipo: "cartella", rif: c })).toBeInstanceOf(LuogoCartellaBrowser);
    await expect(f.apri({ tipo: "cartella", rif: "C:/x" })).rejects.toThrow(
      "Riferimento alla cartella perso: aggiungila di nuovo.",
    );
  });

  it("opens an open-and-save file while its stored copy exists", async () => {
    archivio = new ArchivioApriSalva({ indexedDB: null, serrature: null });
    const f = new Fabbrica(null, ambiente(null));
    const rif = await archivio.registra("P.morvel", scriviContenitore([]));
    const r = await f.apriFile({ tipo: "cartella", rif, formato: "file", descrizione: "P" });
    expect(r.descrizione()).toBe("P");
    await expect(
      f.apriFile({ tipo: "cartella", rif: rifApriSalva("000000000000000000", "P.morvel") }),
    ).rejects.toThrow(testoApriSalvaPerso);
  });
});
