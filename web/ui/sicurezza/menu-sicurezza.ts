// The safety items of the open Bunch, in the menu of its card and in the
// shell's menu, each shown only when the manager has what it needs.

import { agganciScheda } from "../bunch";
import { gestoreCompleto, type Interfaccia, type Schermi, type VoceVista } from "../guscio";
import { traduci, type VoceMenu } from "../kit";
import { controlloLogin, puoControllare } from "./controllo-login";
import { cambiaPasswordDialogo, puoCambiarePassword } from "./dialogo-password";
import { creaChiaveRecupero, puoCreareRecupero } from "./dialogo-recupero";

type VoceSicurezza = "controllo-login" | "chiave-recupero" | "cambia-password";

const ORDINE: readonly VoceSicurezza[] = ["controllo-login", "chiave-recupero", "cambia-password"];

function voceSicurezza(ui: Interfaccia, voce: VoceVista, quale: VoceSicurezza): VoceMenu | null {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== voce.id) return null;
  switch (quale) {
    case "controllo-login":
      return puoControllare(g)
        ? {
            icona: "health_and_safety",
            testo: traduci("Controllo dei login…"),
            fai: () => void controlloLogin(ui),
          }
        : null;
    case "chiave-recupero":
      return puoCreareRecupero(g)
        ? {
            icona: "key",
            testo: traduci("Chiave di recupero…"),
            fai: () => void creaChiaveRecupero(ui, voce),
          }
        : null;
    case "cambia-password":
      return puoCambiarePassword(g)
        ? {
            icona: "lock_reset",
            testo: traduci("Cambia la password…"),
            fai: () => void cambiaPasswordDialogo(ui, voce),
          }
        : null;
  }
}

agganciScheda.sicurezza = voceSicurezza;

function vociMenuSicurezza(ui: Interfaccia): VoceMenu[] {
  const g = ui.gestore;
  const aperta = gestoreCompleto(g) ? g.aperta : null;
  const voce = aperta !== null && gestoreCompleto(g) ? g.registro.voce(aperta.id) : undefined;
  if (!voce) return [];
  return ORDINE.map((q) => voceSicurezza(ui, voce, q)).filter((m): m is VoceMenu => m !== null);
}

/** What the safety screens give the shell: the menu's login check, recovery key and change of password. */
export const schermiSicurezza: Schermi = { rotte: {}, vociMenu: vociMenuSicurezza };
