// The application module: the styles, then the boot of the interface. This
// is where the shell meets the screens: it is handed the screens of each
// folder and the manager the Bunch screens need, and knows neither.

import "./public/stile.css";
import { Gestore } from "./engine/sincronia";
import { agganci, schermiBunch } from "./ui/bunch";
import { schermiDepositi } from "./ui/depositi";
import { avvio } from "./ui/guscio";
import { schermiLogin } from "./ui/login";
import { schermiScambio } from "./ui/scambio";
import { apriConChiaveRecupero, schermiSicurezza } from "./ui/sicurezza";
import { schermiUtenti } from "./ui/utenti";
import { schermiVerifica } from "./ui/verifica";

// The open dialog offers the recovery key once its screen is there.
agganci.recupero = apriConChiaveRecupero;

void avvio({
  creaGestore: (registro, fabbrica) => new Gestore(registro, fabbrica),
  schermi: [
    schermiBunch,
    schermiLogin,
    schermiScambio,
    schermiVerifica,
    schermiSicurezza,
    schermiUtenti,
    schermiDepositi,
  ],
});
