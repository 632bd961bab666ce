// Keeping secrets out of libsodium's WebAssembly heap once they are done with.
//
// The library's JavaScript wrappers copy every argument (keys, passwords,
// plaintexts) into the heap, and copy every result out of it, then hand the
// buffers back to the allocator without clearing them: the bytes stay in the
// heap's free space until something happens to overwrite them, so a key would
// outlive the closing of its Bunch. The wrappers look the allocator up on the
// module at every call, so the allocator is wrapped once here: every buffer is
// remembered with its size on allocation and zeroed just before it is freed.
// What the library allocates inside C never reaches these functions, and it
// wipes its own secrets there.

interface ModuloSodio {
  _malloc(n: number): number;
  _free(p: number): void;
  HEAPU8: Uint8Array;
}

const custoditi = new WeakSet<object>();

/** The allocator as it was before the wrapping, for code that wipes its own buffers. */
export interface AllocatoreGrezzo {
  alloca(n: number): number;
  libera(p: number): void;
}

const grezzi = new WeakMap<object, AllocatoreGrezzo>();

/**
 * The module's own allocator, without the zeroing: for callers that zero
 * every buffer themselves before freeing it (going through the wrapper would
 * zero it twice and book each buffer in and out). Undefined for a module
 * that was never wrapped.
 */
export function allocatoreGrezzo(modulo: object): AllocatoreGrezzo | undefined {
  return grezzi.get(modulo);
}

function eModulo(m: unknown): m is ModuloSodio {
  if (typeof m !== "object" || m === null) return false;
  const o = m as Partial<ModuloSodio>;
  return (
    typeof o._malloc === "function" &&
    typeof o._free === "function" &&
    o.HEAPU8 instanceof Uint8Array
  );
}

/**
 * Makes every buffer the wrappers free be zeroed first. Harmless when called
 * again; a module that does not look like the expected one is left as it is
 * (the check on closing then reports what is left).
 */
export function custodisciMemoria(modulo: unknown): void {
  if (!eModulo(modulo) || custoditi.has(modulo)) return;
  const alloca = modulo._malloc.bind(modulo);
  const libera = modulo._free.bind(modulo);
  const misure = new Map<number, number>();
  modulo._malloc = (n: number): number => {
    const p = alloca(n);
    if (p !== 0) misure.set(p, n);
    return p;
  };
  modulo._free = (p: number): void => {
    const n = misure.get(p);
    if (n !== undefined) {
      misure.delete(p);
      // Read the heap afresh: it may have grown since the allocation.
      modulo.HEAPU8.fill(0, p, p + n);
    }
    libera(p);
  };
  grezzi.set(modulo, { alloca, libera });
  custoditi.add(modulo);
}
