// The two storage interfaces of the engine. The rule for the paths they
// hold belongs to the format (formato/percorsi.ts), which the container
// codec shares.
//
// A place (`Luogo`) looks like a folder of files with at most one level of
// sub-folders; a replica file (`FileDiReplica`) is one file of bytes that can
// be read whole, appended to under a length check, rewritten and locked.
// Every concrete kind (memory, native disk, browser, Drive, single-file
// container) implements one of them, and the engine above never asks which.

import type { RecordLapide } from "../base";
import type { Blocco } from "../formato";

export type TipoLuogo = "memoria" | "disco" | "cartella" | "browser" | "drive";

export interface Luogo {
  readonly tipo: TipoLuogo;
  /** What the user is shown for the place: a folder path, a file name, a label. */
  descrizione(): string;
  /** Names of the plain files directly inside `sotto`; a missing folder gives []. */
  elenca(sotto: string): Promise<string[]>;
  /**
   * The whole paths of the plain files directly inside each of `cartelle`,
   * folder by folder: what `elenca` answers for each, with the folder in
   * front. A replica file holds the paths whole, and cutting the folder off
   * to put it back was a tenth of a large copy. The same array may be
   * answered again while the place is unchanged: it is only read.
   */
  elencaPercorsi?(cartelle: readonly string[]): Promise<readonly string[]>;
  /** The whole file at `percorso`, or null when it does not exist. */
  leggi(percorso: string): Promise<Uint8Array | null>;
  /**
   * `leggi` handing out the bytes the place holds rather than a copy, for a
   * reader that only reads them (the opening of a Bunch keeps every segment
   * it reads, and a copy of each cost more than the rest of the reading).
   * Offered only by a place that never changes stored bytes in place.
   */
  leggiVista?(percorso: string): Promise<Uint8Array | null>;
  /**
   * Every block `leggi` answers under a name that carries a hash was checked
   * against that hash when the place itself was read (a replica file checks
   * each frame as it parses it), so a reader need not hash it again.
   */
  readonly leggeIntegri?: boolean;
  /**
   * A replica file: the named blocks it holds, as views of the bytes its
   * read checked, in the order named (undefined for one it lacks), for a
   * write into a place with `prendeViste` only.
   */
  leggiPerCopia?(percorsi: readonly string[]): Promise<(Uint8Array | undefined)[]>;
  /** A replica file: `scriviMolti` copies the frames of such views as they stand. */
  readonly prendeViste?: boolean;
  /** Creates the file unless the name is taken; never overwrites. True when it wrote. */
  scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean>;
  /** Writes the blocks whose names are not there yet, in one write where it can. */
  scriviMolti?(blocchi: readonly Blocco[]): Promise<number>;
  /**
   * Puts `dati` in place of a block whose stored bytes do not match its
   * name. Called only with bytes that match the name, so nothing sound is
   * ever lost.
   */
  ripara?(percorso: string, dati: Uint8Array): Promise<void>;
  /** Forgets cached listings and contents. */
  rinfresca?(): void;
  /**
   * Removes the whole place, for a place no other device can reach (a
   * folder in the browser's private storage): deleting the Bunch then
   * leaves nothing behind that the user would have to find by hand.
   */
  distruggi?(): Promise<void>;
  /** A single-file replica: the tombstone it holds, or null. */
  lapide?(forza?: boolean): Promise<RecordLapide | null>;
  /** A single-file replica: stop honouring the tombstone with this proof (it did not verify). */
  ignoraLapide?(prova: string): void;
  /**
   * The message for damage that only the user can repair (a replica file
   * damaged in its middle), or null: such a place is read around, never
   * written, and never the one in use while a sound replica exists.
   */
  danno?(forza?: boolean): Promise<string | null>;
}

/** An earlier revision of a file kept by its storage. */
export interface Revisione {
  quando: string;
  dati: Uint8Array;
}

/** The bytes of a replica file from one position on, with what tells a replaced file. */
export interface LetturaDa {
  /** The file's whole length at the read. */
  lunghezza: number;
  /** The bytes from the asked position to the end; empty when the file is not longer. */
  dati: Uint8Array;
  /**
   * Tells one file from another at the same path: it changes when the file
   * is replaced (a rename over it, a new file), never by an append.
   */
  identita: string;
}

/**
 * What a read saw of a replica file, for an append that must land on that
 * very file and not on another of the same length: one rolled back to an
 * older copy, rewritten in place, or renamed over the path.
 */
export interface FileVisto {
  /** The identity the read answered. */
  identita: string;
  /** The last bytes of the file as the read saw them; they must still end it. */
  coda: Uint8Array;
}

export interface FileDiReplica {
  readonly tipo: TipoLuogo;
  descrizione(): string;
  /** The whole content, or null when the file does not exist. */
  leggi(): Promise<Uint8Array | null>;
  /**
   * The content from `posizione` on, the length and the identity, in one
   * read; null when the file does not exist. A reader that keeps what it
   * read before asks only for what was appended since.
   */
  leggiDa?(posizione: number): Promise<LetturaDa | null>;
  /**
   * Compare-and-append: when the file's length is not `lunghezzaVista`,
   * answers false and writes nothing; otherwise the file becomes its first
   * `posizione` bytes followed by `dati`. With `visto`, and only on a file
   * with `confrontaVisto`, the file must also still be the one seen.
   */
  accoda?(
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean>;
  /**
   * `accoda` of the pieces one after the other, as of their join, written
   * from where they lie: joining a large append is a fresh buffer of its
   * size, which costs more than the write. The pieces are only read, never
   * kept or taken; a file that has this has `accoda` too.
   */
  accodaParti?(
    posizione: number,
    parti: readonly Uint8Array[],
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean>;
  /**
   * Its appends refuse a `visto` the file no longer matches (identity and
   * last bytes, besides the length), so a writer may append on what it last
   * read without reading the file again first. A file without it would
   * ignore `visto`, and is always read before an append.
   */
  readonly confrontaVisto?: boolean;
  /** Replaces the whole content, for files that cannot be appended to. */
  riscrivi?(dati: Uint8Array): Promise<void>;
  sostituisciConLapide?(dati: Uint8Array): Promise<void>;
  /**
   * Replaces the whole file in one step. With `lunghezzaVista` it is
   * compare-and-replace: a file of another length is left alone and the
   * answer is false (a file that cannot compare answers nothing).
   */
  sostituisciTutto?(dati: Uint8Array, lunghezzaVista?: number): Promise<boolean | void>;
  distruggi?(): Promise<void>;
  versioniRecenti?(da: string, noti: ReadonlySet<string>): Promise<Revisione[]>;
  /** Runs `fn` inside the file's exclusive section. */
  conBlocco<T>(fn: () => Promise<T>): Promise<T>;
}
