// A segment's signed bytes taken from its decrypted bytes.
//
// The signed message is the signature label, the Bunch id and the hlc, then
// the segment's text without its signature member. Encoding the decrypted
// text again gives the very bytes that were decrypted (the decoder is strict
// and keeps a byte-order mark), so the message's body is a prefix of them:
// copying it costs far less than encoding each text of an opening anew.
//
// This runs once for every signed segment of an opening, so it builds no
// string and no array of its own: the tail is compared character by
// character, and the signature is decoded straight into the buffer.

import { daBase64url, lunghezzaBase64url, scriviDaBase64url } from "../cripto";
import { datiAssociati } from "../formato";
import { LUNGHEZZA_FIRMA, MessaggiFirmati } from "./messaggi-firmati";

const APERTURA_FIRMA = ',"firma":"';
const VIRGOLETTE = 0x22; // '"'
const GRAFFA = 0x7d; // "}"
const codificatore = new TextEncoder();

/** The `i`-th character code of `,"firma":"` + `firma` + `"}`. */
function carattereCoda(firma: string, i: number): number {
  if (i < APERTURA_FIRMA.length) return APERTURA_FIRMA.charCodeAt(i);
  const j = i - APERTURA_FIRMA.length;
  if (j < firma.length) return firma.charCodeAt(j);
  return j === firma.length ? VIRGOLETTE : GRAFFA;
}

/**
 * Whether the text and its bytes both end with `,"firma":"{firma}"}`: ASCII,
 * one byte a character, so the bytes end where the characters do.
 */
function finisceConLaFirma(chiaro: Uint8Array, testo: string, firma: string): boolean {
  const lunghezza = APERTURA_FIRMA.length + firma.length + 2;
  const daByte = chiaro.length - lunghezza;
  const daTesto = testo.length - lunghezza;
  if (daByte < 0 || daTesto < 0) return false;
  for (let i = 0; i < lunghezza; i++) {
    const c = carattereCoda(firma, i);
    if (chiaro[daByte + i] !== c || testo.charCodeAt(daTesto + i) !== c) return false;
  }
  return true;
}

/**
 * Writes into `messaggi` the signature to check of a segment whose decrypted
 * bytes `chiaro` decode to `testo`, ending with the members `chiave` and
 * `firma` as given: the same key, message and signature `firmaDelSegmento`
 * gives for the text. False, writing nothing, when the text does not end
 * with that signature member, the bytes do not fit it or the signature is
 * not a signature's length (the caller then falls back to the text).
 */
export function scriviFirmaDaiByte(
  messaggi: MessaggiFirmati,
  chiaro: Uint8Array,
  testo: string,
  chiave: string,
  firma: string,
  idBunch: string,
  hlc: string,
): boolean {
  // The member found is the text's last: the decoding below refuses a
  // signature with anything but base64url in it, so no later `,"firma":"`
  // fits in the tail.
  if (!finisceConLaFirma(chiaro, testo, firma)) return false;
  const corpo = chiaro.length - (APERTURA_FIRMA.length + firma.length + 2);
  try {
    if (lunghezzaBase64url(firma) !== LUNGHEZZA_FIRMA) return false;
    const prefisso = datiAssociati.firma(idBunch, hlc);
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    const { buffer, da } = messaggi.riserva(prefisso.length * 3 + corpo + 1);
    const scritti = codificatore.encodeInto(prefisso, buffer.subarray(da)).written;
    buffer.set(chiaro.subarray(0, corpo), da + scritti);
    const lunghezza = scritti + corpo + 1;
    buffer[da + lunghezza - 1] = GRAFFA;
    // Decoded where the check reads it; a bad character throws before
    // anything counts (`conferma` has not run).
    scriviDaBase64url(firma, buffer, da + lunghezza);
    messaggi.conferma(lunghezza, chiave, () => daBase64url(chiave));
    return true;
  } catch {
    return false;
  }
}
