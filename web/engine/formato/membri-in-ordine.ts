// Whether an object read from a stored text already has the shape a reader
// would give it, so that the reader can keep the parser's object instead of
// copying its members into a new one.

/**
 * Whether `o` is a plain object whose own members are `nomi`, each once and
 * in that order, and nothing else (no member it inherits is enumerable).
 */
export function membriInOrdine(o: object, nomi: readonly string[]): boolean {
  if (Object.getPrototypeOf(o) !== Object.prototype) return false;
  let n = 0;
  for (const nome in o) if (nome !== nomi[n++]) return false;
  return n === nomi.length;
}
