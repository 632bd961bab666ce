// An unlock may start deriving before the Bunch's header has been read: the
// registry remembers the salt and parameters of every Bunch it knows, and
// they are almost always those of the file. The derivation started early is
// handed to the first caller asking for the very same password, salt and
// parameters; a caller asking for anything else derives afresh, so a key is
// never taken from a header other than the one the caller read. A derivation
// nobody took is wiped when the unlock ends.

import { derivaChiaveAsincrona as derivaNelLavoratore } from "./derivazione";
import { controllaParametriKdf } from "./primitivi";

interface Anticipata {
  password: string;
  sale: Uint8Array;
  ops: number;
  mem: number;
  chiave: Promise<Uint8Array>;
  presa: boolean;
}

const anticipate: Anticipata[] = [];

function stessoSale(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/** What `anticipaDerivazione` answers: `scarta` wipes the key when no one took it. */
export interface DerivazioneAnticipata {
  /** Whether a caller took the key (it owns it from then on). */
  presa(): boolean;
  /** Forgets the derivation; its key, once derived, is wiped unless a caller took it. */
  scarta(): Promise<void>;
}

/**
 * Starts deriving the key of `password` with the given salt and parameters,
 * for the next `derivaChiaveAsincrona` that asks for the same. Parameters the
 * derivation would refuse start nothing.
 */
export function anticipaDerivazione(
  password: string,
  sale: Uint8Array,
  ops: number,
  mem: number,
): DerivazioneAnticipata {
  let voce: Anticipata | null = null;
  try {
    controllaParametriKdf(sale, ops, mem);
    const chiave = derivaNelLavoratore(password, sale.slice(), ops, mem);
    // A failure is the taker's to see; untaken, it matters to no one.
    chiave.catch(() => undefined);
    voce = { password, sale: sale.slice(), ops, mem, chiave, presa: false };
    anticipate.push(voce);
  } catch {
    voce = null;
  }
  const propria = voce;
  return {
    presa: () => propria?.presa === true,
    scarta: async () => {
      if (propria === null || propria.presa) return; // the taker owns and wipes the key
      const i = anticipate.indexOf(propria);
      if (i < 0) return;
      anticipate.splice(i, 1);
      propria.password = "";
      try {
        (await propria.chiave).fill(0);
      } catch {
        // Nothing was derived: nothing to wipe.
      }
    },
  };
}

/**
 * The key of `password` for this salt and parameters: the derivation started
 * early for exactly these when there is one (taken once), else a new one.
 * The key is the caller's, to wipe after use.
 */
export function derivaChiaveAsincrona(
  password: string,
  sale: Uint8Array,
  ops: number,
  mem: number,
): Promise<Uint8Array> {
  const i = anticipate.findIndex(
    (a) => a.password === password && a.ops === ops && a.mem === mem && stessoSale(a.sale, sale),
  );
  if (i < 0) return derivaNelLavoratore(password, sale, ops, mem);
  const voce = anticipate.splice(i, 1)[0]!;
  voce.presa = true;
  voce.password = "";
  return voce.chiave;
}
