// What the users screens give the shell: the users line and items of the
// open Bunch's card and the panel's join request, handed to the Bunch
// screens below, and the "Chi lo vede" section handed to the login detail.

import { agganciScheda } from "../bunch";
import type { Schermi } from "../guscio";
import { agganciDettaglio } from "../login";
import { sezioneChiLoVede } from "./chi-lo-vede";
import { rigaUtenti, vociMenuUtenti } from "./menu-utenti";
import { richiestaDiEntrare } from "./richiesta-entrare";
import { apertaUtenti } from "./tipi-utenti";

agganciScheda.utenti = {
  riga: rigaUtenti,
  voci: vociMenuUtenti,
  richiesta: (ui) => void richiestaDiEntrare(ui),
};

agganciDettaglio.chiLoVede = (ui, rec) => {
  const a = apertaUtenti(ui.gestore);
  return a === null ? null : sezioneChiLoVede(ui, a, rec);
};

export const schermiUtenti: Schermi = { rotte: {} };
