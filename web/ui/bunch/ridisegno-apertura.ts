// Whether the screens are drawn again once the work after an opening
// (realignment, users, sister files, deposits) has ended. Drawing the login
// list of a large Bunch again costs as much as its first drawing and takes
// the search box from under the user's typing: it is skipped only when that
// work visibly changed nothing on it.

import type { CassaforteVista } from "../guscio";

/**
 * The open Bunch's list as identifiers only: each login's record and current
 * version, in the list's order. Any change to a login gives it a new version;
 * nothing decrypted is kept, as the Bunch may be locked before the work ends.
 */
export function fotoElenco(c: CassaforteVista | null): string | null {
  if (c === null) return null;
  try {
    return c
      .elenco(true)
      .map((v) => v.rec + " " + v.versione)
      .join("\n");
  } catch {
    // Not known: the screens are drawn again.
    return null;
  }
}

/**
 * True unless nothing was announced, the Bunch has no users (whose work may
 * change what this user may do without touching a login), and either nothing
 * came from the replicas (`arrivato` false) or the list is the same as in
 * `prima`. When nothing came, whatever differs from `prima` is the user's
 * own saves made while the work ran: the screens already show them, and
 * drawing again would throw away the detail or the search being used.
 */
export function ridisegnoNecessario(
  prima: string | null,
  c: CassaforteVista | null,
  annunciato: boolean,
  arrivato = true,
): boolean {
  if (prima === null || c === null || annunciato || c.multiutente?.() === true) return true;
  return arrivato && fotoElenco(c) !== prima;
}

/**
 * Whether segments came from the replicas between two readings of the
 * manager's count; a count not known says they may have.
 */
export function arrivatoDaFuori(prima: number | undefined, ora: number | undefined): boolean {
  return prima === undefined || ora === undefined || ora !== prima;
}
