// Equal times within one header made one text. The parser makes a new text
// for every time in a header, and most of a header's times are the same
// instant (a new login's attributes share its creation; those a save did
// not change keep theirs): while a Bunch is open every header is kept, and
// these copies were a quarter of what it held.

/** How many distinct times of one header are remembered; a header has a few. */
const massimo = 8;

/**
 * `t` itself, or the equal text already among `visti` (the times met so far
 * in this header, which it joins while there is room).
 */
export function tempoCondiviso(visti: string[], t: string): string {
  // Indexed: asked for every attribute of every header a Bunch opens, and a
  // loop over an iterator makes an object per step until it is optimised.
  for (let i = 0; i < visti.length; i++) if (visti[i] === t) return visti[i]!;
  if (visti.length < massimo) visti.push(t);
  return t;
}
