// What the deposits screens give the shell and the Bunch screens below
// them: the received-deposits dialog behind the card's "Depositi ricevuti"
// and behind the "Dettagli" of the notice after an opening.

import { agganci, agganciScheda } from "../bunch";
import { gestoreCompleto, type Interfaccia, type Schermi } from "../guscio";
import { depositiRicevuti } from "./dialogo-depositi";

/** The open Bunch's recorded deposits, or the last opening's outcomes when it keeps none. */
function depositiAperti(ui: Interfaccia): readonly unknown[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return [];
  return g.aperta?.depositiApplicati?.() ?? g.ultimiDepositi;
}

agganci.depositiRicevuti = (ui, esiti) => void depositiRicevuti(esiti, ui);
agganciScheda.depositi = (ui) => void depositiRicevuti(depositiAperti(ui), ui);

export const schermiDepositi: Schermi = { rotte: {} };
