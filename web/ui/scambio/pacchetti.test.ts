import { createGzip } from "node:zlib";
import { BlobReader, ZipReader } from "@zip.js/zip.js";
import { beforeAll, describe, expect, it } from "vitest";
import { ErrorePasswordZipMancante } from "./errori";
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

/** gzip of `mib` MiB of zeros, made by the native zlib so a bomb costs a second. */
async function gzipDiZeri(mib: number): Promise<Uint8Array> {
  const g = createGzip({ level: 9 });
  const pezzi: Buffer[] = [];
  g.on("data", (c: Buffer) => pezzi.push(c));
  const zeri = Buffer.alloc(1 << 20);
  for (let i = 0; i < mib; i++) {
    if (!g.write(zeri)) await new Promise((ok) => g.once("drain", ok));
  }
  g.end();
  await new Promise((ok) => g.on("end", ok));
  return new Uint8Array(Buffer.concat(pezzi));
}

function u16(v: number): number[] {
  return [v & 0xff, (v >> 8) & 0xff];
}
function u32(v: number): number[] {
  return [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
}

/**
 * A hand-built ZIP: each entry is stored as given (method 8 for a raw
 * Deflate stream, 0 for stored bytes) with whatever sizes it claims.
 */
function zipFatto(
  voci: ReadonlyArray<{ nome: string; dati: Uint8Array; metodo: 0 | 8; dichiarata: number }>,
): Uint8Array {
  const locali: number[][] = [];
  const centrale: number[] = [];
  let posizione = 0;
  const pezzi: Uint8Array[] = [];
  for (const v of voci) {
    const nome = [...new TextEncoder().encode(v.nome)];
    const comune = [
      ...u16(20),
      ...u16(0),
      ...u16(v.metodo),
      ...u16(0),
      ...u16(0x21),
      ...u32(0),
      ...u32(v.dati.length),
      ...u32(v.dichiarata),
      ...u16(nome.length),
      ...u16(0),
    ];
    const locale = [...u32(0x04034b50), ...comune, ...nome];
    locali.push(locale);
    centrale.push(
      ...u32(0x02014b50),
      ...u16(20),
      ...comune,
      ...u16(0),
      ...u16(0),
      ...u16(0),
      ...u32(0),
      ...u32(posizione),
      ...nome,
    );
    pezzi.push(new Uint8Array(locale), v.dati);
    posizione += locale.length + v.dati.length;
  }
  const n = Math.min(voci.length, 0xffff);
  const fine = [
    ...u32(0x06054b50),
    ...u16(0),
    ...u16(0),
    ...u16(n),
    ...u16(n),
    ...u32(centrale.length),
    ...u32(posizione),
    ...u16(0),
  ];
  pezzi.push(new Uint8Array(centrale), new Uint8Array(fine));
  const tot = pezzi.reduce((s, p) => s + p.length, 0);
  const out = new Uint8Array(tot);
  let i = 0;
  for (const p of pezzi) {
    out.set(p, i);
    i += p.length;
  }
  return out;
}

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

  it("reads invalid UTF-8 with replacement characters", async () => {
    const { testo } = await spacchetta(new Uint8Array([0x7b, 0xff, 0x7d]));
    expect(testo).toBe("{\uFFFD}");
  });
});

describe("hostile and damaged files", () => {
  let bomba: Uint8Array;
  beforeAll(async () => {
    bomba = await gzipDiZeri(1024);
  }, 60_000);

  it("stops a gzip that inflates to 1 GiB at the cap", async () => {
    await expect(spacchetta(bomba)).rejects.toThrow(MESSAGGIO_TROPPO_GRANDE);
  });

  it.each([
    // A size that claims less stops at the claim; one that claims 4 GiB stops at the cap.
    [10, MESSAGGIO_ZIP_ROVINATO],
    [0xfffffffe, MESSAGGIO_TROPPO_GRANDE],
  ])("stops a ZIP entry of 1 GiB that declares %d bytes", async (dichiarata, atteso) => {
    const deflate = bomba.subarray(10, bomba.length - 8);
    const zip = zipFatto([{ nome: "a.json", dati: deflate, metodo: 8, dichiarata }]);
    await expect(spacchetta(zip)).rejects.toThrow(atteso);
  });

  it("reads a text exactly at the cap and refuses one byte more", async () => {
    const giusto = await gzipDiZeri(LIMITE_TESTO / (1 << 20));
    await expect(spacchetta(giusto)).resolves.toMatchObject({});
    const oltre = await gzipDiZeri(LIMITE_TESTO / (1 << 20) + 1);
    await expect(spacchetta(oltre)).rejects.toThrow(MESSAGGIO_TROPPO_GRANDE);
  }, 30_000);

  it("refuses an archive of 100,000 entries before reading any", async () => {
    const voci = Array.from({ length: 100_000 }, (_, i) => ({
      nome: `f${i}.json`,
      dati: new Uint8Array(0),
      metodo: 0 as const,
      dichiarata: 0,
    }));
    await expect(spacchetta(zipFatto(voci))).rejects.toThrow(MESSAGGIO_TROPPE_VOCI);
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
    await expect(spacchetta(zipFatto(voci))).resolves.toEqual({ testo: "{}", nome: "dati.TAB" });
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
    const zip = zipFatto([
      { nome: "leggimi.txt", dati: new Uint8Array([0x61]), metodo: 0, dichiarata: 1 },
    ]);
    await expect(spacchetta(zip)).rejects.toThrow("Nell'archivio non c'è un file JSON o XML.");
  });
});
