// Packing an export and unpacking an import file: plain UTF-8, gzip through
// the platform's compression streams, and a ZIP of one entry encrypted with
// WinZip AES-256. Reading is bounded: whatever a header declares, no text
// is inflated past `LIMITE_TESTO`, and an archive of too many entries is
// refused before any of them is read, so a small hostile file cannot fill
// the page's memory. The inflater is fed a few KiB at a time: a platform
// inflater hands over everything one input chunk inflates to at once, and
// one chunk of a whole file inflated 2 MB into 2 GiB before the cap could
// look at it. So the most a bomb costs is the cap (the text it decoded so
// far) and what a few small chunks inflate to.

import {
  type CreateReadableOptions,
  ERR_ENCRYPTED,
  ERR_INVALID_PASSWORD,
  Uint8ArrayReader,
  Uint8ArrayWriter,
  ZipReader,
  ZipWriter,
  type Entry,
  type FileEntry,
} from "@zip.js/zip.js";
import { ErrorePasswordZipMancante, ErroreScambio } from "./errori";

/** The most an import text may weigh once unpacked. */
export const LIMITE_TESTO = 64 * 1024 * 1024;
/** The most entries an archive may list. */
export const LIMITE_VOCI_ZIP = 1000;
/**
 * The compressed bytes handed to an inflater at a time. Deflate inflates a
 * byte to 1,032 at most, so one chunk makes at most about 4 MiB.
 */
export const PEZZO_COMPRESSO = 4 * 1024;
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

/** The bytes a reading may still inflate, shared by every part it unpacks. */
export class Tetto {
  private usati = 0;

  /** Counts `n` more bytes; past the cap, the refusal. */
  conta(n: number): void {
    this.usati += n;
    if (this.usati > LIMITE_TESTO) throw new ErroreScambio(MESSAGGIO_TROPPO_GRANDE);
  }
}

/**
 * A sink that decodes the bytes it is given into text as they come, and
 * fails once they pass the cap, so an inflater feeding it stops there,
 * whatever it was told. No piece is kept once decoded.
 */
export class Raccolta {
  private readonly parti: string[] = [];
  // Invalid sequences become U+FFFD: a damaged line stays one unreadable row.
  private readonly decodificatore = new TextDecoder("utf-8");
  readonly flusso = new WritableStream<Uint8Array>({
    write: (pezzo) => {
      this.tetto.conta(pezzo.length);
      this.parti.push(this.decodificatore.decode(pezzo, { stream: true }));
    },
  });

  constructor(private readonly tetto = new Tetto()) {}

  /** The text decoded, once the stream has ended. */
  testo(): string {
    this.parti.push(this.decodificatore.decode());
    const t = this.parti.join("");
    this.parti.length = 0;
    return t;
  }
}

/** `dati` as a stream of small chunks, each handed over only when asked for. */
export function aPezzi(dati: Uint8Array): ReadableStream<Uint8Array<ArrayBuffer>> {
  const tutti = dati as Uint8Array<ArrayBuffer>;
  let i = 0;
  return new ReadableStream<Uint8Array<ArrayBuffer>>(
    {
      pull(c) {
        if (i >= tutti.length) c.close();
        else c.enqueue(tutti.subarray(i, (i += PEZZO_COMPRESSO)));
      },
    },
    { highWaterMark: 0 },
  );
}

/**
 * A ZIP read from memory in small chunks, whatever the archive's own
 * chunk size: what it hands on (decrypted bytes, or what its inflater
 * makes of them) grows by little at a time.
 */
export class LettoreZip extends Uint8ArrayReader {
  override createReadable(opzioni?: CreateReadableOptions): ReadableStream<Uint8Array> {
    return super.createReadable({ ...opzioni, chunkSize: PEZZO_COMPRESSO });
  }
}

/** Fails a stream once it gives more, or at its end other, than the `dichiarati` bytes. */
function comeDichiarato(dichiarati: number): TransformStream<Uint8Array, Uint8Array> {
  let visti = 0;
  return new TransformStream({
    transform(pezzo, c) {
      visti += pezzo.length;
      if (visti > dichiarati) throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
      c.enqueue(pezzo);
    },
    flush() {
      if (visti !== dichiarati) throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
    },
  });
}

/**
 * Inflates a ZIP entry into `raccolta` as the bytes come. The archive only
 * decrypts (with `password`) and hands over the stored bytes; a Deflate
 * stream is then inflated here a few KiB at a time, like a gzip, and an
 * entry that gives more than it declares stops there. Other methods
 * (Deflate64) go through the archive's own inflater.
 */
export async function inflaVoce(
  voce: FileEntry,
  raccolta: Raccolta,
  password?: string,
): Promise<void> {
  const opzioni = { password, useWebWorkers: false };
  const metodo = voce.compressionMethod;
  if (metodo !== 0 && metodo !== 8) {
    await voce.getData(raccolta.flusso, opzioni);
    return;
  }
  const pezzi: Uint8Array[] = [];
  await voce.getData(new WritableStream<Uint8Array>({ write: (p) => void pezzi.push(p) }), {
    ...opzioni,
    passThrough: "compressed",
  });
  const compressi = new Uint8Array(await new Blob(pezzi as BlobPart[]).arrayBuffer());
  pezzi.length = 0;
  const flusso =
    metodo === 8
      ? aPezzi(compressi).pipeThrough(new DecompressionStream("deflate-raw"))
      : aPezzi(compressi);
  await flusso.pipeThrough(comeDichiarato(voce.uncompressedSize)).pipeTo(raccolta.flusso);
}

function decodifica(byte: Uint8Array): string {
  return new TextDecoder("utf-8").decode(byte);
}

async function spacchettaGzip(byte: Uint8Array): Promise<string> {
  const raccolta = new Raccolta();
  try {
    await aPezzi(byte).pipeThrough(new DecompressionStream("gzip")).pipeTo(raccolta.flusso);
  } catch (e) {
    if (e instanceof ErroreScambio) throw e;
    throw new ErroreScambio(MESSAGGIO_GZIP_ROVINATO);
  }
  return raccolta.testo();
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
  const lettore = new ZipReader(new LettoreZip(byte), { useWebWorkers: false });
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
    const raccolta = new Raccolta();
    try {
      await inflaVoce(voce, raccolta, password);
    } catch (e) {
      if (e instanceof ErroreScambio) throw e;
      const testo = e instanceof Error ? e.message : "";
      if (testo === ERR_ENCRYPTED && !password) throw new ErrorePasswordZipMancante();
      if (testo === ERR_INVALID_PASSWORD || voce.encrypted) {
        throw new ErroreScambio(MESSAGGIO_PASSWORD_ZIP);
      }
      throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
    }
    return { testo: raccolta.testo(), nome: voce.filename };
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
