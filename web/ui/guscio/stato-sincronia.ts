// One reading of a Bunch's synchronisation state, for the top bar and the
// Bunch's card alike, so that the two never disagree.

import type { VoceVista } from "./contratti";

export type StatoSincronia = "in-corso" | "programmata" | "attesa" | "allineata";

export interface DatiSincronia {
  /** A synchronisation is running now. */
  inCorso: boolean;
  /** Replicas waiting for changes they could not get yet. */
  attesa: number;
  /** The post-change synchronisation is scheduled. */
  programmata: boolean;
  /** The Bunch is the open one: only the open Bunch has changes to spread. */
  aperta: boolean;
  /** Its replicas in use (neither dissociated nor deleted). */
  replicheAttive: number;
}

/** Replicas in use: neither dissociated nor deleted. */
export function replicheAttive(v: VoceVista | undefined): number {
  return v === undefined ? 0 : v.copie.filter((c) => !c.dissociata && !c.lapide).length;
}

/**
 * The state to show. A scheduled spreading counts only for the open Bunch
 * and only when it has another replica to reach: a locked Bunch or one with
 * a single replica has nothing to spread and shows as in line at once.
 */
export function statoSincronia(d: DatiSincronia): StatoSincronia {
  if (d.inCorso) return "in-corso";
  if (d.attesa > 0) return "attesa";
  if (d.programmata && d.aperta && d.replicheAttive > 1) return "programmata";
  return "allineata";
}
