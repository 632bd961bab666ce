// What a place choice hands back, kept apart so that the choice of each
// platform's kinds can name it without importing the choice itself.

import type { Luogo } from "../../engine/luoghi";
import type { InfoLuogo } from "../guscio";

/** Why a place is being chosen: a new Bunch, a new replica, an existing one. */
export type ModoLuogo = "crea" | "sorella" | "aggiungi";

export interface LuogoScelto {
  luogo: Luogo;
  info: InfoLuogo;
}
