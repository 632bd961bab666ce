// A login the user may only read has no editor to open: whichever way she
// comes to it (its address, the "e" key, a link kept from before her access
// changed), she stays on its detail and is told why, instead of typing
// changes the Bunch would refuse at the save.

import { traduci } from "../kit";
import { gestoreCompleto, type CassaforteVista, type GestoreVista } from "./contratti";
import type { Rotta } from "./rotte";

/** What the check reads of the open Bunch. */
export type PermessiLogin = Pick<CassaforteVista, "elenco" | "puoModificare">;

/** The open Bunch of a manager that shows one, else null. */
export function apertaDi(g: GestoreVista): PermessiLogin | null {
  return gestoreCompleto(g) ? g.aperta : null;
}

/**
 * Why route `r` may not open, as the notice to show; null when it may. Only
 * the editor of an existing login is held back: a new login, and a
 * duplicate, are the user's own.
 */
export function editorNegato(r: Rotta, c: PermessiLogin | null): string | null {
  if (r.vista !== "login" || r.modo !== "modifica" || r.rec === undefined || c === null) {
    return null;
  }
  const rec = r.rec;
  if (c.puoModificare?.(rec) !== false) return null;
  const t = c.elenco(true).find((v) => v.rec === rec)?.testata;
  const nome = t === undefined ? rec : t.attr.descrizione.v || t.codice;
  return traduci(
    "«{0}»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).",
    nome,
  );
}
