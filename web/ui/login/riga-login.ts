// A login's row in the list, and the name its row carries for assistive
// technology in the list and in the table alike.

import type { VoceLogin } from "../guscio";
import {
  coloreDi,
  creaIcona,
  creaNodo,
  evidenziaTermini,
  inizialeDi,
  nomeHost,
  traduci,
} from "../kit";
import { titoloLogin } from "./filtro-login";

function rigaSotto(v: VoceLogin): string[] {
  const a = v.testata.attr;
  const url = a.urlAccesso.v === "" ? "" : nomeHost(a.urlAccesso.v);
  const valori = [a.organizzazione.v, a.entita.v, url, a.tipo.v].filter((x) => x !== "");
  return [...new Set(valori)];
}

/**
 * What a login's row is called for assistive technology, in the list and
 * in the table alike: its title, then its code and the values under it, as
 * the list's row shows them.
 */
export function nomeVoce(v: VoceLogin): string {
  const sotto = [v.testata.codice, ...rigaSotto(v)].filter((x) => x !== "").join(" · ");
  return [titoloLogin(v), sotto, v.eliminato ? traduci("eliminato") : ""]
    .filter((x) => x !== "")
    .join(" ");
}

/** One row of the list. */
export function rigaLogin(
  v: VoceLogin,
  attuale: boolean,
  termini: readonly string[],
  dove: readonly string[] | undefined,
): HTMLElement {
  const titolo = titoloLogin(v);
  const sotto = rigaSotto(v);
  return creaNodo(
    "a",
    {
      class: "voce",
      href: "#/login/" + encodeURIComponent(v.rec),
      "aria-current": attuale ? "true" : null,
      dataset: { obsoleto: v.testata.obsoleto !== undefined ? 1 : undefined, rec: v.rec },
    },
    creaNodo(
      "span",
      { class: "avatar", "aria-hidden": "true", style: { background: coloreDi(titolo) } },
      inizialeDi(titolo),
    ),
    creaNodo(
      "span",
      { class: "voce__testi" },
      creaNodo("span", { class: "voce__titolo" }, evidenziaTermini(titolo, termini)),
      creaNodo(
        "span",
        { class: "voce__sotto" },
        creaNodo("span", { class: "mono" }, evidenziaTermini(v.testata.codice, termini)),
        sotto.length > 0 && [" · ", evidenziaTermini(sotto.join(" · "), termini)],
      ),
      dove &&
        dove.length > 0 &&
        creaNodo(
          "span",
          { class: "voce__sotto" },
          creaIcona("search", "piccola"),
          traduci("trovato in {0}", dove.slice(0, 4).join(", ")),
        ),
    ),
    (v.conflitti > 0 || v.codiceDoppio) &&
      creaNodo(
        "span",
        {
          class: "voce__segno",
          title: v.codiceDoppio
            ? traduci("Codice doppio: due login con lo stesso codice")
            : traduci("Versioni in conflitto"),
        },
        creaIcona("call_merge", "piccola"),
      ),
    v.eliminato && creaNodo("span", { class: "distintivo-errore" }, traduci("eliminato")),
  );
}
