// The browser's file-system access, as the browser places use it.
//
// Only the members that morvel calls are declared, so a picked handle, a
// handle of the private file system and the small fakes of the tests all
// fit. Everything here answers "missing" for the two errors that mean the
// entry is not there, and turns every other failure into an `ErroreLuogo`
// with a prefix that says what was being done.

import { ErroreLuogo, massimoLetturaFile, testoFileTroppoGrande } from "../base";

export interface ScrittoreFile {
  write(dati: Uint8Array | { type: "write"; position: number; data: Uint8Array }): Promise<void>;
  truncate(lunghezza: number): Promise<void>;
  close(): Promise<void>;
  abort(motivo?: unknown): Promise<void>;
}

export interface ManigliaBase {
  readonly kind: "file" | "directory";
  readonly name: string;
  isSameEntry?(altra: ManigliaBase): Promise<boolean>;
  queryPermission?(opzioni: { mode: "read" | "readwrite" }): Promise<PermissionState>;
  requestPermission?(opzioni: { mode: "read" | "readwrite" }): Promise<PermissionState>;
  /** Removes the entry itself (Chromium only). */
  remove?(opzioni?: { recursive?: boolean }): Promise<void>;
}

export interface ManigliaFile extends ManigliaBase {
  readonly kind: "file";
  getFile(): Promise<{ readonly size: number; arrayBuffer(): Promise<ArrayBuffer> }>;
  createWritable(opzioni?: { keepExistingData?: boolean }): Promise<ScrittoreFile>;
}

export interface ManigliaCartella extends ManigliaBase {
  readonly kind: "directory";
  getDirectoryHandle(nome: string, opzioni?: { create?: boolean }): Promise<ManigliaCartella>;
  getFileHandle(nome: string, opzioni?: { create?: boolean }): Promise<ManigliaFile>;
  removeEntry(nome: string, opzioni?: { recursive?: boolean }): Promise<void>;
  values(): AsyncIterable<ManigliaFile | ManigliaCartella>;
}

/** True for the two errors that mean "the entry is not there". */
export function eMancante(e: unknown): boolean {
  const nome = (e as { name?: unknown } | null)?.name;
  return nome === "NotFoundError" || nome === "TypeMismatchError";
}

function messaggioDi(e: unknown): string {
  if (e instanceof Error) return e.message || e.name;
  const m = (e as { message?: unknown } | null)?.message;
  return typeof m === "string" ? m : String(e);
}

/** An `ErroreLuogo` whose text is the prefix followed by the browser's message. */
/**
 * A file's bytes, refused by its size before a byte is read (with the
 * host's words for it, which the caller prefixes as any read failure).
 */
export async function byteDelFile(file: {
  readonly size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}): Promise<Uint8Array> {
  if (file.size > massimoLetturaFile) throw new Error(testoFileTroppoGrande);
  return new Uint8Array(await file.arrayBuffer());
}

export function erroreConPrefisso(prefisso: string, e: unknown): ErroreLuogo {
  return new ErroreLuogo(prefisso + messaggioDi(e), e);
}

export function eManigliaCartella(x: unknown): x is ManigliaCartella {
  const m = x as Partial<ManigliaCartella> | null;
  return (
    typeof m === "object" &&
    m !== null &&
    m.kind === "directory" &&
    typeof m.getDirectoryHandle === "function"
  );
}

export function eManigliaFile(x: unknown): x is ManigliaFile {
  const m = x as Partial<ManigliaFile> | null;
  return (
    typeof m === "object" && m !== null && m.kind === "file" && typeof m.getFile === "function"
  );
}

/**
 * True when the handle needs no permission, or holds read-write permission,
 * or (when the caller may ask, inside a user gesture) the user grants it now.
 */
export async function verificaPermesso(
  maniglia: ManigliaBase,
  puoChiedere: boolean,
): Promise<boolean> {
  if (typeof maniglia.queryPermission !== "function") return true;
  if ((await maniglia.queryPermission({ mode: "readwrite" })) === "granted") return true;
  if (!puoChiedere || typeof maniglia.requestPermission !== "function") return false;
  return (await maniglia.requestPermission({ mode: "readwrite" })) === "granted";
}

/** The names of the plain files directly inside a folder. */
export async function nomiDiFile(cartella: ManigliaCartella): Promise<string[]> {
  const nomi: string[] = [];
  for await (const voce of cartella.values()) if (voce.kind === "file") nomi.push(voce.name);
  return nomi;
}

/**
 * Whether a picked handle is already one of the given references (a replica
 * registered here): the same entry seen through another handle counts.
 * Handles that cannot be compared, and comparisons that fail, count as
 * different.
 */
export async function stessaVoceDi(
  maniglia: ManigliaBase,
  riferimenti: readonly unknown[],
): Promise<boolean> {
  if (typeof maniglia.isSameEntry !== "function") return false;
  for (const r of riferimenti) {
    if (typeof r !== "object" || r === null) continue;
    if ((r as Partial<ManigliaBase>).kind !== maniglia.kind) continue;
    try {
      if (await maniglia.isSameEntry(r as ManigliaBase)) return true;
    } catch {
      // A handle whose entry is gone is no match.
    }
  }
  return false;
}
