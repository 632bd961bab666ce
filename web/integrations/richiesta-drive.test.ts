import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ErroreLuogo } from "../engine/base";
import { CORPO_QUOTA } from "../prove/google-finto.mjs";
import {
  corpoMultipart,
  elencaCartellaDrive,
  cercaFileDrive,
  creaCartellaDrive,
  creaFileDrive,
  elencaFileDrive,
  idDaLinkDrive,
  linkDrive,
  valoreQuery,
} from "./api-drive";
import { mondoDrive, type MondoDrive } from "../prove/drive-di-prova";
import { testiDrive } from "./richiesta-drive";

let mondo: MondoDrive;
beforeAll(async () => {
  mondo = await mondoDrive();
});
afterAll(() => mondo.ferma());

async function testoDi(p: Promise<unknown>): Promise<string> {
  try {
    await p;
    return "nessun errore";
  } catch (e) {
    expect(e).toBeInstanceOf(ErroreLuogo);
    return (e as Error).message;
  }
}

describe("richiestaDrive", () => {
  it.each([
    { nome: "401", guasto: { stato: 401 }, testo: testiDrive.scaduto },
    { nome: "403 with a quota body", guasto: { stato: 403, quota: true }, testo: testiDrive.quota },
    {
      nome: "403 quotaExceeded in any case",
      guasto: { stato: 403, corpo: '{"error":{"errors":[{"reason":"QUOTAEXCEEDED"}]}}' },
      testo: testiDrive.quota,
    },
    { nome: "403 of another kind", guasto: { stato: 403, corpo: "{}" }, testo: testiDrive.negato },
    { nome: "404", guasto: { stato: 404, corpo: "{}" }, testo: testiDrive.nonTrovata },
    { nome: "500", guasto: { stato: 500 }, testo: "Google Drive ha risposto 500: riprova (rete)." },
    { nome: "429", guasto: { stato: 429 }, testo: "Google Drive ha risposto 429: riprova (rete)." },
  ])("$nome → $testo", async ({ guasto, testo }) => {
    const cliente = mondo.cliente();
    mondo.google.guasto({ percorso: "/drive/v3/files", volte: 1, ...guasto });
    expect(await testoDi(elencaFileDrive(cliente, false))).toBe(testo);
  });

  it("a network failure says to check the network", async () => {
    const cliente = mondo.cliente();
    await cliente.permessi.tokenDrive(false);
    await mondo.google.sospendi();
    try {
      expect(await testoDi(elencaFileDrive(cliente, false))).toBe(testiDrive.rete);
    } finally {
      await mondo.google.riprendi();
    }
  });

  it("after a 401 the next request gets a new token instead of the rejected one", async () => {
    const cliente = mondo.cliente();
    const primo = await cliente.permessi.tokenDrive(false);
    mondo.google.guasto({ percorso: "/drive/v3/files", stato: 401, volte: 1 });
    await testoDi(elencaFileDrive(cliente, false));
    expect([...cliente.permessi.cache.values()].some((t) => t.v === primo)).toBe(false);
    await elencaFileDrive(cliente, false);
    expect(cliente.permessi.cache.get("")?.v).not.toBe(primo);
  });

  it("the quota body of the fake is Drive's", () => {
    expect(CORPO_QUOTA).toContain("storageQuotaExceeded");
  });
});

describe("the Drive helpers", () => {
  it("folders, names with quotes and backslashes, and paging", async () => {
    const cliente = mondo.cliente();
    const cartella = await creaCartellaDrive(cliente, "Bunch", null, false);
    const strani = ["l'amico", "a\\b", "a\\'b", "normale"];
    for (const n of strani) mondo.google.crea({ name: n, parents: [cartella] });
    const dentro = await creaCartellaDrive(cliente, "seg", cartella, false);
    const figli = await elencaCartellaDrive(cliente, cartella, false);
    expect(figli.map((v) => v.name).sort()).toEqual([...strani, "seg"].sort());
    expect(figli.find((v) => v.name === "seg")?.id).toBe(dentro);
    for (const n of strani) {
      expect(await cercaFileDrive(cliente, n), n).toHaveLength(1);
    }
    // The folder's own children by name, quotes and backslashes escaped.
    for (const n of strani) {
      expect(await elencaCartellaDrive(cliente, cartella, false, n), n).toHaveLength(1);
    }
    expect(await elencaCartellaDrive(cliente, cartella, false, "seg")).toHaveLength(1);
    const tutti = await elencaFileDrive(cliente, false);
    expect(tutti.map((f) => f.name)).toEqual(expect.arrayContaining(strani));
    expect(tutti.every((f) => typeof f.id === "string")).toBe(true);
  });

  it("lists more than a page of a folder", async () => {
    const cliente = mondo.cliente();
    const cartella = await creaCartellaDrive(cliente, "molti", null, false);
    // 1003 files: two pages of the folder listing.
    for (let i = 0; i < 1003; i++) mondo.google.crea({ name: `f${i}`, parents: [cartella] });
    expect(await elencaCartellaDrive(cliente, cartella, false)).toHaveLength(1003);
  });

  it("a new replica file holds only the signature", async () => {
    const cliente = mondo.cliente();
    const id = await creaFileDrive(cliente, "Casa.morvel", { morvelLapide: null }, false);
    const f = mondo.google.file(id)!;
    expect(Buffer.from(f.contenuto, "base64").toString()).toBe("MORVEL-F1\n");
    expect(f.mimeType).toBe("application/octet-stream");
    expect(f.revisioni).toHaveLength(1);
  });

  it.each([
    [
      "a folder link",
      "https://drive.google.com/drive/folders/1AbCdEfGhIjKlMnOpQrStUvWxYz012345?usp=sharing",
    ],
    [
      "a file link",
      "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrStUvWxYz012345/view?usp=drive_link",
    ],
    ["an id= link", "https://drive.google.com/open?id=1AbCdEfGhIjKlMnOpQrStUvWxYz012345"],
    [
      "an &id= link",
      "https://drive.google.com/uc?export=download&id=1AbCdEfGhIjKlMnOpQrStUvWxYz012345",
    ],
    ["a bare id with spaces", "  1AbCdEfGhIjKlMnOpQrStUvWxYz012345 "],
  ])("idDaLinkDrive: %s", (_nome, testo) => {
    expect(idDaLinkDrive(testo)).toBe("1AbCdEfGhIjKlMnOpQrStUvWxYz012345");
  });

  it.each([
    ["nine characters", "123456789"],
    ["text with spaces", "non è un id di Drive"],
    ["a link elsewhere", "https://example.com/"],
    ["an id with a dot", "1AbCdEfGhIj.KlMn"],
    ["empty", ""],
  ])("idDaLinkDrive refuses %s", (_nome, testo) => {
    expect(idDaLinkDrive(testo)).toBeNull();
  });

  it("links and query values", () => {
    const c = { web: "https://drive.google.com" };
    expect(linkDrive(c, "abc", "file")).toBe("https://drive.google.com/file/d/abc/view");
    expect(linkDrive(c, "abc", "cartella")).toBe("https://drive.google.com/drive/folders/abc");
    expect(valoreQuery("a\\'b")).toBe("a\\\\\\'b");
  });

  it("builds multipart bodies from bytes, whatever the bytes", () => {
    const contenuto = Uint8Array.from({ length: 256 }, (_, i) => i);
    const corpo = corpoMultipart("morvel-x", { name: "è.morvel" }, contenuto);
    const testa = Buffer.from(
      '--morvel-x\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{"name":"è.morvel"}\r\n' +
        "--morvel-x\r\nContent-Type: application/octet-stream\r\n\r\n",
    );
    const coda = Buffer.from("\r\n--morvel-x--");
    expect(Buffer.from(corpo)).toEqual(Buffer.concat([testa, Buffer.from(contenuto), coda]));
  });
});
