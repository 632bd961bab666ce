// What the check screens give the shell: the menu items of "È un Bunch?",
// "Cerca i Bunch…" and "Bunch su Drive…". "Verifica e ripara…" belongs on
// a Bunch's card, which sits below these screens: its entry is handed over
// here.

import { inApp } from "../../engine/luoghi";
import { agganciScheda } from "../bunch";
import type { Interfaccia, Schermi } from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { driveDisponibile } from "../../integrations";
import { apriCercaBunch } from "./cerca-bunch";
import { bunchSuDrive } from "./drive-bunch";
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
  if (driveDisponibile()) {
    voci.push({
      icona: "cloud",
      testo: traduci("Bunch su Drive…"),
      fai: () => void bunchSuDrive(ui),
    });
  }
  return voci;
}

export const schermiVerifica: Schermi = { rotte: {}, vociMenu: vociMenuVerifica };
