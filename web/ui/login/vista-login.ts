// The login route: a search box above either a list (with the detail or
// the editor beside it) or a sortable table. Both views filter the open
// Bunch's entries the same way and share the page's search state.

import { gestoreCompleto, type Interfaccia, type Modo } from "../guscio";
import { creaIcona, creaNodo, traduci } from "../kit";
import { dettaglioLogin } from "./dettaglio-login";
import { editorLogin } from "./editor-login";
import { elencoLogin } from "./elenco-login";
import { ricercaPer, statoRicerca } from "./filtro-login";
import { tabellaLogin } from "./tabella-login";
import { tieniVista } from "./vista-tenuta";

/** The element of the login route. */
export function vistaLogin(ui: Interfaccia, rec?: string, modo?: Modo, op?: string): HTMLElement {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta === null) return creaNodo("div");
  const c = g.aperta;
  ricercaPer(c);
  if (statoRicerca.vista === "tabella" && rec === undefined && modo === undefined) {
    return tabellaLogin(ui, c);
  }
  let dettaglio: HTMLElement;
  if (modo === "nuovo") dettaglio = editorLogin(ui, g, null);
  else if (rec !== undefined && modo === "modifica") dettaglio = editorLogin(ui, g, rec);
  else if (rec !== undefined) dettaglio = dettaglioLogin(ui, c, rec, op);
  else {
    dettaglio = creaNodo(
      "div",
      { class: "dettaglio__vuoto" },
      creaIcona("key", "grande"),
      creaNodo("p", null, traduci("Scegli un login dall'elenco, oppure creane uno nuovo.")),
    );
  }
  const mostra = modo === "nuovo" || rec !== undefined;
  const pannello = creaNodo(
    "section",
    { class: "ed__dettaglio", "aria-label": traduci("Dettaglio") },
    dettaglio,
  );
  let aggiornaElenco: (rec: string | undefined) => void = () => undefined;
  const elenco = elencoLogin(ui, c, rec, (a) => (aggiornaElenco = a));
  const nodo = creaNodo(
    "div",
    { class: "ed main__largo", dataset: { dettaglio: mostra ? 1 : undefined } },
    elenco,
    pannello,
  );
  tieniVista(
    nodo,
    { c, dettaglio: pannello, aggiornaElenco: (r) => aggiornaElenco(r) },
    ui.vitaSchermo,
  );
  return nodo;
}
