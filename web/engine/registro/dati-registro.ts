// The registry's stored record: the shapes of its entries and replicas, and
// the check of a record's outline before it is trusted.

import type { MemoriaBunch } from "../cassaforte";
import type { Copia, SegnoLapide, Sorte, TipoCopia } from "../luoghi";

export type { Copia, SegnoLapide, Sorte, TipoCopia };

/** The Bunch header as the registry keeps it (checked by the format module). */
export interface TestataRicordata {
  id: string;
  etichetta?: string;
  [campo: string]: unknown;
}

/** What the registry reads of a header handed to it. */
export interface Intestazione {
  readonly id: string;
  readonly etichetta?: string;
}

/** A Bunch known here. */
export interface Voce {
  id: string;
  etichetta: string;
  copie: Copia[];
  aggiunta: string;
  testata?: TestataRicordata;
  copiaPreferita?: string;
  radice?: string;
  accessi?: Record<string, string>;
  amministratori?: string[];
  nonQui?: string[];
  proceduraVista?: string;
  ultimaApertura?: string;
  /**
   * The Bunch's deposit key as this device found it: its public half and
   * its key file (both base64url; the private half in the file is encrypted
   * with the Bunch key, as in the place). A place that holds another key is
   * told apart, and its own key written back, by this.
   */
  chiaveDeposito?: { pubblica: string; file?: string };
  /**
   * Blocks written here that some active replica may still lack: block path
   * -> its bytes as base64url. They are encrypted and named by their content,
   * so keeping them here reveals nothing, and a replica that a cloud client
   * rolls back can be given them again.
   */
  tenuti?: Record<string, string>;
  /**
   * What the Bunch accepted that a replica put back in time must not undo:
   * the highest epoch, the segments carrying revocations, exits and the
   * entries of the users, with the access blocks of that epoch, and a
   * summary of the segments seen (see `MemoriaBunch`). Absent in registries
   * written before it.
   */
  memoria?: MemoriaBunch;
}

/**
 * A replica waiting for its fate. `lunghezzaVista`, when set, is the length
 * its file had when its content was last carried elsewhere (a change of
 * password): a file that has grown or changed since holds writes nobody else
 * has, and its tombstone is not written over it.
 */
export type CopiaDaSistemare = Copia & { sorte: Sorte; lunghezzaVista?: number };

/** A Bunch deleted from this device, with what is left to do. */
export interface Cancellato {
  id: string;
  etichetta: string;
  quando: string;
  lapide?: string;
  restano?: CopiaDaSistemare[];
  lapidi?: Copia[];
  /**
   * Set when a change of password replaced this Bunch: the id of the new
   * one. The old version's logins live on there, so the screens do not call
   * it deleted.
   */
  sostituitoDa?: string;
  /**
   * The blocks whose content a change of password carried into the new
   * Bunch. A replica left to this deletion gets the tombstone only while
   * every block it holds is one of these: one that holds more has writes
   * nobody else has, and is left as it is.
   */
  portati?: string[];
}

/** What a deletion started by a change of password records beside its replicas. */
export interface OltreCancellazione {
  sostituitoDa?: string;
  portati?: readonly string[];
}

export interface DatiRegistro {
  v: 1;
  dispositivo: string;
  nomeDispositivo?: string;
  cassaforti: Voce[];
  cancellati?: Cancellato[];
}

/** Where a replica is, as the place choice hands it over. */
export interface InfoCopia {
  tipo: TipoCopia;
  descrizione: string;
  rif: unknown;
  formato?: "file";
  account?: string;
  daCreare?: boolean;
}

/**
 * What adding a replica did: "nuova" added it; "presente" found it already
 * active; "dissociata" found it known but dissociated (the caller offers to
 * associate it again rather than believing it was added); "lapide" found it
 * known and holding this Bunch's tombstone (it is not used again).
 */
export type EsitoAggiunta = "nuova" | "presente" | "dissociata" | "lapide";

export interface RisultatoAggiunta {
  voce: Voce;
  copia: Copia;
  nuovaCassaforte: boolean;
  esito: EsitoAggiunta;
}

export interface EsitoCopia {
  id: string;
  ok: boolean;
  testo: string;
  /** Every block was read back and checked in this synchronisation. */
  verificata?: boolean;
}

/** Gives n random bytes. */
export type FonteCasuale = (n: number) => Uint8Array;

export const TESTO_SCONOSCIUTO = "Bunch sconosciuto su questo dispositivo.";

const FORMA_ID = /^[a-z0-9]{8}$/;

function ePiano(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * Checks the outline of a stored record before it is trusted: a record of
 * another version or a damaged one is refused with a clear error and left
 * as it is, never overwritten.
 */
export function controllaDati(v: unknown): DatiRegistro {
  if (
    !ePiano(v) ||
    v.v !== 1 ||
    typeof v.dispositivo !== "string" ||
    !FORMA_ID.test(v.dispositivo) ||
    !Array.isArray(v.cassaforti) ||
    !v.cassaforti.every((c) => ePiano(c) && typeof c.id === "string" && Array.isArray(c.copie)) ||
    (v.cancellati !== undefined && !Array.isArray(v.cancellati))
  ) {
    throw new Error(
      "Il registro di questo dispositivo non è leggibile (versione più nuova, o dati guasti): non lo modifico.",
    );
  }
  return v as unknown as DatiRegistro;
}
