// What the list shows in place of rows: an empty Bunch's first steps, the
// obsolete logins hidden, or no match.

import type { Interfaccia, VoceLogin } from "../guscio";
import { creaIcona, creaNodo, plurale, traduci } from "../kit";
import { agganciLogin } from "./agganci-login";
import { contaObsoleti, ricercaAttiva, statoRicerca, type EsitoFiltro } from "./filtro-login";

export function vuotoOppure(
  ui: Interfaccia,
  f: EsitoFiltro,
  voci: readonly VoceLogin[],
): HTMLElement {
  if (f.base === 0) {
    const altre = agganciLogin.azioniBunchVuoto?.(ui) ?? [];
    return creaNodo(
      "div",
      { class: "elenco__vuoto" },
      creaNodo("p", null, traduci("Il Bunch è vuoto: crea il primo login o importa un file.")),
      creaNodo(
        "div",
        { class: "elenco__vuoto-azioni" },
        creaNodo(
          "a",
          { class: "btn btn--tonale", href: "#/login/nuovo" },
          creaIcona("add", "piccola"),
          traduci("Nuovo login"),
        ),
        altre.map((a) =>
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => a.fai() },
            creaIcona(a.icona, "piccola"),
            a.testo,
          ),
        ),
      ),
    );
  }
  const obsoleti = statoRicerca.ancheObsoleti ? 0 : contaObsoleti(voci);
  if (!ricercaAttiva(statoRicerca) && obsoleti > 0) {
    return creaNodo(
      "p",
      { class: "elenco__vuoto" },
      plurale(
        obsoleti,
        "{0} login obsoleto nascosto: premi «Anche obsoleti» per vederlo.",
        "{0} login obsoleti nascosti: premi «Anche obsoleti» per vederli.",
      ),
    );
  }
  return creaNodo("p", { class: "elenco__vuoto" }, traduci("Nessun login corrisponde."));
}
