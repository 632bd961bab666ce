// Ids and fingerprints of people. A user id and a key fingerprint both come
// from the signing public key alone, so any device computes the same ones
// from the same request; the entry fingerprint names one signed entry.

import { aGruppi, codificaUtf8, daBase64url, inBase32, improntaHex } from "../cripto";
import { misure } from "../base";

/** The founder's user id. */
export const ID_FONDATORE = "fondatore";

function hexChiave(pubFirma: string): string {
  const byte = daBase64url(pubFirma);
  if (byte.length !== misure.chiavePubblica)
    throw new Error("Chiave pubblica di lunghezza errata.");
  return improntaHex(byte);
}

/** "u" and 20 hex digits of the signing key's hash. */
export function idUtenteDa(pubFirma: string): string {
  return "u" + hexChiave(pubFirma).slice(0, 20);
}

/** The fingerprint that people compare aloud: 16 Crockford symbols in groups of 4. */
export function improntaChiave(pubFirma: string): string {
  const hex = hexChiave(pubFirma).slice(0, 20);
  const byte = new Uint8Array(10);
  for (let i = 0; i < 10; i++) byte[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return aGruppi(inBase32(byte), 4);
}

/** The founder's fingerprint: that of the trust root; empty without one. */
export function improntaFondatore(radice: string | undefined): string {
  return radice ? improntaChiave(radice) : "";
}

/**
 * A typed fingerprint as compared: upper case, no white space or "-", and
 * the letters that people mistake for digits read as those digits.
 */
export function normalizzaImpronta(testo: string): string {
  return String(testo).toUpperCase().replace(/[\s-]/g, "").replace(/O/g, "0").replace(/[IL]/g, "1");
}

/**
 * The fingerprint of a signed user entry: "h:" and the hash of the UTF-8 of
 * its `controfirma` text as written (the base64url characters, not the
 * decoded signature bytes), so every program hashes the same bytes.
 */
export function improntaVoce(controfirma: string): string {
  return "h:" + improntaHex(codificaUtf8(controfirma));
}
