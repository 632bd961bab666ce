// What one reading of an import file remembers from record to record. The
// same few labels and keyword lists come back in login after login, and a
// login never changed carries its neighbour's time: folding, guessing and
// converting them again costs more than building the rest of the entry.
// Everything here answers exactly what the uncached call would; the caches
// are bounded, so a hostile file cannot make them grow with its size.

import { dividiParoleChiave, normalizzaEtichetta } from "../../engine/formato";
import { sembraSegreta } from "../login";
import { ASSENTE, type Posti } from "./campi-record";
import { leggiDataImportata } from "./date-importate";

/** How many distinct texts each cache keeps; a file has a handful. */
const RICORDATI = 1000;

export interface EtichettaLetta {
  readonly etichetta: string;
  readonly segreto: boolean;
}

export interface MemoriaLettura {
  readonly etichette: Map<string, EtichettaLetta>;
  readonly paroleChiave: Map<string, string>;
  /** The last date text read and its answer. */
  ultimaData: string;
  ultimaDataLetta: string | null;
  /** Scratch slots for a record's and an element's fields. */
  readonly posti: Posti;
  readonly postiElemento: Posti;
}

export function nuovaMemoriaLettura(): MemoriaLettura {
  return {
    etichette: new Map(),
    paroleChiave: new Map(),
    ultimaData: "",
    ultimaDataLetta: null,
    posti: [],
    postiElemento: [],
  };
}

function ricorda<T>(m: Map<string, T>, chiave: string, valore: T): T {
  if (m.size < RICORDATI) m.set(chiave, valore);
  return valore;
}

/** A label as stored, and whether it names a secret. */
export function etichettaDi(grezza: string, memoria: MemoriaLettura): EtichettaLetta {
  const nota = memoria.etichette.get(grezza);
  if (nota) return nota;
  const etichetta = normalizzaEtichetta(grezza);
  return ricorda(memoria.etichette, grezza, {
    etichetta,
    segreto: etichetta !== "" && sembraSegreta(etichetta),
  });
}

/** Keywords as stored: split, lower case, without repeats, one space apart. */
export function paroleChiaveDi(testo: string, memoria: MemoriaLettura): string {
  const nota = memoria.paroleChiave.get(testo);
  if (nota !== undefined) return nota;
  return ricorda(memoria.paroleChiave, testo, dividiParoleChiave(testo).join(" "));
}

/** An import date as an ISO time, or null (see `leggiDataImportata`). */
export function dataDi(testo: unknown, memoria: MemoriaLettura): string | null {
  if (typeof testo !== "string" || testo === "") return null;
  if (testo === memoria.ultimaData) return memoria.ultimaDataLetta;
  const letta = leggiDataImportata(testo);
  memoria.ultimaData = testo;
  memoria.ultimaDataLetta = letta;
  return letta;
}

/** Empties the scratch slots, so the memory keeps nothing of the last record. */
export function svuotaPosti(memoria: MemoriaLettura): void {
  memoria.posti.fill(ASSENTE);
  memoria.postiElemento.fill(ASSENTE);
}
