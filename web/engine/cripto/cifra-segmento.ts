// A segment's text encrypted and its content address taken in one heap
// buffer of libsodium.
//
// A segment is named by the hash of its encrypted bytes. Made in two steps,
// the text is first encoded into an array of its own, copied into the heap
// to be encrypted, the result copied out, then copied in again to be hashed:
// for the one segment that carries a whole Bunch (a change of password
// writes 10,000 logins at once, about 10 MB) those copies and their wipes
// cost more than the cipher. Here the text is encoded straight into the
// heap, encrypted and hashed where it lies, and the result copied out once.
// The buffer is wiped before it is freed, on every path.

import sodium from "libsodium-wrappers-sumo";
import { misure } from "../base";
import { moduloAead } from "./aead-diretta";
import { allocatoreGrezzo } from "./memoria-sodio";
import { nonceCasuale } from "./nonce";
import { cifra, improntaHex } from "./primitivi";
import { codificaUtf8, inHex } from "./codifiche";

const codificatore = new TextEncoder();

const TAG = 16;

type ModuloSegmento = NonNullable<ReturnType<typeof moduloAead>> & {
  _crypto_generichash(
    out: number,
    outlen: number,
    inp: number,
    inlen: number,
    inlenAlto: number,
    key: number,
    keylen: number,
  ): number;
};

/** The stored bytes of a segment (nonce, ciphertext, tag) and their content address. */
export interface SegmentoCifrato {
  dati: Uint8Array;
  /** BLAKE2b-128 of `dati` in lower-case hex, as `improntaDiretta` gives it. */
  impronta: string;
}

let modulo: ModuloSegmento | undefined;
let cercato = false;

function moduloPronto(): ModuloSegmento | undefined {
  if (!cercato) {
    // Only once the library is ready (every caller awaits `sodioPronto`).
    const interno = (sodium as unknown as { libsodium?: unknown }).libsodium;
    const m = moduloAead(interno) as ModuloSegmento | undefined;
    if (m === undefined || typeof m._crypto_generichash !== "function") return undefined;
    modulo = m;
    cercato = true;
  }
  return modulo;
}

/**
 * `cifraSegmentoNelHeap` with the given nonce: the same bytes as `cifra` of
 * the text's UTF-8 with that nonce. Lengths are the caller's to check.
 */
export function cifraSegmentoNelHeap(
  m: ModuloSegmento,
  chiave: Uint8Array,
  nonce: Uint8Array,
  testo: string,
  datiAssociati: string,
): SegmentoCifrato {
  const d = misure.impronta;
  // UTF-8 takes at most three bytes per UTF-16 unit.
  const massimoAd = datiAssociati.length * 3;
  const massimoChiaro = testo.length * 3;
  const totale = chiave.length + massimoAd + massimoChiaro + nonce.length + massimoChiaro + TAG + d;
  const memoria = allocatoreGrezzo(m) ?? {
    alloca: (n: number) => m._malloc(n),
    libera: (p: number) => m._free(p),
  };
  const base = memoria.alloca(totale);
  if (base === 0) throw new Error("Memoria insufficiente per cifrare.");
  try {
    // Read the heap after the allocation: it may have grown.
    const heap = m.HEAPU8;
    const pChiave = base;
    const pAd = pChiave + chiave.length;
    const pChiaro = pAd + massimoAd;
    const pNonce = pChiaro + massimoChiaro;
    const pCifrato = pNonce + nonce.length;
    const pImpronta = pCifrato + massimoChiaro + TAG;
    heap.set(chiave, pChiave);
    const lunghezzaAd = codificatore.encodeInto(
      datiAssociati,
      heap.subarray(pAd, pAd + massimoAd),
    ).written;
    const lunghezza = codificatore.encodeInto(
      testo,
      heap.subarray(pChiaro, pChiaro + massimoChiaro),
    ).written;
    heap.set(nonce, pNonce);
    const esito = m._crypto_aead_xchacha20poly1305_ietf_encrypt(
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
    const lunghezzaDati = nonce.length + lunghezza + TAG;
    if (m._crypto_generichash(pImpronta, d, pNonce, lunghezzaDati, 0, 0, 0) !== 0) {
      throw new Error("Impronta non riuscita.");
    }
    const vista = m.HEAPU8;
    return {
      dati: vista.slice(pNonce, pNonce + lunghezzaDati),
      impronta: inHex(vista.subarray(pImpronta, pImpronta + d)),
    };
  } finally {
    m.HEAPU8.fill(0, base, base + totale);
    memoria.libera(base);
  }
}

/**
 * A segment's text encrypted as `cifra` encrypts its UTF-8 (a fresh nonce),
 * with the content address of the result; over a module that does not look
 * like the expected one, through `cifra` and the library's hash.
 */
export function cifraSegmento(
  chiave: Uint8Array,
  testo: string,
  datiAssociati: string,
): SegmentoCifrato {
  if (!(chiave instanceof Uint8Array) || chiave.length !== misure.chiave) {
    throw new Error("Chiave di lunghezza errata.");
  }
  const m = moduloPronto();
  if (m !== undefined) {
    return cifraSegmentoNelHeap(m, chiave, nonceCasuale(misure.nonce), testo, datiAssociati);
  }
  const dati = cifra(chiave, codificaUtf8(testo), datiAssociati);
  return { dati, impronta: improntaHex(dati) };
}
