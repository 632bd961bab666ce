// What the check screens give the shell: "È un Bunch?", "Cerca i Bunch…"
// and "Bunch su Drive…" are buttons of the Bunch panel, and "Verifica e
// ripara…" an entry of a Bunch's card; both sit below these screens, so the
// entries are handed over here. The shell's menu keeps none of them.

import { inApp, inAppAndroid } from "../../engine/luoghi";
import { agganciScheda, type PulsantePannello } from "../bunch";
import type { Schermi } from "../guscio";
import { traduci } from "../kit";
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

agganciScheda.ricerche = (ui) => {
  const pulsanti: PulsantePannello[] = [
    {
      icona: "verified_user",
      testo: traduci("È un Bunch?"),
      titolo: traduci("Dice se un file (anche dimenticato) è un Bunch, senza password"),
      fai: () => void apriEUnBunch(ui),
    },
  ];
  if (inApp() && !inAppAndroid()) {
    pulsanti.push({
      icona: "manage_search",
      testo: traduci("Cerca i Bunch…"),
      titolo: traduci("Cerca in una cartella i Bunch, anche rinominati o dimenticati"),
      fai: () => void apriCercaBunch(ui),
    });
  }
  if (driveDisponibile()) {
    pulsanti.push({
      icona: "cloud",
      testo: traduci("Bunch su Drive…"),
      titolo: traduci("Elenca i Bunch che morvel vede su Google Drive, anche dimenticati"),
      fai: () => void bunchSuDrive(ui),
    });
  }
  return pulsanti;
};

export const schermiVerifica: Schermi = { rotte: {} };
