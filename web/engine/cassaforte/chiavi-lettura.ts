// The keys a reading tries, shared by the passes of an opening and the
// signature check that runs before them.
import { stessiByte } from "../cripto";
import type { StatoCassaforte } from "./stato-cassaforte";

/** The trusted keys newest epoch first, then the others, each key once. */
export function chiaviDecifratura(c: StatoCassaforte): Uint8Array[] {
  const fidate = c.chiavi.filter((k) => k.fidata).sort((a, b) => b.epoca - a.epoca);
  const altre = c.chiavi.filter((k) => !k.fidata);
  const elenco: Uint8Array[] = [];
  for (const { k } of [...fidate, ...altre]) {
    if (!elenco.some((x) => stessiByte(x, k))) elenco.push(k);
  }
  return elenco;
}

export function epocheDi(c: StatoCassaforte, chiave: Uint8Array): number[] {
  return c.chiavi.filter((k) => k.fidata && stessiByte(k.k, chiave)).map((k) => k.epoca);
}
