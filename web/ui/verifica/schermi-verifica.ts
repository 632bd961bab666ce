// What the check screens give the shell: the menu items of "È un Bunch?"
// and "Cerca i Bunch…". "Verifica e ripara…" belongs on a Bunch's card,
// which sits below these screens: its entry is handed over here.

import { inApp } from "../../engine/luoghi";
import { agganciScheda } from "../bunch";
import type { Interfaccia, Schermi } from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { apriCercaBunch } from "./cerca-bunch";
import { apriEUnBunch } from "./dialogo-esame";
import { gestoreVerifica } from "./bersagli";
import { apriVerifica } from "./rapporto-verifica";

agganciScheda.verifica = {
  puo: (ui) => gestoreVerifica(ui.gestore),
  apri: (ui, v) => void apriVerifica(ui, v),
};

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
