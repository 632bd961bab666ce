// A number for a block's name, so that the first block of each name can be
// found in a table of typed numbers instead of a map of name texts: a check
// of three replicas of 10,000 blocks spent most of its time over the bare
// reading in making and collecting those maps. Equal names always give the
// same number; equal numbers say nothing by themselves, so whoever finds one
// still compares the names byte by byte.

// The starting state is drawn once per run: the numbers are never stored,
// and a file crafted so that many of its names share one number (which
// would make every lookup walk them all) cannot be made in advance.
const baseFnv = globalThis.crypto.getRandomValues(new Int32Array(1))[0]! | 1;
const primoFnv = 0x01000193;

/** The number of the name whose bytes lie from `da` to `a` (FNV-1a, 32 bits, from a drawn start). */
export function chiaveNome(dati: Uint8Array, da: number, a: number): number {
  let h = baseFnv;
  for (let p = da; p < a; p++) h = Math.imul(h ^ dati[p]!, primoFnv);
  return h | 0;
}

/**
 * The number of a name given as a text: the same as over its bytes for every
 * name a block may bear (plain ASCII), one code unit per byte otherwise.
 */
export function chiaveTesto(nome: string): number {
  let h = baseFnv;
  for (let i = 0; i < nome.length; i++) h = Math.imul(h ^ nome.charCodeAt(i), primoFnv);
  return h | 0;
}
