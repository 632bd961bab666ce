// The base a replica file's next read continues from: the state of its
// last sound read (or of what it wrote itself), the file's identity, and
// the bytes the file ended with, which the next read reads again and
// compares, and which an append without a read asks the file to still end
// with.

import { firmaContenitore } from "../base";
import { concatena, type LetturaContenitore, type RecordLapide } from "../formato";

export interface StatoFile {
  /** The first block of each name, in file order. */
  blocchi: Map<string, Uint8Array>;
  fine: number;
  lunghezza: number;
  illeggibile: boolean;
  /** Damage in the middle of the file: read around, never written. */
  danneggiato: boolean;
  lapide: RecordLapide | null;
  /** Clock time of the read, in milliseconds. */
  quando: number;
  /** The parse the state came from; null for an absent or empty file. */
  lettura: LetturaContenitore | null;
}

/** A sound read and what the next read checks before continuing it. */
export interface Base {
  stato: StatoFile;
  identita: string;
  /** The last bytes the read ended with, up to `sovrapposizione`. */
  coda: Uint8Array;
}

/** The base of a file holding only the container's signature. */
export function baseDellaFirma(identita: string, quando: number): Base {
  const fine = firmaContenitore.length;
  const lettura: LetturaContenitore = {
    blocchi: [],
    cornici: [],
    fine,
    scartati: 0,
    altraVersione: 0,
    troncato: false,
    illeggibile: false,
    danneggiato: false,
  };
  const stato: StatoFile = {
    blocchi: new Map(),
    fine,
    lunghezza: fine,
    illeggibile: false,
    danneggiato: false,
    lapide: null,
    quando,
    lettura,
  };
  return { stato, identita, coda: firmaContenitore.slice() };
}

/**
 * How many of the last bytes read a continuing read reads again and compares:
 * a file rolled back or rewritten in place almost never holds the same
 * hashed frame bytes at the same place.
 */
export const sovrapposizione = 4096;

/**
 * Only a read that ends on a whole accepted block, with nothing skipped,
 * torn or damaged before it, is continued: a whole parse of the longer file
 * then reads the same blocks before the new bytes and starts on them afresh.
 */
export function baseSana(lettura: LetturaContenitore, lunghezza: number): boolean {
  return (
    !lettura.illeggibile &&
    !lettura.danneggiato &&
    !lettura.troncato &&
    lettura.scartati === 0 &&
    lettura.fine === lunghezza
  );
}

export function ultimiByte(dati: Uint8Array, fine: number): Uint8Array {
  return dati.slice(Math.max(0, fine - sovrapposizione), fine);
}

/** The last bytes seen once `nuovi` followed `coda`, without joining a large append to it. */
export function codaDopo(coda: Uint8Array, nuovi: Uint8Array): Uint8Array {
  if (nuovi.length >= sovrapposizione) return nuovi.slice(nuovi.length - sovrapposizione);
  return ultimiByte(concatena([coda, nuovi]), coda.length + nuovi.length);
}

/** As `codaDopo` of the join of `parti`, without making the join. */
export function codaDopoParti(coda: Uint8Array, parti: readonly Uint8Array[]): Uint8Array {
  let totale = 0;
  for (const parte of parti) totale += parte.length;
  if (totale < sovrapposizione) return codaDopo(coda, concatena(parti));
  const ultimi = new Uint8Array(sovrapposizione);
  let resto = sovrapposizione;
  for (let i = parti.length - 1; resto > 0; i--) {
    const parte = parti[i]!;
    const n = Math.min(resto, parte.length);
    resto -= n;
    ultimi.set(parte.subarray(parte.length - n), resto);
  }
  return ultimi;
}

export function stessiByte(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** True when `dati` ends with the bytes `coda`. */
export function finisceCon(dati: Uint8Array, coda: Uint8Array): boolean {
  return coda.length <= dati.length && stessiByte(dati.subarray(dati.length - coda.length), coda);
}
