// The sisters the open Bunch remembers, as the card and the deletion read them.

import { MAPPA_SORELLE, sorelleDaMappa, type Sorella } from "../../engine/registro";
import { gestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";

/** The sisters of the open Bunch, when this is it; none otherwise. */
export function sorelleDi(ui: Interfaccia, v: VoceVista): Sorella[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== v.id || !g.aperta.mappa) return [];
  try {
    return sorelleDaMappa(g.aperta.mappa(MAPPA_SORELLE));
  } catch {
    return [];
  }
}
