// The exchange items of the shell's menu: importing an exported file or a
// sheet while a Bunch is open, the empty sheet at any time, and the export.

import { agganciScheda } from "../bunch";
import {
  gestoreCompleto,
  POSTO_MENU,
  type Interfaccia,
  type Schermi,
  type VoceMenuSchermi,
} from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { agganciLogin } from "../login";
import { dialogoEsporta } from "./dialogo-esporta";
import { importaFoglio, scaricaFoglio } from "./dialogo-foglio";
import { importaFile, puoImportare } from "./dialogo-importa";

function vociMenuScambio(ui: Interfaccia): VoceMenuSchermi[] {
  const g = ui.gestore;
  const voci: VoceMenuSchermi[] = [];
  const aperta = gestoreCompleto(g) ? g.aperta : null;
  if (aperta !== null && puoImportare(g)) {
    voci.push(
      {
        icona: "upload_file",
        testo: traduci("Importa un file esportato…"),
        fai: () => void importaFile(ui, importaFoglio),
        posto: POSTO_MENU.importaFile,
      },
      {
        icona: "table_view",
        testo: traduci("Importa un foglio Excel o Google…"),
        fai: () => void importaFoglio(ui),
        posto: POSTO_MENU.importaFoglio,
      },
    );
  }
  voci.push({
    icona: "download",
    testo: traduci("Scarica il foglio per importare…"),
    fai: () => void scaricaFoglio(ui),
    posto: POSTO_MENU.scaricaFoglio,
  });
  const voce = aperta !== null && gestoreCompleto(g) ? g.registro.voce(aperta.id) : undefined;
  if (voce)
    voci.push({
      icona: "download",
      testo: traduci("Esporta i login"),
      fai: () => void dialogoEsporta(ui, voce),
    });
  return voci;
}

// An empty Bunch's list offers the same imports and the empty sheet.
agganciLogin.azioniBunchVuoto = (ui) => {
  const g = ui.gestore;
  const voci: VoceMenu[] = [];
  if (gestoreCompleto(g) && g.aperta !== null && puoImportare(g)) {
    voci.push(
      {
        icona: "upload_file",
        testo: traduci("Importa un file"),
        fai: () => void importaFile(ui, importaFoglio),
      },
      {
        icona: "table_view",
        testo: traduci("Importa un foglio"),
        fai: () => void importaFoglio(ui),
      },
    );
  }
  voci.push({
    icona: "download",
    testo: traduci("Scarica il foglio vuoto"),
    fai: () => void scaricaFoglio(ui),
  });
  return voci;
};

// The Bunch card's "Esporta…" opens the same choice.
agganciScheda.esporta = (ui, v, esportaBunch) => void dialogoEsporta(ui, v, esportaBunch);

/** What the exchange screens give the shell: the menu's import, sheet and export items. */
export const schermiScambio: Schermi = { rotte: {}, vociMenu: vociMenuScambio };
