// What the check screens give the shell: the menu items of "È un Bunch?"
// and "Cerca i Bunch…". "Verifica e ripara…" belongs on a Bunch's card,
// which calls `apriVerifica`.

import { inApp } from "../../engine/luoghi";
import type { Interfaccia, Schermi } from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { apriCercaBunch } from "./cerca-bunch";
import { apriEUnBunch } from "./dialogo-esame";

function vociMenuVerifica(ui: Interfaccia): VoceMenu[] {
  const voci: VoceMenu[] = [
    { icona: "verified_user", testo: traduci("È un Bunch?"), fai: () => void apriEUnBunch(ui) },
  ];
  if (inApp()) {
    voci.push({
      icona: "manage_search",
      testo: traduci("Cerca i Bunch…"),
      fai: () => void apriCercaBunch(ui),
    });
  }
  return voci;
}

export const schermiVerifica: Schermi = { rotte: {}, vociMenu: vociMenuVerifica };
