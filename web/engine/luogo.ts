// The two storage interfaces of the engine and the path rule they share.
//
// A place (`Luogo`) looks like a folder of files with at most one level of
// sub-folders; a replica file (`FileDiReplica`) is one file of bytes that can
// be read whole, appended to under a length check, rewritten and locked.
// Every concrete kind (memory, native disk, browser, Drive, single-file
// container) implements one of them, and the engine above never asks which.

import { ErroreLuogo } from "./errori";

/** One named block: a file of a place, or a block of a container. */
export interface Blocco {
  nome: string;
  dati: Uint8Array;
}

export type TipoLuogo = "memoria" | "disco" | "cartella" | "browser" | "drive";

export interface Luogo {
  readonly tipo: TipoLuogo;
  /** What the user is shown for the place: a folder path, a file name, a label. */
  descrizione(): string;
  /** Names of the plain files directly inside `sotto`; a missing folder gives []. */
  elenca(sotto: string): Promise<string[]>;
  /** The whole file at `percorso`, or null when it does not exist. */
  leggi(percorso: string): Promise<Uint8Array | null>;
  /** Creates the file unless the name is taken; never overwrites. True when it wrote. */
  scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean>;
  /** Writes the blocks whose names are not there yet, in one write where it can. */
  scriviMolti?(blocchi: readonly Blocco[]): Promise<number>;
  /** Forgets cached listings and contents. */
  rinfresca?(): void;
}

/** An earlier revision of a file kept by its storage. */
export interface Revisione {
  quando: string;
  dati: Uint8Array;
}

export interface FileDiReplica {
  readonly tipo: TipoLuogo;
  descrizione(): string;
  /** The whole content, or null when the file does not exist. */
  leggi(): Promise<Uint8Array | null>;
  /**
   * Compare-and-append: when the file's length is not `lunghezzaVista`,
   * answers false and writes nothing; otherwise the file becomes its first
   * `posizione` bytes followed by `dati`.
   */
  accoda?(posizione: number, dati: Uint8Array, lunghezzaVista: number): Promise<boolean>;
  /** Replaces the whole content, for files that cannot be appended to. */
  riscrivi?(dati: Uint8Array): Promise<void>;
  sostituisciConLapide?(dati: Uint8Array): Promise<void>;
  sostituisciTutto?(dati: Uint8Array): Promise<void>;
  distruggi?(): Promise<void>;
  versioniRecenti?(da: string, noti: ReadonlySet<string>): Promise<Revisione[]>;
  /** Runs `fn` inside the file's exclusive section. */
  conBlocco<T>(fn: () => Promise<T>): Promise<T>;
}

const formaPercorso = /^([A-Za-z0-9._-]+\/)?[A-Za-z0-9._-]+$/;

/**
 * A path inside a place: a name, or a folder, "/" and a name, of ASCII
 * letters, digits, ".", "_" and "-". The dot components are refused so that
 * a planted block name can never climb out of the place's folder.
 */
export function percorsoValido(percorso: unknown): percorso is string {
  if (typeof percorso !== "string" || !formaPercorso.test(percorso)) return false;
  return percorso.split("/").every((parte) => parte !== "." && parte !== "..");
}

/** Refuses a path outside the rule with the place error the user sees. */
export function controllaPercorso(percorso: string): void {
  if (!percorsoValido(percorso)) {
    throw new ErroreLuogo(`Percorso non valido: ${percorso}`);
  }
}
