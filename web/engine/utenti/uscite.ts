// Leaving a Bunch cuts the leaver's writes off. Her own exit lists the
// signed segments she wrote until then; those stay. Afterwards only a
// segment that does nothing but write the user map or delete her own
// private logins counts (the exit itself, which cannot list its own
// segment): anything else signed with her key is refused, so a departed
// user, or whoever holds her key, can no longer change what the others read.
//
// Only her first exit draws the line. A later exit entry is her own word
// too, written when she was already out: were the lists of all her exits
// added up, she could write a segment after leaving and then an exit that
// lists it. A segment counts only when every exit of hers lists it, so the
// earliest one always bounds what stays, whatever dates the others carry.

import { proprietarioDaRec } from "./buste";
import type { StatoUtenti } from "./risoluzione";

/** The user map's record. */
export const REC_UTENTI = "~utenti";

/** Departed (not revoked) user id → the segments every accepted exit of hers lists. */
export function segmentiUsciti(stato: StatoUtenti): Map<string, Set<string>> {
  const revocati = new Set(stato.revoche.map((r) => r.id));
  const m = new Map<string, Set<string>>();
  for (const x of stato.uscite) {
    // A revocation already names the segments that count, and it wins.
    if (revocati.has(x.id)) continue;
    const elencati = new Set(x.segmenti.filter((n): n is string => typeof n === "string"));
    const prima = m.get(x.id);
    m.set(
      x.id,
      prima === undefined ? elencati : new Set([...prima].filter((n) => elencati.has(n))),
    );
  }
  return m;
}

/** Whether every operation writes the user map or deletes one of the author's own private logins. */
export function soloUscita(autore: string, ops: readonly { rec: string; tipo: string }[]): boolean {
  return (
    ops.length > 0 &&
    ops.every((op) =>
      op.tipo === "scrivi"
        ? op.rec === REC_UTENTI
        : op.tipo === "elimina" && proprietarioDaRec(op.rec) === autore,
    )
  );
}

/** Whether a departed author's signed segment counts. */
export function ammessoDopoUscita(
  usciti: ReadonlyMap<string, ReadonlySet<string>>,
  autore: string,
  segmento: string,
  ops: readonly { rec: string; tipo: string }[],
): boolean {
  const elencati = usciti.get(autore);
  return elencati === undefined || elencati.has(segmento) || soloUscita(autore, ops);
}
