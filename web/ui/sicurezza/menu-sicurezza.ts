// The safety items of the shell's menu for the open Bunch, each shown only
// when the manager has what it needs.

import { gestoreCompleto, type Interfaccia, type Schermi } from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { controlloLogin, puoControllare } from "./controllo-login";
import { cambiaPasswordDialogo, puoCambiarePassword } from "./dialogo-password";
import { creaChiaveRecupero, puoCreareRecupero } from "./dialogo-recupero";

function vociMenuSicurezza(ui: Interfaccia): VoceMenu[] {
  const g = ui.gestore;
  const aperta = gestoreCompleto(g) ? g.aperta : null;
  const voce = aperta !== null && gestoreCompleto(g) ? g.registro.voce(aperta.id) : undefined;
  if (!voce) return [];
  const voci: VoceMenu[] = [];
  if (puoControllare(g))
    voci.push({
      icona: "health_and_safety",
      testo: traduci("Controllo dei login…"),
      fai: () => void controlloLogin(ui),
    });
  if (puoCreareRecupero(g))
    voci.push({
      icona: "key",
      testo: traduci("Chiave di recupero…"),
      fai: () => void creaChiaveRecupero(ui, voce),
    });
  if (puoCambiarePassword(g))
    voci.push({
      icona: "lock_reset",
      testo: traduci("Cambia la password…"),
      fai: () => void cambiaPasswordDialogo(ui, voce),
    });
  return voci;
}

/** What the safety screens give the shell: the menu's login check, recovery key and change of password. */
export const schermiSicurezza: Schermi = { rotte: {}, vociMenu: vociMenuSicurezza };
