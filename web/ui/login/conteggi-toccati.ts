// Whether a change of the list moves any count the quick filters show.
// After a save the list holds the same entry objects but the saved one (and
// any whose duplicate-code mark changed): comparing only those with the
// entries they replace tells whether the chips must be counted again, so a
// save that changes a description walks nothing to count.

import type { VoceLogin } from "../guscio";
import { differenzaVoci } from "./differenza-voci";

/** What of an entry the chips count: gone, obsolete, its type, in conflict, deposited. */
function contato(v: VoceLogin): string {
  return JSON.stringify([
    v.eliminato,
    v.testata.obsoleto !== undefined,
    v.testata.attr.tipo.v,
    v.conflitti > 0 || v.codiceDoppio,
    (v.testata.origine ?? "").startsWith("deposito"),
  ]);
}

/** Whether the chips' counts over `dopo` may differ from those over `prima`. */
export function conteggiToccati(prima: readonly VoceLogin[], dopo: readonly VoceLogin[]): boolean {
  if (prima.length !== dopo.length) return true;
  // Beyond a few, as after a synchronisation, counting again costs less than comparing.
  const d = differenzaVoci(prima, dopo, 32);
  if (d === null) return true;
  const vecchie = new Map<string, VoceLogin>();
  for (const t of d.tolte) vecchie.set((prima[t] as VoceLogin).rec, prima[t] as VoceLogin);
  return d.aggiunte.some((a) => {
    const v = dopo[a] as VoceLogin;
    const vecchia = vecchie.get(v.rec);
    return vecchia === undefined || contato(vecchia) !== contato(v);
  });
}
