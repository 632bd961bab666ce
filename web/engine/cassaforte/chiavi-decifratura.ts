// The order in which the Bunch keys are tried on what this Bunch encrypted.

import { stessiByte } from "../cripto";
import type { StatoCassaforte } from "./stato-cassaforte";

/** The Bunch keys to try: trusted ones newest epoch first, then untrusted ones; no key twice. */
export function chiaviDecifratura(c: StatoCassaforte): Uint8Array[] {
  // A Bunch that never changed its key has one: asked once per segment while
  // it opens, so the common case makes no sorted copies.
  if (c.chiavi.length === 1) return [c.chiavi[0]!.k];
  const fidate = c.chiavi.filter((k) => k.fidata).sort((a, b) => b.epoca - a.epoca);
  const altre = c.chiavi.filter((k) => !k.fidata);
  const elenco: Uint8Array[] = [];
  for (const { k } of [...fidate, ...altre]) {
    if (!elenco.some((x) => stessiByte(x, k))) elenco.push(k);
  }
  return elenco;
}
