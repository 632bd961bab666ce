import { BlobReader, ZipReader } from "@zip.js/zip.js";
import { beforeAll, describe, expect, it } from "vitest";
import { bombaGzip, cartellaDi, deflateDiSpazi, zipDi, type Deflate } from "../../prove/bombe.mjs";
import { ErrorePasswordZipMancante } from "./errori";
import { leggiXlsx } from "./foglio-xlsx";
import {
  impacchetta,
  LIMITE_TESTO,
  MESSAGGIO_GZIP_ROVINATO,
  MESSAGGIO_PASSWORD_ZIP,
  MESSAGGIO_TROPPE_VOCI,
  MESSAGGIO_TROPPO_GRANDE,
  MESSAGGIO_ZIP_ROVINATO,
  spacchetta,
} from "./pacchetti";

const TESTO = '[\n  {\n    "id": 7,\n    "descrizione": "Banca è «sicura»"\n  }\n]\n';
const PASSWORD = "una password lunga";

describe("packing and unpacking round trips", () => {
  it.each([
    ["chiaro", "b_2026.json", "b_2026.json", "application/json"],
    ["chiaro", "b_2026.xml", "b_2026.xml", "application/xml"],
    ["gzip", "b_2026.json", "b_2026.json.gz", "application/gzip"],
    ["zip", "b_2026.xml", "b_2026.zip", "application/zip"],
  ] as const)("%s %s → %s", async (modo, nome, atteso, tipo) => {
    const p = await impacchetta(TESTO, nome, modo, PASSWORD);
    expect(p.nome).toBe(atteso);
    expect(p.tipo).toBe(tipo);
    const letto = await spacchetta(p.dati, modo === "zip" ? PASSWORD : undefined);
    expect(letto.testo).toBe(TESTO);
    if (modo === "zip") expect(letto.nome).toBe(nome);
  });

  it("writes one AES-256 Deflate entry (method 99 with its extra field)", async () => {
    const p = await impacchetta(TESTO, "x.json", "zip", PASSWORD);
    const lettore = new ZipReader(new BlobReader(new Blob([p.dati as Uint8Array<ArrayBuffer>])));
    const voci = await lettore.getEntries();
    expect(voci).toHaveLength(1);
    expect(voci[0]!.encrypted).toBe(true);
    expect(voci[0]!.zipCrypto).toBeFalsy();
    await lettore.close();
    // The local header names method 99 and carries the 0x9901 AES field: strength 3, Deflate.
    const dv = new DataView(p.dati.buffer, p.dati.byteOffset);
    expect(dv.getUint16(8, true)).toBe(99);
    const nomeLen = dv.getUint16(26, true);
    const extra = p.dati.subarray(30 + nomeLen, 30 + nomeLen + dv.getUint16(28, true));
    const i = extra.findIndex((b, k) => b === 0x01 && extra[k + 1] === 0x99);
    expect(i).toBeGreaterThanOrEqual(0);
    expect(extra[i + 8]).toBe(3);
    expect(extra[i + 9]! | (extra[i + 10]! << 8)).toBe(8);
  });

  it.each([["corta"], ["123456789"], [""]])("refuses the ZIP password %j", async (pw) => {
    await expect(impacchetta(TESTO, "x.json", "zip", pw)).rejects.toThrow(
      "La password dello ZIP deve avere almeno 10 caratteri.",
    );
  });

  it.each([["gzip"], ["zip"]] as const)(
    "keeps characters split between inflated chunks whole (%s)",
    async (modo) => {
      const lungo = "è☺𝄞 ".repeat(300_000);
      const p = await impacchetta(lungo, "a.json", modo, PASSWORD);
      expect((await spacchetta(p.dati, PASSWORD)).testo).toBe(lungo);
    },
  );

  it("reads invalid UTF-8 with replacement characters", async () => {
    const { testo } = await spacchetta(new Uint8Array([0x7b, 0xff, 0x7d]));
    expect(testo).toBe("{\uFFFD}");
  });
});

describe("hostile and damaged files", () => {
  let gzip: Uint8Array;
  let deflate: Deflate;
  beforeAll(async () => {
    [gzip, deflate] = await Promise.all([bombaGzip(1024), deflateDiSpazi(1024)]);
  }, 60_000);
  const voce = (dichiarata: number) =>
    zipDi([{ nome: "a.json", dati: deflate.dati, metodo: 8, dichiarata }]);

  // Each inflates to 1 GiB of spaces. A size that claims less stops at the
  // claim; any other stops at the cap, as the bytes come out.
  it.each([
    ["a gzip", () => spacchetta(gzip), MESSAGGIO_TROPPO_GRANDE],
    [
      "a ZIP entry that declares 4 GiB",
      () => spacchetta(voce(0xfffffffe)),
      MESSAGGIO_TROPPO_GRANDE,
    ],
    ["a ZIP entry that declares 10 bytes", () => spacchetta(voce(10)), MESSAGGIO_ZIP_ROVINATO],
    [
      "an XLSX sheet that declares 1 GiB",
      () => leggiXlsx(cartellaDi(deflate)),
      MESSAGGIO_TROPPO_GRANDE,
    ],
    [
      "an XLSX sheet that declares 10 bytes",
      () => leggiXlsx(cartellaDi(deflate, 10)),
      MESSAGGIO_ZIP_ROVINATO,
    ],
  ])("refuses a bomb: %s", async (_, leggi, atteso) => {
    await expect(leggi()).rejects.toThrow(atteso);
  });

  it("reads a text exactly at the cap and refuses one byte more", async () => {
    const giusto = await bombaGzip(LIMITE_TESTO / (1 << 20));
    await expect(spacchetta(giusto)).resolves.toMatchObject({});
    const oltre = await bombaGzip(LIMITE_TESTO / (1 << 20) + 1);
    await expect(spacchetta(oltre)).rejects.toThrow(MESSAGGIO_TROPPO_GRANDE);
  }, 30_000);

  it("refuses an archive of 100,000 entries before reading any", async () => {
    const voci = Array.from({ length: 100_000 }, (_, i) => ({
      nome: `f${i}.json`,
      dati: new Uint8Array(0),
      metodo: 0 as const,
      dichiarata: 0,
    }));
    await expect(spacchetta(zipDi(voci))).rejects.toThrow(MESSAGGIO_TROPPE_VOCI);
  });

  it("reads an archive of 1,000 entries", async () => {
    const voci = Array.from({ length: 1000 }, (_, i) => ({
      nome: `f${i}.txt`,
      dati: new Uint8Array(0),
      metodo: 0 as const,
      dichiarata: 0,
    }));
    voci[999] = {
      nome: "dati.TAB",
      dati: new TextEncoder().encode("{}"),
      metodo: 0,
      dichiarata: 2,
    };
    await expect(spacchetta(zipDi(voci))).resolves.toEqual({ testo: "{}", nome: "dati.TAB" });
  });

  it.each([
    ["a wrong password", "sbagliata!!", MESSAGGIO_PASSWORD_ZIP],
    ["no password", undefined, "ErrorePasswordZipMancante"],
  ])("an encrypted ZIP read with %s", async (_, pw, atteso) => {
    const p = await impacchetta(TESTO, "x.json", "zip", PASSWORD);
    const e = await spacchetta(p.dati, pw).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(Error);
    if (atteso === "ErrorePasswordZipMancante") expect(e).toBeInstanceOf(ErrorePasswordZipMancante);
    else expect((e as Error).message).toBe(atteso);
  });

  it("a truncated gzip", async () => {
    const p = await impacchetta(TESTO, "x.json", "gzip");
    await expect(spacchetta(p.dati.subarray(0, p.dati.length - 12))).rejects.toThrow(
      MESSAGGIO_GZIP_ROVINATO,
    );
  });

  it("a ZIP without a JSON or XML entry", async () => {
    const zip = zipDi([
      { nome: "leggimi.txt", dati: new Uint8Array([0x61]), metodo: 0, dichiarata: 1 },
    ]);
    await expect(spacchetta(zip)).rejects.toThrow("Nell'archivio non c'è un file JSON o XML.");
  });
});
