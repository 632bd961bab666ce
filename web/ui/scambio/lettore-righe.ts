// One JSON record per line: strict JSON first, the tolerant reader when the
// line needs a repair. A line JSON refuses costs far more than a good one
// (the engine builds an error with its message and stack only to have it
// dropped), and hand-made archives need a repair on line after line. So once
// a line has needed one, the next is tried with the tolerant reader first,
// which says whether it repaired anything: what it had to repair JSON would
// have refused, so the answer is the one the strict-then-tolerant order
// gives, without the refused attempt. A line it reads with no repair, or
// only in doubt, sends the reading back to the strict order.

import { leggiJsonTollerante, leggiJsonTolleranteConEsito } from "./json-tollerante";

export interface RigaLetta {
  valore: unknown;
  /** True when the line is not JSON and the tolerant reader repaired it. */
  riparata: boolean;
}

/** The strict-then-tolerant order; throws the tolerant reader's error. */
function inOrdine(riga: string): RigaLetta {
  try {
    return { valore: JSON.parse(riga) as unknown, riparata: false };
  } catch {
    return { valore: leggiJsonTollerante(riga), riparata: true };
  }
}

/**
 * A reader of the lines of one file, in order: each call answers as
 * `JSON.parse` would, or else as the tolerant reader does (or throws its
 * error), whichever is tried first.
 */
export function nuovoLettoreRighe(): (riga: string) => RigaLetta {
  let tollerante = false;
  return (riga) => {
    if (tollerante) {
      let prova;
      try {
        prova = leggiJsonTolleranteConEsito(riga);
      } catch {
        prova = null;
      }
      if (prova !== null && prova.riparato && !prova.dubbio) {
        return { valore: prova.valore, riparata: true };
      }
    }
    const letta = inOrdine(riga);
    tollerante = letta.riparata;
    return letta;
  };
}
