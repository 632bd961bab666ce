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

const codificatore = new TextEncoder();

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
}

/** The module if it offers what is needed here, otherwise undefined. */
export function moduloAead(modulo: unknown): ModuloAead | undefined {
  if (typeof modulo !== "object" || modulo === null) return undefined;
  const m = modulo as Partial<ModuloAead>;
  return typeof m._malloc === "function" &&
    typeof m._free === "function" &&
    m.HEAPU8 instanceof Uint8Array &&
    typeof m._crypto_aead_xchacha20poly1305_ietf_encrypt === "function"
    ? (m as ModuloAead)
    : undefined;
}

const TAG = 16;

/**
 * The nonce followed by the XChaCha20-Poly1305 ciphertext and tag of the
 * plaintext under the key, bound to the UTF-8 of the associated data: the
 * same bytes as the library's own wrapper with the same nonce. Lengths are
 * the caller's to check (key 32 bytes, nonce 24).
 */
export function cifraNelHeap(
  modulo: ModuloAead,
  chiave: Uint8Array,
  nonce: Uint8Array,
  chiaro: Uint8Array,
  datiAssociati: string,
): Uint8Array {
  // UTF-8 takes at most three bytes per UTF-16 unit.
  const massimoAd = datiAssociati.length * 3;
  const totale = chiave.length + massimoAd + chiaro.length + nonce.length + chiaro.length + TAG;
  const base = modulo._malloc(totale);
  if (base === 0) throw new Error("Memoria insufficiente per cifrare.");
  try {
    // Read the heap after the allocation: it may have grown.
    const heap = modulo.HEAPU8;
    const pChiave = base;
    const pAd = pChiave + chiave.length;
    const lunghezzaAd = codificatore.encodeInto(
      datiAssociati,
      heap.subarray(pAd, pAd + massimoAd),
    ).written;
    const pChiaro = pAd + massimoAd;
    const pNonce = pChiaro + chiaro.length;
    const pCifrato = pNonce + nonce.length;
    heap.set(chiave, pChiave);
    heap.set(chiaro, pChiaro);
    heap.set(nonce, pNonce);
    const esito = modulo._crypto_aead_xchacha20poly1305_ietf_encrypt(
      pCifrato,
      0,
      pChiaro,
      chiaro.length,
      0,
      pAd,
      lunghezzaAd,
      0,
      0,
      pNonce,
      pChiave,
    );
    if (esito !== 0) throw new Error("Cifratura non riuscita.");
    return modulo.HEAPU8.slice(pNonce, pCifrato + chiaro.length + TAG);
  } finally {
    modulo.HEAPU8.fill(0, base, base + totale);
    modulo._free(base);
  }
}
