// When a new segment policy needs no second pass over the segments.
//
// With users, the first pass reads under the policy in force, derives the
// policy from what it read and, when the two differ, forgets everything and
// reads again under the new one. The one-day rule for map entries is not
// monotone (a segment taken in can make an entry stop counting, and with it
// a signer), so what a pass accepts depends on the order in which it meets
// the segments: a second pass cannot simply keep what the first accepted.
//
// It gives the same result, though, when the first pass started from
// nothing and took in every raw segment at first sight, each one signed,
// with the decryption keys unchanged throughout, and the new policy differs
// from the old only in which unsigned segments came before users (`prima`):
//
// - a pass meets the segments in the same order each time, and with the same
//   keys each decrypts to the same content, so the second pass would meet
//   each signed segment with the same state the first had built before it;
// - a signed segment's fate depends on that state, its own bytes, the clock
//   (a segment not too far ahead then is not later) and the policy's
//   excluded and departed users, which are unchanged; `prima` only decides
//   unsigned segments, and there are none.
//
// So each step repeats the first pass's, and the state at the end is the one
// the first pass left: the reading keeps it and only takes the new policy.

import type { PoliticaSegmenti } from "./stato-cassaforte";

function insiemiUguali(x: ReadonlySet<string>, y: ReadonlySet<string>): boolean {
  return x.size === y.size && [...x].every((n) => y.has(n));
}

function mappeUguali(x: Map<string, Set<string>>, y: Map<string, Set<string>>): boolean {
  return (
    x.size === y.size &&
    [...x].every(([utente, nomi]) => {
      const altri = y.get(utente);
      return altri !== undefined && insiemiUguali(nomi, altri);
    })
  );
}

/** Whether two policies decide every signed segment alike (they differ at most in `prima`). */
export function stesseRegoleFirmati(a: PoliticaSegmenti, b: PoliticaSegmenti): boolean {
  return mappeUguali(a.esclusi, b.esclusi) && mappeUguali(a.usciti, b.usciti);
}

/** What a pass saw that a second one under a policy deciding signed segments alike would repeat. */
export class PassataUnica {
  private valida: boolean;

  /** `vuoto`: the pass starts with nothing accepted. */
  constructor(vuoto: boolean) {
    this.valida = vuoto;
  }

  /** A segment met in the pass's first sweep: taken in signed, or not. */
  incontrato(accoltoFirmato: boolean): void {
    if (!accoltoFirmato) this.valida = false;
  }

  /** The decryption keys changed during the pass. */
  chiaviCambiate(): void {
    this.valida = false;
  }

  /** Whether the pass can stand for one under `nuova` after `vecchia`. */
  vale(vecchia: PoliticaSegmenti, nuova: PoliticaSegmenti): boolean {
    return this.valida && stesseRegoleFirmati(vecchia, nuova);
  }
}
