// A segment's text encrypted and its content address taken in libsodium's
// heap.
//
// A segment is named by the hash of its encrypted bytes. Made in two steps,
// the text is first encoded into an array of its own, copied into the heap
// to be encrypted, the result copied out, then copied in again to be hashed:
// for the one segment that carries a whole Bunch (a change of password
// writes 10,000 logins at once, about 10 MB) those copies and their wipes
// cost more than the cipher. Here the text is encoded straight into the
// heap, encrypted and hashed where it lies, and the result copied out once;
// the encryption's buffer is wiped before it is freed, on every path.

import sodium from "libsodium-wrappers-sumo";
import { misure } from "../base";
import { allocatore, cifraNelHeap, moduloAead } from "./aead-diretta";
import { nonceCasuale } from "./nonce";
import { cifra, improntaHex } from "./primitivi";
import { codificaUtf8, inHex } from "./codifiche";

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
 * Where the stored bytes of a segment go once named: given their content
 * address and length, an array of exactly that length (a place in a larger
 * buffer, such as the container they will be framed in) into which they
 * are copied once, straight from the heap.
 */
export type PostoSegmento = (impronta: string, lunghezza: number) => Uint8Array;

const nuovoPosto: PostoSegmento = (_, lunghezza) => new Uint8Array(lunghezza);

function inPosto(posa: PostoSegmento, impronta: string, lunghezza: number): Uint8Array {
  const posto = posa(impronta, lunghezza);
  if (posto.length !== lunghezza) throw new Error("Posto del segmento di lunghezza errata.");
  return posto;
}

/**
 * `cifraSegmento` with the given nonce: the same bytes as `cifra` of the
 * text's UTF-8 with that nonce, hashed where `cifraNelHeap` leaves them.
 * Lengths are the caller's to check.
 */
export function cifraSegmentoNelHeap(
  m: ModuloSegmento,
  chiave: Uint8Array,
  nonce: Uint8Array,
  testo: string,
  datiAssociati: string,
  posa: PostoSegmento = nuovoPosto,
): SegmentoCifrato {
  return cifraNelHeap(m, chiave, nonce, testo, datiAssociati, (vista) => {
    // The view's offset is its place in the heap, which a later allocation
    // may grow but never moves.
    const pDati = vista.byteOffset;
    const lunghezzaDati = vista.length;
    const d = misure.impronta;
    const memoria = allocatore(m);
    const pImpronta = memoria.alloca(d);
    if (pImpronta === 0) throw new Error("Memoria insufficiente per cifrare.");
    let impronta: string;
    try {
      if (m._crypto_generichash(pImpronta, d, pDati, lunghezzaDati, 0, 0, 0) !== 0) {
        throw new Error("Impronta non riuscita.");
      }
      impronta = inHex(m.HEAPU8.subarray(pImpronta, pImpronta + d));
    } finally {
      memoria.libera(pImpronta);
    }
    // Read the heap afresh: the digest's allocation may have grown it.
    const dati = inPosto(posa, impronta, lunghezzaDati);
    dati.set(m.HEAPU8.subarray(pDati, pDati + lunghezzaDati));
    return { dati, impronta };
  });
}

/**
 * A segment's text encrypted as `cifra` encrypts its UTF-8 (a fresh nonce),
 * with the content address of the result; over a module that does not look
 * like the expected one, through `cifra` and the library's hash. The stored
 * bytes are copied into the place `posa` gives (a new array by default).
 */
export function cifraSegmento(
  chiave: Uint8Array,
  testo: string,
  datiAssociati: string,
  posa: PostoSegmento = nuovoPosto,
): SegmentoCifrato {
  if (!(chiave instanceof Uint8Array) || chiave.length !== misure.chiave) {
    throw new Error("Chiave di lunghezza errata.");
  }
  const m = moduloPronto();
  if (m !== undefined) {
    return cifraSegmentoNelHeap(m, chiave, nonceCasuale(misure.nonce), testo, datiAssociati, posa);
  }
  const cifrati = cifra(chiave, codificaUtf8(testo), datiAssociati);
  const impronta = improntaHex(cifrati);
  const dati = inPosto(posa, impronta, cifrati.length);
  dati.set(cifrati);
  return { dati, impronta };
}
