// The content addresses of many blocks of one file, checked with the file
// copied once into libsodium's heap: one copy in and one wipe for the whole
// file, where hashing block by block copied each block in and wiped it
// after, and that handling cost a reader of 10,000 blocks more than the
// copies themselves. Each block is hashed where it lies in the heap.

import { misure } from "../base";
import { moduloPronto, type ModuloImpronta } from "./impronta-diretta";
import { allocatoreGrezzo } from "./memoria-sodio";

/** Above this a file is hashed block by block: the heap is not grown to hold it whole. */
export const massimoLotto = 64 << 20;

const esadecimali = Array.from("0123456789abcdef", (c) => c.charCodeAt(0));

/** A file's bytes in the heap, for checking its blocks' hashes; `chiudi` wipes and frees it. */
export class LottoImpronte {
  private constructor(
    private readonly m: ModuloImpronta,
    private readonly libera: (p: number) => void,
    /** The digest's place, then the file's bytes. */
    private base: number,
    private readonly lunghezza: number,
  ) {}

  /**
   * `dati` copied into the heap, or undefined when the library is not
   * ready, the file is above `massimoLotto` or the heap has no room: the
   * caller then hashes block by block.
   */
  static apri(dati: Uint8Array): LottoImpronte | undefined {
    if (dati.length > massimoLotto) return undefined;
    const m = moduloPronto();
    if (m === undefined) return undefined;
    // Wiped here before it is freed: the wrapper's zeroing allocator would wipe it twice.
    const grezzo = allocatoreGrezzo(m);
    const alloca = grezzo ? grezzo.alloca : (n: number) => m._malloc(n);
    const libera = grezzo ? grezzo.libera : (p: number) => m._free(p);
    const base = alloca(misure.impronta + dati.length);
    if (base === 0) return undefined;
    // Read the heap after the allocation: it may have grown.
    m.HEAPU8.set(dati, base + misure.impronta);
    return new LottoImpronte(m, libera, base, dati.length);
  }

  /**
   * True when the 32 bytes of `testo` from `inizioH` spell, in lower-case
   * hex, the content address of the file's bytes from `da` to `a`.
   */
  uguale(da: number, a: number, testo: Uint8Array, inizioH: number): boolean {
    const d = misure.impronta;
    if (this.base === 0 || da < 0 || a < da || a > this.lunghezza) {
      throw new Error("Impronta fuori dal file copiato.");
    }
    const m = this.m;
    if (m._crypto_generichash(this.base, d, this.base + d + da, a - da, 0, 0, 0) !== 0) {
      throw new Error("Impronta non riuscita.");
    }
    const heap = m.HEAPU8;
    for (let i = 0; i < d; i++) {
      const b = heap[this.base + i]!;
      if (
        testo[inizioH + 2 * i] !== esadecimali[b >> 4] ||
        testo[inizioH + 2 * i + 1] !== esadecimali[b & 15]
      ) {
        return false;
      }
    }
    return true;
  }

  /** Wipes the copy and its digest and frees them; harmless when called again. */
  chiudi(): void {
    if (this.base === 0) return;
    this.m.HEAPU8.fill(0, this.base, this.base + misure.impronta + this.lunghezza);
    this.libera(this.base);
    this.base = 0;
  }
}
