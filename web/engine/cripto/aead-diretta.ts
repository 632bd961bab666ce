// XChaCha20-Poly1305 encryption straight into libsodium's WebAssembly heap.
//
// The library's wrapper allocates, fills, frees (and, through the zeroing
// allocator, wipes) one heap buffer per argument and per result, and the
// associated data is first encoded into a throwaway array: five allocations
// for every value encrypted, which in a batch of thousands of small values
// cost more than the cipher. Here one buffer holds everything, laid out so
// that the nonce sits just before the ciphertext, and the stored value
// (nonce, ciphertext, tag) is copied out in one piece. The buffer is wiped
// before it goes back to the allocator, on every path.

import { lunghezzaBase64url, scriviDaBase64url } from "./codifiche";
import { allocatoreGrezzo, type AllocatoreGrezzo } from "./memoria-sodio";

const codificatore = new TextEncoder();

/**
 * Where the buffers here come from: every one is wiped here before it is
 * freed, so it goes straight to the module's own allocator rather than
 * through the wrapper that would wipe it a second time.
 */
export function allocatore(modulo: ModuloAead): AllocatoreGrezzo {
  return (
    allocatoreGrezzo(modulo) ?? {
      alloca: (n) => modulo._malloc(n),
      libera: (p) => modulo._free(p),
    }
  );
}

/**
 * Writes the associated data at `p` as UTF-8 and gives how many bytes it
 * took (at most `massimo`, three per character). The labels and ids that
 * bind a stored value are ASCII, copied byte for byte: the encoder would
 * need a view of the heap and a result object for each of the thousands of
 * values a Bunch opens. Any other text goes through the encoder.
 */
function scriviAd(heap: Uint8Array, p: number, testo: string, massimo: number): number {
  const n = testo.length;
  for (let i = 0; i < n; i++) {
    const c = testo.charCodeAt(i);
    if (c >= 0x80) return codificatore.encodeInto(testo, heap.subarray(p, p + massimo)).written;
    heap[p + i] = c;
  }
  return n;
}

/** What this file uses of the library's module. */
interface ModuloAead {
  _malloc(n: number): number;
  _free(p: number): void;
  HEAPU8: Uint8Array;
  _crypto_aead_xchacha20poly1305_ietf_encrypt(
    c: number,
    clenP: number,
    m: number,
    mlen: number,
    mlenAlto: number,
    ad: number,
    adlen: number,
    adlenAlto: number,
    nsec: number,
    npub: number,
    k: number,
  ): number;
  _crypto_aead_xchacha20poly1305_ietf_decrypt(
    m: number,
    mlenP: number,
    nsec: number,
    c: number,
    clen: number,
    clenAlto: number,
    ad: number,
    adlen: number,
    adlenAlto: number,
    npub: number,
    k: number,
  ): number;
}

/** The module if it offers what is needed here, otherwise undefined. */
export function moduloAead(modulo: unknown): ModuloAead | undefined {
  if (typeof modulo !== "object" || modulo === null) return undefined;
  const m = modulo as Partial<ModuloAead>;
  return typeof m._malloc === "function" &&
    typeof m._free === "function" &&
    m.HEAPU8 instanceof Uint8Array &&
    typeof m._crypto_aead_xchacha20poly1305_ietf_encrypt === "function" &&
    typeof m._crypto_aead_xchacha20poly1305_ietf_decrypt === "function"
    ? (m as ModuloAead)
    : undefined;
}

const TAG = 16;

/**
 * Encrypts what already lies in the heap: the plaintext `[where, length]`
 * bound to the associated data `[where, length]`, under the nonce and key at
 * their positions, the ciphertext and tag written at `pCifrato`.
 */
export function cifraInPosizione(
  modulo: ModuloAead,
  pCifrato: number,
  [pChiaro, lunghezza]: readonly [number, number],
  [pAd, lunghezzaAd]: readonly [number, number],
  pNonce: number,
  pChiave: number,
): void {
  const esito = modulo._crypto_aead_xchacha20poly1305_ietf_encrypt(
    pCifrato,
    0,
    pChiaro,
    lunghezza,
    0,
    pAd,
    lunghezzaAd,
    0,
    0,
    pNonce,
    pChiave,
  );
  if (esito !== 0) throw new Error("Cifratura non riuscita.");
}

/**
 * The nonce followed by the XChaCha20-Poly1305 ciphertext and tag of the
 * plaintext under the key, bound to the UTF-8 of the associated data: the
 * same bytes as the library's own wrapper with the same nonce. A text
 * plaintext is encoded as UTF-8 straight into the heap, so its bytes exist
 * only there and are wiped with the rest. `uscita` gets a view of the heap
 * holding the result and must copy what it keeps (the view is wiped right
 * after). Lengths are the caller's to check (key 32 bytes, nonce 24).
 */
export function cifraNelHeap<T>(
  modulo: ModuloAead,
  chiave: Uint8Array,
  nonce: Uint8Array,
  chiaro: Uint8Array | string,
  datiAssociati: string,
  uscita: (vista: Uint8Array) => T,
): T {
  // UTF-8 takes at most three bytes per UTF-16 unit.
  const massimoAd = datiAssociati.length * 3;
  const massimoChiaro = typeof chiaro === "string" ? chiaro.length * 3 : chiaro.length;
  const totale = chiave.length + massimoAd + 2 * massimoChiaro + nonce.length + TAG;
  const memoria = allocatore(modulo);
  const base = memoria.alloca(totale);
  if (base === 0) throw new Error("Memoria insufficiente per cifrare.");
  // How far this call has written: only that is wiped. The room is sized
  // for the longest encoding, and a segment's text of 10 MB asks for about
  // 60 MB; touching all of it (fresh pages, just grown) cost more than the
  // cipher. What lies beyond was never written here.
  let scritti = 0;
  try {
    // Read the heap after the allocation: it may have grown.
    const heap = modulo.HEAPU8;
    const pChiave = base;
    const pAd = pChiave + chiave.length;
    const pChiaro = pAd + massimoAd;
    scritti = pChiaro - base;
    heap.set(chiave, pChiave);
    const lunghezzaAd = codificatore.encodeInto(
      datiAssociati,
      heap.subarray(pAd, pAd + massimoAd),
    ).written;
    // The plaintext may be partly written when encoding fails: counted first.
    scritti = pChiaro - base + massimoChiaro;
    let lunghezza: number;
    if (typeof chiaro === "string") {
      lunghezza = codificatore.encodeInto(
        chiaro,
        heap.subarray(pChiaro, pChiaro + massimoChiaro),
      ).written;
    } else {
      heap.set(chiaro, pChiaro);
      lunghezza = chiaro.length;
    }
    // The nonce and the result follow the plaintext as encoded.
    const pNonce = pChiaro + lunghezza;
    const pCifrato = pNonce + nonce.length;
    scritti = pCifrato + lunghezza + TAG - base;
    heap.set(nonce, pNonce);
    cifraInPosizione(modulo, pCifrato, [pChiaro, lunghezza], [pAd, lunghezzaAd], pNonce, pChiave);
    return uscita(modulo.HEAPU8.subarray(pNonce, pCifrato + lunghezza + TAG));
  } finally {
    modulo.HEAPU8.fill(0, base, base + scritti);
    memoria.libera(base);
  }
}

/**
 * Opens a value made by `cifraNelHeap` (nonce, ciphertext and tag, at least
 * 40 bytes: the caller checks), or gives null when it does not verify. The
 * plaintext is copied out and the heap buffer wiped on every path.
 */
export function decifraNelHeap(
  modulo: ModuloAead,
  chiave: Uint8Array,
  valore: Uint8Array,
  datiAssociati: string,
  lunghezzaNonce: number,
): Uint8Array | null {
  return decifraNelHeapCon(modulo, chiave, valore, datiAssociati, lunghezzaNonce, copia);
}

const copia = (vista: Uint8Array): Uint8Array => vista.slice();

/**
 * `decifraNelHeap` that hands `uscita` a view of the plaintext where it lies
 * in the heap, and gives what `uscita` returns (never null: null means the
 * value did not verify). The view is wiped right after, also when `uscita`
 * throws: what it keeps it copies. The value may be given as its base64url
 * text (its stored form), decoded straight into the heap, so a value read
 * from a segment needs no array of its own, and a text read from the
 * plaintext none of the plaintext either. A malformed base64url text fails
 * as `daBase64url` fails.
 */
export function decifraNelHeapCon<T>(
  modulo: ModuloAead,
  chiave: Uint8Array,
  valore: Uint8Array | string,
  datiAssociati: string,
  lunghezzaNonce: number,
  uscita: (vista: Uint8Array) => T,
): T | null {
  const lunghezzaValore = typeof valore === "string" ? lunghezzaBase64url(valore) : valore.length;
  const massimoAd = datiAssociati.length * 3;
  const lunghezza = lunghezzaValore - lunghezzaNonce - TAG;
  const totale = chiave.length + massimoAd + lunghezzaValore + lunghezza;
  const memoria = allocatore(modulo);
  const base = memoria.alloca(totale);
  if (base === 0) throw new Error("Memoria insufficiente per decifrare.");
  try {
    const heap = modulo.HEAPU8;
    const pChiave = base;
    const pAd = pChiave + chiave.length;
    const pValore = pAd + massimoAd;
    const pChiaro = pValore + lunghezzaValore;
    heap.set(chiave, pChiave);
    const lunghezzaAd = scriviAd(heap, pAd, datiAssociati, massimoAd);
    if (typeof valore === "string") scriviDaBase64url(valore, heap, pValore);
    else heap.set(valore, pValore);
    const esito = modulo._crypto_aead_xchacha20poly1305_ietf_decrypt(
      pChiaro,
      0,
      0,
      pValore + lunghezzaNonce,
      lunghezzaValore - lunghezzaNonce,
      0,
      pAd,
      lunghezzaAd,
      0,
      pValore,
      pChiave,
    );
    if (esito !== 0) return null;
    return uscita(modulo.HEAPU8.subarray(pChiaro, pChiaro + lunghezza));
  } finally {
    modulo.HEAPU8.fill(0, base, base + totale);
    memoria.libera(base);
  }
}

/** What `decifraAnnidatoNelHeapCon` answers when the inner key's value does not verify. */
export const chiaveNonAperta: unique symbol = Symbol("chiave non aperta");

/**
 * Opens a value encrypted under a key that is itself stored encrypted under
 * `chiave` (a login's header under its login key, which the Bunch key
 * wraps), both given as their base64url text, in one heap buffer: the inner
 * key is decrypted into the heap and used where it lies, never copied out,
 * and one allocation and one wipe serve both. The list of a large Bunch
 * opens every header this way. Answers `chiaveNonAperta` when the key's
 * value does not verify under `chiave` (the caller may try another), null
 * when the key opened but the value did not; otherwise what `uscita` gives
 * from a view of the plaintext (wiped right after, also when it throws).
 * The inner key must be as long as `chiave`; lengths are the caller's to check.
 */
export function decifraAnnidatoNelHeapCon<T>(
  modulo: ModuloAead,
  chiave: Uint8Array,
  chiaveCifrata: string,
  datiAssociatiChiave: string,
  valore: string,
  datiAssociati: string,
  lunghezzaNonce: number,
  uscita: (vista: Uint8Array) => T,
): T | null | typeof chiaveNonAperta {
  const lunghezzaChiave = lunghezzaBase64url(chiaveCifrata);
  const lunghezzaValore = lunghezzaBase64url(valore);
  const interna = lunghezzaChiave - lunghezzaNonce - TAG;
  const lunghezza = lunghezzaValore - lunghezzaNonce - TAG;
  if (interna !== chiave.length) return chiaveNonAperta;
  const massimoAdChiave = datiAssociatiChiave.length * 3;
  const massimoAd = datiAssociati.length * 3;
  const totale =
    chiave.length +
    massimoAdChiave +
    lunghezzaChiave +
    interna +
    massimoAd +
    lunghezzaValore +
    lunghezza;
  const memoria = allocatore(modulo);
  const base = memoria.alloca(totale);
  if (base === 0) throw new Error("Memoria insufficiente per decifrare.");
  try {
    const heap = modulo.HEAPU8;
    const pChiave = base;
    const pAdChiave = pChiave + chiave.length;
    const pChiaveCifrata = pAdChiave + massimoAdChiave;
    const pInterna = pChiaveCifrata + lunghezzaChiave;
    const pAd = pInterna + interna;
    const pValore = pAd + massimoAd;
    const pChiaro = pValore + lunghezzaValore;
    heap.set(chiave, pChiave);
    const lunghezzaAdChiave = scriviAd(heap, pAdChiave, datiAssociatiChiave, massimoAdChiave);
    scriviDaBase64url(chiaveCifrata, heap, pChiaveCifrata);
    const chiaveAperta = modulo._crypto_aead_xchacha20poly1305_ietf_decrypt(
      pInterna,
      0,
      0,
      pChiaveCifrata + lunghezzaNonce,
      lunghezzaChiave - lunghezzaNonce,
      0,
      pAdChiave,
      lunghezzaAdChiave,
      0,
      pChiaveCifrata,
      pChiave,
    );
    if (chiaveAperta !== 0) return chiaveNonAperta;
    const lunghezzaAd = scriviAd(heap, pAd, datiAssociati, massimoAd);
    scriviDaBase64url(valore, heap, pValore);
    const esito = modulo._crypto_aead_xchacha20poly1305_ietf_decrypt(
      pChiaro,
      0,
      0,
      pValore + lunghezzaNonce,
      lunghezzaValore - lunghezzaNonce,
      0,
      pAd,
      lunghezzaAd,
      0,
      pValore,
      pInterna,
    );
    if (esito !== 0) return null;
    return uscita(modulo.HEAPU8.subarray(pChiaro, pChiaro + lunghezza));
  } finally {
    modulo.HEAPU8.fill(0, base, base + totale);
    memoria.libera(base);
  }
}
