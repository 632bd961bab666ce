// Leaving a Bunch cuts the leaver's writes off. Her own exit lists the
// signed segments she wrote until then; those stay. Afterwards only a
// segment that does nothing but write the user map or delete her own
// private logins counts (the exit itself, which cannot list its own
// segment): anything else signed with her key is refused, so a departed
// user, or whoever holds her key, can no longer change what the others read.

import { proprietarioDaRec } from "./buste";
import type { StatoUtenti } from "./risoluzione";

/** The user map's record. */
export const REC_UTENTI = "~utenti";

/** Departed (not revoked) user id → the segments her accepted exits list. */
export function segmentiUsciti(stato: StatoUtenti): Map<string, Set<string>> {
  const revocati = new Set(stato.revoche.map((r) => r.id));
  const m = new Map<string, Set<string>>();
  for (const x of stato.uscite) {
    // A revocation already names the segments that count, and it wins.
    if (revocati.has(x.id)) continue;
    const s = m.get(x.id) ?? new Set<string>();
    for (const n of x.segmenti) if (typeof n === "string") s.add(n);
    m.set(x.id, s);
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
