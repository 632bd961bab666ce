// Long lists keep only the rows in view, plus a margin, in the document;
// spacers above and below stand for the rest, so the scroll bar stays true.

/**
 * The rows [da, a) to draw: those that meet the band [alto, basso) in the
 * list's own pixels, widened by `margine` rows on each side. `cima(i)` is
 * the top of row i and `cima(n)` the bottom of the last one, never
 * decreasing.
 */
export function finestraRighe(
  n: number,
  cima: (i: number) => number,
  alto: number,
  basso: number,
  margine: number,
): { da: number; a: number } {
  // First row whose bottom is below `alto`.
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const m = (lo + hi) >> 1;
    if (cima(m + 1) > alto) hi = m;
    else lo = m + 1;
  }
  const primo = lo;
  // First row that starts at or below `basso`.
  hi = n;
  while (lo < hi) {
    const m = (lo + hi) >> 1;
    if (cima(m) >= basso) hi = m;
    else lo = m + 1;
  }
  const da = Math.max(0, Math.min(primo, n) - margine);
  const a = Math.min(n, Math.max(lo, da) + margine);
  return { da, a };
}
