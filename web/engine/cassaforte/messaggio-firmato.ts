// A segment's signed bytes taken from its decrypted bytes.
//
// The signed message is the signature label, the Bunch id and the hlc, then
// the segment's text without its signature member. Encoding the decrypted
// text again gives the very bytes that were decrypted (the decoder is strict
// and keeps a byte-order mark), so the message's body is a prefix of them:
// copying it costs far less than encoding each text of an opening anew.

import { codificaUtf8, daBase64url, type FirmaDaVerificare } from "../cripto";
import { datiAssociati } from "../formato";

const APERTURA_FIRMA = ',"firma":"';
const GRAFFA = 0x7d; // "}"

// The signer's key decoded for the last text seen: an opening's segments are
// nearly all under a few keys. Each caller gets its own copy.
let ultimaChiave: { testo: string; byte: Uint8Array } | null = null;

function chiavePubblica(testo: string): Uint8Array {
  if (ultimaChiave?.testo !== testo) ultimaChiave = { testo, byte: daBase64url(testo) };
  return ultimaChiave.byte.slice();
}

/**
 * The signature to check of a segment whose decrypted bytes `chiaro` decode
 * to `testo`, ending with the members `chiave` and `firma` as given: the same
 * key, message and signature `firmaDelSegmento` gives for the text, or null
 * when the text does not end with that signature member or the bytes do not
 * fit it (the caller then falls back to the text).
 */
export function firmaDaiByte(
  chiaro: Uint8Array,
  testo: string,
  chiave: string,
  firma: string,
  idBunch: string,
  hlc: string,
): FirmaDaVerificare | null {
  const coda = APERTURA_FIRMA + firma + '"}';
  if (!testo.endsWith(coda) || testo.lastIndexOf(APERTURA_FIRMA) !== testo.length - coda.length) {
    return null;
  }
  // The tail is ASCII, one byte a character: the body ends where it starts.
  const corpo = chiaro.length - coda.length;
  if (corpo < 0 || chiaro[chiaro.length - 1] !== GRAFFA) return null;
  try {
    const prefisso = codificaUtf8(datiAssociati.firma(idBunch, hlc));
    const messaggio = new Uint8Array(prefisso.length + corpo + 1);
    messaggio.set(prefisso);
    messaggio.set(chiaro.subarray(0, corpo), prefisso.length);
    messaggio[messaggio.length - 1] = GRAFFA;
    return { pubblica: chiavePubblica(chiave), messaggio, firma: daBase64url(firma) };
  } catch {
    return null;
  }
}
