// The content address of a block (BLAKE2b-128 in lower-case hex) computed
// straight in libsodium's WebAssembly heap.
//
// The library's wrapper allocates, fills and frees (through the zeroing
// allocator, wiping) one heap buffer for the input and one for the digest at
// every call, and formats the digest through a throwaway array: reading a
// container of 10,000 blocks spent more in that than in the hash. Here one
// buffer, allocated once and grown only for a larger input, takes the bytes
// and the digest; what was copied in is wiped right after each hash.

import sodium from "libsodium-wrappers-sumo";
import { misure } from "../base";
import { improntaHex } from "./primitivi";

/** What this file uses of the library's module. */
interface ModuloImpronta {
  _malloc(n: number): number;
  _free(p: number): void;
  HEAPU8: Uint8Array;
  _crypto_generichash(
    out: number,
    outlen: number,
    inp: number,
    inlen: number,
    inlenAlto: number,
    key: number,
    keylen: number,
  ): number;
}

/** The module if it offers what is needed here, otherwise undefined. */
function moduloImpronta(modulo: unknown): ModuloImpronta | undefined {
  if (typeof modulo !== "object" || modulo === null) return undefined;
  const m = modulo as Partial<ModuloImpronta>;
  return typeof m._malloc === "function" &&
    typeof m._free === "function" &&
    m.HEAPU8 instanceof Uint8Array &&
    typeof m._crypto_generichash === "function"
    ? (m as ModuloImpronta)
    : undefined;
}

/** The character codes of "0123456789abcdef". */
const esadecimali = Array.from("0123456789abcdef", (c) => c.charCodeAt(0));
const cifre = new Uint8Array(2 * misure.impronta);

/** Above this an input gets a buffer of its own, freed after the hash, so the heap stays small. */
const massimoTenuto = 1 << 20;

let modulo: ModuloImpronta | undefined;
let cercato = false;
let area = 0;
let capienza = 0;

function moduloPronto(): ModuloImpronta | undefined {
  if (!cercato) {
    // Only once the library is ready (every caller awaits `sodioPronto`).
    const interno = (sodium as unknown as { libsodium?: unknown }).libsodium;
    const m = moduloImpronta(interno);
    if (m === undefined) return undefined;
    modulo = m;
    cercato = true;
  }
  return modulo;
}

/**
 * Hashes `byte` in `m`'s heap and hands the digest's place in the heap to
 * `leggi`, whose answer is returned; what was copied in is wiped after.
 */
function nelHeap<T>(
  m: ModuloImpronta,
  byte: Uint8Array,
  leggi: (heap: Uint8Array, base: number) => T,
): T {
  const d = misure.impronta;
  const serve = byte.length + d;
  let base: number;
  let proprio = false;
  if (serve > massimoTenuto) {
    base = m._malloc(serve);
    proprio = true;
  } else {
    if (serve > capienza) {
      if (area !== 0) m._free(area);
      const nuova = Math.max(serve, 64 * 1024);
      area = m._malloc(nuova);
      capienza = area === 0 ? 0 : nuova;
    }
    base = area;
  }
  if (base === 0) throw new Error("Memoria insufficiente per l'impronta.");
  const pDati = base + d;
  try {
    // Read the heap after the allocation: it may have grown.
    m.HEAPU8.set(byte, pDati);
    if (m._crypto_generichash(base, d, pDati, byte.length, 0, 0, 0) !== 0) {
      throw new Error("Impronta non riuscita.");
    }
    return leggi(m.HEAPU8, base);
  } finally {
    m.HEAPU8.fill(0, base, pDati + byte.length);
    if (proprio) m._free(base);
  }
}

/** The digest at `base` as lower-case hex. */
function inTesto(heap: Uint8Array, base: number): string {
  // The text is made in one step from its character codes: joined piece
  // by piece it would be a chain of pieces, flattened again at every compare.
  for (let i = 0; i < misure.impronta; i++) {
    const b = heap[base + i]!;
    cifre[2 * i] = esadecimali[b >> 4]!;
    cifre[2 * i + 1] = esadecimali[b & 15]!;
  }
  return String.fromCharCode.apply(null, cifre as unknown as number[]);
}

/**
 * The content address of a block, as `improntaHex`, without the wrapper's
 * allocations per call. Falls back to the wrapper over a module that does
 * not look like the expected one.
 */
export function improntaDiretta(byte: Uint8Array): string {
  const m = moduloPronto();
  return m === undefined ? improntaHex(byte) : nelHeap(m, byte, inTesto);
}

/**
 * True when `attesa` is the content address of `byte` (as `improntaDiretta`
 * would write it): the digest is compared where it lies, with no text made
 * for it, since a reader checks every block it reads this way.
 */
export function improntaUguale(byte: Uint8Array, attesa: string): boolean {
  if (attesa.length !== 2 * misure.impronta) return false;
  const m = moduloPronto();
  if (m === undefined) return improntaHex(byte) === attesa;
  return nelHeap(m, byte, (heap, base) => {
    for (let i = 0; i < misure.impronta; i++) {
      const b = heap[base + i]!;
      if (
        attesa.charCodeAt(2 * i) !== esadecimali[b >> 4] ||
        attesa.charCodeAt(2 * i + 1) !== esadecimali[b & 15]
      ) {
        return false;
      }
    }
    return true;
  });
}

/**
 * True when the 32 bytes of `testo` from `da` spell the content address of
 * `byte` in lower-case hex: as `improntaUguale`, for a hash that stands in a
 * header's bytes, so that no text is made for it.
 */
export function improntaUgualeByte(byte: Uint8Array, testo: Uint8Array, da: number): boolean {
  const m = moduloPronto();
  if (m === undefined) {
    let attesa = "";
    for (let i = 0; i < 2 * misure.impronta; i++) attesa += String.fromCharCode(testo[da + i]!);
    return improntaHex(byte) === attesa;
  }
  return nelHeap(m, byte, (heap, base) => {
    for (let i = 0; i < misure.impronta; i++) {
      const b = heap[base + i]!;
      if (
        testo[da + 2 * i] !== esadecimali[b >> 4] ||
        testo[da + 2 * i + 1] !== esadecimali[b & 15]
      ) {
        return false;
      }
    }
    return true;
  });
}
