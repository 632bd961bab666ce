// A segment's signed bytes taken from its decrypted bytes.
//
// The signed message is the signature label, the Bunch id and the hlc, then
// the segment's text without its signature member. Encoding the decrypted
// text again gives the very bytes that were decrypted (the decoder is strict
// and keeps a byte-order mark), so the message's body is a prefix of them:
// copying it costs far less than encoding each text of an opening anew.

import { daBase64url, type FirmaDaVerificare } from "../cripto";
import { datiAssociati } from "../formato";
import { LUNGHEZZA_FIRMA, MessaggiFirmati } from "./messaggi-firmati";

const APERTURA_FIRMA = ',"firma":"';
const GRAFFA = 0x7d; // "}"
const codificatore = new TextEncoder();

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
  const coda = APERTURA_FIRMA + firma + '"}';
  if (!testo.endsWith(coda) || testo.lastIndexOf(APERTURA_FIRMA) !== testo.length - coda.length) {
    return false;
  }
  // The tail is ASCII, one byte a character: the body ends where it starts.
  const corpo = chiaro.length - coda.length;
  if (corpo < 0 || chiaro[chiaro.length - 1] !== GRAFFA) return false;
  try {
    const byteFirma = daBase64url(firma);
    if (byteFirma.length !== LUNGHEZZA_FIRMA) return false;
    const prefisso = datiAssociati.firma(idBunch, hlc);
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    const { buffer, da } = messaggi.riserva(prefisso.length * 3 + corpo + 1);
    const scritti = codificatore.encodeInto(prefisso, buffer.subarray(da)).written;
    buffer.set(chiaro.subarray(0, corpo), da + scritti);
    const lunghezza = scritti + corpo + 1;
    buffer[da + lunghezza - 1] = GRAFFA;
    buffer.set(byteFirma, da + lunghezza);
    messaggi.conferma(lunghezza, chiave, () => daBase64url(chiave));
    return true;
  } catch {
    return false;
  }
}

/** `scriviFirmaDaiByte` for one segment on its own: its signature to check, or null. */
export function firmaDaiByte(
  chiaro: Uint8Array,
  testo: string,
  chiave: string,
  firma: string,
  idBunch: string,
  hlc: string,
): FirmaDaVerificare | null {
  const messaggi = new MessaggiFirmati();
  if (!scriviFirmaDaiByte(messaggi, chiaro, testo, chiave, firma, idBunch, hlc)) return null;
  const f = messaggi.firma(0);
  return { pubblica: f.pubblica, messaggio: f.messaggio.slice(), firma: f.firma.slice() };
}
