// Random nonces drawn from one buffer refilled from the platform's generator.
//
// In Node each call to `crypto.getRandomValues` costs about 10 µs whatever
// its size, and an encryption needs 24 fresh bytes: for a batch of thousands
// of values the calls cost more than the cipher. A nonce is public (it is
// written in front of the ciphertext), so handing out slices of one larger
// draw reveals nothing that the slices themselves would not. Every byte is
// handed out once and the buffer is drawn afresh when used up. Keys and
// other secrets never come from here: they are drawn on their own, so that
// no buffer of secrets lingers waiting to be handed out.

/** Fills the given bytes with cryptographically secure random bytes. */
export type SorgenteCasuale = (byte: Uint8Array) => void;

// The platform hands out at most 65536 bytes per call.
const DIMENSIONE_RISERVA = 65536;

const dallaPiattaforma: SorgenteCasuale = (byte) => {
  globalThis.crypto.getRandomValues(byte);
};

/**
 * A source of nonces of `n` bytes each, over a buffer of `dimensione` bytes
 * that `sorgente` fills. A tail shorter than a nonce is thrown away with the
 * rest of the used buffer; the bytes are never handed out twice.
 */
export function creaRiservaNonce(
  dimensione: number = DIMENSIONE_RISERVA,
  sorgente: SorgenteCasuale = dallaPiattaforma,
): (n: number) => Uint8Array {
  const riserva = new Uint8Array(dimensione);
  // Starts used up: the first nonce draws the first buffer.
  let usati = dimensione;
  return (n) => {
    if (!Number.isSafeInteger(n) || n <= 0 || n > dimensione) {
      throw new Error("Lunghezza del nonce non valida.");
    }
    if (dimensione - usati < n) {
      sorgente(riserva);
      usati = 0;
    }
    // A copy: the buffer is overwritten by the next draw.
    const nonce = riserva.slice(usati, usati + n);
    usati += n;
    return nonce;
  };
}

/** A fresh random nonce of `n` bytes, for encryption only. */
export const nonceCasuale = creaRiservaNonce();

/**
 * Fresh random bytes for identifiers (of records and operations), which are
 * public like nonces and only need to be unique: a batch of thousands of
 * logins draws two per login, and one generator call each cost more than
 * the login's encryption. A reserve of its own, so that nonces and
 * identifiers never share a draw.
 */
export const byteIdentificativo = creaRiservaNonce();
