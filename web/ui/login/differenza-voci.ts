// How a list of entries differs from the one before it, when a few of its
// entries were replaced, removed or added and every other one is the very
// same object at a place shifted by them: what a save leaves of the Bunch's
// list. Walking both lists side by side compares references only, so the
// work that follows (testing a login against the search, building a row)
// is done for the changed entries alone.

/**
 * How many changed places a caller walks one by one: a save changes one or
 * two (and the duplicate-code marks it moves); past this many, as after a
 * synchronisation, a whole pass is the cheaper way.
 */
export const CAMBI_PUNTUALI = 64;

/** The entries only `prima` holds and those only `dopo` holds, by ascending position. */
export interface DifferenzaVoci {
  tolte: number[];
  aggiunte: number[];
}

/**
 * The places where `dopo` differs from `prima`: with the entries at `tolte`
 * taken out of `prima` and those at `aggiunte` out of `dopo`, the two are
 * the same objects in the same order. Null when more than `massimo` places
 * differ, as after a synchronisation: walking them one by one would then
 * cost more than the whole pass it saves.
 *
 * Each step looks one entry ahead only: an entry that moved far is seen as
 * taken out and added again, which is a longer answer but still a true one.
 */
export function differenzaVoci<T>(
  prima: readonly T[],
  dopo: readonly T[],
  massimo: number,
): DifferenzaVoci | null {
  const tolte: number[] = [];
  const aggiunte: number[] = [];
  let i = 0;
  let j = 0;
  while (i < prima.length && j < dopo.length) {
    if (prima[i] === dopo[j]) {
      i++;
      j++;
    } else if (i + 1 < prima.length && prima[i + 1] === dopo[j]) {
      tolte.push(i++);
    } else if (j + 1 < dopo.length && prima[i] === dopo[j + 1]) {
      aggiunte.push(j++);
    } else {
      tolte.push(i++);
      aggiunte.push(j++);
    }
    if (tolte.length + aggiunte.length > massimo) return null;
  }
  while (i < prima.length) tolte.push(i++);
  while (j < dopo.length) aggiunte.push(j++);
  return tolte.length + aggiunte.length > massimo ? null : { tolte, aggiunte };
}

/**
 * Where each entry of `prima` stands in `dopo`, by its place in `prima`:
 * -1 for one taken out. The kept entries fill, in order, the places of
 * `dopo` that hold no addition.
 */
export function postiDopo(d: DifferenzaVoci, quante: number): Int32Array {
  const posti = new Int32Array(quante);
  let t = 0;
  let a = 0;
  let j = 0;
  for (let i = 0; i < quante; i++) {
    if (d.tolte[t] === i) {
      posti[i] = -1;
      t++;
      continue;
    }
    while (d.aggiunte[a] === j) {
      a++;
      j++;
    }
    posti[i] = j++;
  }
  return posti;
}
