// The pool of entries: every (map key, value) pair ever seen in any accepted
// version of the user map, each with the segments that brought it. A later
// version that lacks an entry never takes it away.

import { jsonCompatto } from "../cripto";
import type { Origine, VocePool } from "./voci";

/** The pool under construction, keyed by map key, NUL and the value's compact JSON. */
export type Pool = Map<string, VocePool>;

/**
 * Adds the entries of one version's `voci` object, brought by one segment.
 * Only the object's own members are read, so a key such as "__proto__"
 * is an entry like any other and reaches no prototype.
 */
export function aggiungiVoci(pool: Pool, voci: unknown, origine: Origine): void {
  if (typeof voci !== "object" || voci === null || Array.isArray(voci)) return;
  for (const chiave of Object.keys(voci)) {
    const valore: unknown = (voci as Record<string, unknown>)[chiave];
    let forma: string;
    try {
      forma = jsonCompatto(valore) ?? "";
    } catch {
      continue;
    }
    const id = chiave + "\u0000" + forma;
    const esistente = pool.get(id);
    if (!esistente) {
      pool.set(id, { chiave, valore, origini: [copiaOrigine(origine)] });
    } else if (!esistente.origini.some((o) => o.segmento === origine.segmento)) {
      esistente.origini.push(copiaOrigine(origine));
    }
  }
}

function copiaOrigine(o: Origine): Origine {
  const c: Origine = { segmento: o.segmento, epoche: [...o.epoche] };
  if (o.chiave !== undefined) c.chiave = o.chiave;
  return c;
}
