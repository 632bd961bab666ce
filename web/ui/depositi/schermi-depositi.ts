// What the deposits screens give the shell and the Bunch screens below
// them: dropping a file's logins into a Bunch without opening it, and the
// received-deposits dialog behind the card's "Depositi ricevuti"
// and behind the "Dettagli" of the notice after an opening.

import { agganci, agganciScheda } from "../bunch";
import { gestoreCompleto, type Interfaccia, type Schermi } from "../guscio";
import { depositante, depositaSenzaAprire } from "./deposita-senza-aprire";
import { depositiRicevuti } from "./dialogo-depositi";

/** The open Bunch's recorded deposits, or the last opening's outcomes when it keeps none. */
function depositiAperti(ui: Interfaccia): readonly unknown[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return [];
  return g.aperta?.depositiApplicati?.() ?? g.ultimiDepositi;
}

agganci.depositiRicevuti = (ui, esiti) => void depositiRicevuti(esiti, ui);
agganciScheda.depositi = (ui) => void depositiRicevuti(depositiAperti(ui), ui);
agganciScheda.deposita = {
  puo: (ui) => depositante(ui.gestore) !== null,
  apri: (ui, v) => void depositaSenzaAprire(ui, v),
};

export const schermiDepositi: Schermi = { rotte: {} };
