// The decrypted segments of one reading, each decrypted and parsed once.
//
// Reading a Bunch with users takes every raw segment through the batch check
// of the signatures and then through at least two passes (the first derives
// the segment policy, the next reads under it), and every step decrypts
// under the same keys. While a reading lasts, what each raw segment gave
// under each key is kept: the text, or that it did not open, and the parsed
// content once something asked for it. The same bytes under the same key and
// hlc always give the same answer, so the steps decide exactly as before.
//
// The kept texts are dropped when the reading ends: between readings nothing
// decrypted stays here. Within a reading, the text of a segment that carries
// no signature is dropped as soon as it is parsed: only a signature check
// reads the text again, and holding a second copy of every segment until the
// reading ends made the collector's work grow faster than the logins.

import { decifra, decifraCon, decodificaUtf8, stessiByte } from "../cripto";
import { datiAssociati } from "../formato";
import type { StatoCassaforte } from "./stato-cassaforte";

/** Content that did not parse as JSON. */
export const illeggibile: unique symbol = Symbol("illeggibile");

const nonAnalizzato: unique symbol = Symbol("non analizzato");

/**
 * A segment's text (only when signed) and parsed content under one key.
 * `opsValide` is for the caller to set once it has found the content's
 * operations well formed: kept with the reading, the passes after the first
 * do not check them again.
 */
export interface SegmentoLetto {
  testo: string | null;
  contenuto: unknown;
  opsValide: boolean;
}

/**
 * What one raw segment gave under one key. One object per segment and key,
 * answered as it is by `leggiSegmentoCon`: a reading of 10,000 segments
 * keeps 10,000 of them.
 */
interface Lettura extends SegmentoLetto {
  k: Uint8Array;
  hlc: string;
  /** Whether the key opened the bytes (as UTF-8); `testo` null then means let go once parsed. */
  aperto: boolean;
}

// Per raw segment, its reading under the one key that opened it, or, when
// several keys were tried, each of them.
const letture = new WeakMap<StatoCassaforte, Map<Uint8Array, Lettura | Lettura[]>>();

/** Runs `fn` with the segments' readings kept until it ends (an enclosing reading keeps them). */
export function conLetture<T>(c: StatoCassaforte, fn: () => T): T {
  if (letture.has(c)) return fn();
  letture.set(c, new Map());
  try {
    return fn();
  } finally {
    letture.delete(c);
  }
}

/** The asynchronous form of `conLetture`. */
export async function conLettureAsincrone<T>(c: StatoCassaforte, fn: () => Promise<T>): Promise<T> {
  if (letture.has(c)) return fn();
  letture.set(c, new Map());
  try {
    return await fn();
  } finally {
    letture.delete(c);
  }
}

/** Given the decrypted bytes with their text, when a reading decrypts them (not when it had them). */
export type VediChiaro = (chiaro: Uint8Array, testo: string) => void;

function decifraTesto(
  c: StatoCassaforte,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
  vedi?: VediChiaro,
) {
  if (vedi === undefined) {
    // Nobody asks for the bytes: the text is read where they were
    // decrypted, and no array is made for them.
    try {
      return decifraCon(k, dati, datiAssociati.segmento(c.id, hlc), decodificaUtf8);
    } catch {
      return null;
    }
  }
  let chiaro: Uint8Array;
  let testo: string;
  try {
    chiaro = decifra(k, dati, datiAssociati.segmento(c.id, hlc));
    testo = decodificaUtf8(chiaro);
  } catch {
    return null;
  }
  vedi(chiaro, testo);
  return testo;
}

function analizza(testo: string): unknown {
  try {
    return JSON.parse(testo) as unknown;
  } catch {
    return illeggibile;
  }
}

function nuovaLettura(
  c: StatoCassaforte,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
  vedi?: VediChiaro,
): Lettura {
  const testo = decifraTesto(c, dati, k, hlc, vedi);
  return { k, hlc, aperto: testo !== null, testo, contenuto: nonAnalizzato, opsValide: false };
}

const stessa = (l: Lettura, k: Uint8Array, hlc: string) =>
  l.hlc === hlc && (l.k === k || stessiByte(l.k, k));

function lettura(
  c: StatoCassaforte,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
  vedi?: VediChiaro,
): Lettura {
  const tenute = letture.get(c);
  if (tenute === undefined) return nuovaLettura(c, dati, k, hlc, vedi);
  const tenuta = tenute.get(dati);
  if (tenuta === undefined) {
    const nuova = nuovaLettura(c, dati, k, hlc, vedi);
    tenute.set(dati, nuova);
    return nuova;
  }
  if (!Array.isArray(tenuta)) {
    if (stessa(tenuta, k, hlc)) return tenuta;
    const nuova = nuovaLettura(c, dati, k, hlc, vedi);
    tenute.set(dati, [tenuta, nuova]);
    return nuova;
  }
  const trovata = tenuta.find((l) => stessa(l, k, hlc));
  if (trovata) return trovata;
  const nuova = nuovaLettura(c, dati, k, hlc, vedi);
  tenuta.push(nuova);
  return nuova;
}

/**
 * The decrypted text of a raw segment under key `k`, or null when `k` does
 * not open it. `vedi` is given the decrypted bytes when this call decrypts
 * them; they are not kept.
 */
export function testoSegmento(
  c: StatoCassaforte,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
  vedi?: VediChiaro,
): string | null {
  const l = lettura(c, dati, k, hlc, vedi);
  return l.aperto && l.testo === null ? decifraTesto(c, dati, k, hlc, vedi) : l.testo;
}

/** Whether parsed content carries a signature, whose check needs the text it was parsed from. */
function firmato(contenuto: unknown): boolean {
  if (typeof contenuto !== "object" || contenuto === null) return false;
  const s = contenuto as Record<string, unknown>;
  return s.fv === 1 && typeof s.firma === "string";
}

/**
 * The decrypted text and parsed content of a raw segment under key `k`;
 * null when `k` does not open it, content `illeggibile` when it opens but
 * does not parse. The content is shared by the steps of one reading: it is
 * never changed. The text is given only with content that carries a
 * signature (the one use of it after parsing); otherwise it is null.
 */
export function leggiSegmentoCon(
  c: StatoCassaforte,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
): SegmentoLetto | null {
  const l = lettura(c, dati, k, hlc);
  if (!l.aperto) return null;
  if (l.contenuto === nonAnalizzato) {
    // A text let go was parsed already, so here it is still held.
    l.contenuto = analizza(l.testo!);
    if (!firmato(l.contenuto) && letture.has(c)) l.testo = null;
  }
  return l;
}
