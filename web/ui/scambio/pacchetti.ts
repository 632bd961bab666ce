// Packing an export and unpacking an import file: plain UTF-8, gzip through
// the platform's compression streams, and a ZIP of one entry encrypted with
// WinZip AES-256. Reading is bounded: whatever a header declares, no text
// is inflated past `LIMITE_TESTO`, and an archive of too many entries is
// refused before any of them is read, so a small hostile file cannot fill
// the page's memory.

import {
  ERR_ENCRYPTED,
  ERR_INVALID_PASSWORD,
  Uint8ArrayReader,
  Uint8ArrayWriter,
  ZipReader,
  ZipWriter,
  type Entry,
} from "@zip.js/zip.js";
import { ErrorePasswordZipMancante, ErroreScambio } from "./errori";

/** The most an import text may weigh once unpacked. */
export const LIMITE_TESTO = 64 * 1024 * 1024;
/** The most entries an archive may list. */
export const LIMITE_VOCI_ZIP = 1000;
/** The shortest password a ZIP export takes. */
export const MINIMO_PASSWORD_ZIP = 10;

export const MESSAGGIO_TROPPO_GRANDE =
  "Il file è troppo grande una volta decompresso (oltre 64 MiB): non lo leggo.";
export const MESSAGGIO_TROPPE_VOCI = "L'archivio contiene troppi file (oltre 1000): non lo leggo.";
export const MESSAGGIO_PASSWORD_ZIP = "Password dello ZIP sbagliata, o archivio rovinato.";
export const MESSAGGIO_GZIP_ROVINATO = "Il file gzip è rovinato o incompleto.";
export const MESSAGGIO_ZIP_ROVINATO = "L'archivio ZIP è rovinato o non si legge.";

export type ModoPacchetto = "chiaro" | "gzip" | "zip";

export interface Pacchetto {
  dati: Uint8Array;
  nome: string;
  tipo: string;
}

export interface Spacchettato {
  testo: string;
  nome?: string;
}

async function tutto(flusso: ReadableStream<Uint8Array>): Promise<Uint8Array> {
  return new Uint8Array(await new Response(flusso).arrayBuffer());
}

function flussoDi(dati: Uint8Array): ReadableStream<Uint8Array<ArrayBuffer>> {
  return new Blob([dati as Uint8Array<ArrayBuffer>]).stream();
}

/** Packs an export text under its file name in the chosen way. */
export async function impacchetta(
  testo: string,
  nome: string,
  modo: ModoPacchetto,
  password?: string,
): Promise<Pacchetto> {
  const byte = new TextEncoder().encode(testo);
  if (modo === "chiaro") {
    const tipo = nome.toLowerCase().endsWith(".xml") ? "application/xml" : "application/json";
    return { dati: byte, nome, tipo };
  }
  if (modo === "gzip") {
    const dati = await tutto(flussoDi(byte).pipeThrough(new CompressionStream("gzip")));
    return { dati, nome: nome + ".gz", tipo: "application/gzip" };
  }
  if (!password || [...password].length < MINIMO_PASSWORD_ZIP) {
    throw new ErroreScambio("La password dello ZIP deve avere almeno 10 caratteri.");
  }
  const scrittore = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
  await scrittore.add(nome, new Uint8ArrayReader(byte), {
    password,
    encryptionStrength: 3,
    zipCrypto: false,
    level: 9,
    lastModDate: new Date(),
  });
  const dati = await scrittore.close();
  return { dati, nome: nome.replace(/\.(json|xml)$/i, "") + ".zip", tipo: "application/zip" };
}

/**
 * A sink that keeps the bytes it is given and fails once they pass the
 * limit, so an inflater feeding it stops there, whatever it was told.
 */
class Contatore {
  readonly pezzi: Uint8Array[] = [];
  totale = 0;
  readonly flusso = new WritableStream<Uint8Array>({
    write: (pezzo) => {
      this.totale += pezzo.length;
      if (this.totale > LIMITE_TESTO) throw new ErroreScambio(MESSAGGIO_TROPPO_GRANDE);
      this.pezzi.push(pezzo);
    },
  });

  byte(): Uint8Array {
    const tutti = new Uint8Array(this.totale);
    let i = 0;
    for (const p of this.pezzi) {
      tutti.set(p, i);
      i += p.length;
    }
    this.pezzi.length = 0;
    return tutti;
  }
}

function decodifica(byte: Uint8Array): string {
  // Invalid sequences become U+FFFD: a damaged line stays one unreadable row.
  return new TextDecoder("utf-8").decode(byte);
}

async function spacchettaGzip(byte: Uint8Array): Promise<string> {
  const conta = new Contatore();
  try {
    await flussoDi(byte).pipeThrough(new DecompressionStream("gzip")).pipeTo(conta.flusso);
  } catch (e) {
    if (e instanceof ErroreScambio) throw e;
    throw new ErroreScambio(MESSAGGIO_GZIP_ROVINATO);
  }
  return decodifica(conta.byte());
}

const NOME_TESTO = /\.(json|xml|tab)$/i;

async function vociLimitate(lettore: ZipReader<unknown>): Promise<Entry[]> {
  const voci: Entry[] = [];
  for await (const voce of lettore.getEntriesGenerator()) {
    voci.push(voce);
    if (voci.length > LIMITE_VOCI_ZIP) throw new ErroreScambio(MESSAGGIO_TROPPE_VOCI);
  }
  return voci;
}

async function spacchettaZip(byte: Uint8Array, password?: string): Promise<Spacchettato> {
  const lettore = new ZipReader(new Uint8ArrayReader(byte), { useWebWorkers: false });
  try {
    let voci: Entry[];
    try {
      voci = await vociLimitate(lettore);
    } catch (e) {
      if (e instanceof ErroreScambio) throw e;
      throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
    }
    const voce = voci.find((v) => !v.directory && NOME_TESTO.test(v.filename));
    if (!voce || voce.directory)
      throw new ErroreScambio("Nell'archivio non c'è un file JSON o XML.");
    if (voce.encrypted && !password) throw new ErrorePasswordZipMancante();
    const conta = new Contatore();
    try {
      await voce.getData(conta.flusso, { password, useWebWorkers: false });
    } catch (e) {
      if (e instanceof ErroreScambio) throw e;
      const testo = e instanceof Error ? e.message : "";
      if (testo === ERR_ENCRYPTED && !password) throw new ErrorePasswordZipMancante();
      if (testo === ERR_INVALID_PASSWORD || voce.encrypted) {
        throw new ErroreScambio(MESSAGGIO_PASSWORD_ZIP);
      }
      throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
    }
    return { testo: decodifica(conta.byte()), nome: voce.filename };
  } finally {
    await lettore.close().catch(() => undefined);
  }
}

/** Whether bytes are a ZIP archive (or an XLSX workbook, which is one). */
export function eZip(byte: Uint8Array): boolean {
  return byte.length >= 2 && byte[0] === 0x50 && byte[1] === 0x4b;
}

/** Whether bytes are gzip-compressed. */
export function eGzip(byte: Uint8Array): boolean {
  return byte.length >= 2 && byte[0] === 0x1f && byte[1] === 0x8b;
}

/**
 * The text of an import file: gzip and ZIP unpacked (with the ZIP's password
 * when given), anything else read as UTF-8. An encrypted ZIP read without a
 * password throws `ErrorePasswordZipMancante`, for the caller to ask.
 */
export async function spacchetta(byte: Uint8Array, password?: string): Promise<Spacchettato> {
  if (eGzip(byte)) return { testo: await spacchettaGzip(byte) };
  if (eZip(byte)) return spacchettaZip(byte, password);
  if (byte.length > LIMITE_TESTO) throw new ErroreScambio(MESSAGGIO_TROPPO_GRANDE);
  return { testo: decodifica(byte) };
}
