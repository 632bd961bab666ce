// Pieces of the shell's frame drawn from plain values: the navigation's
// entries and the top bar's synchronisation button.

import { creaIcona, creaMarchio, creaNodo, plurale, traduci, type Figlio } from "../kit";

/**
 * The navigation's mark and entries, `v` the view shown and `attesa` the
 * replicas waiting for changes; the logins only while a Bunch is open.
 */
export function vociNavigazione(v: string, attesa: number, aperta: boolean): Figlio[] {
  const voce = (
    vista: string,
    href: string,
    icona: string,
    testo: string,
    conteggio = 0,
  ): HTMLElement => {
    const attuale = v === vista;
    return creaNodo(
      "a",
      { class: "nav__voce", href, "aria-current": attuale ? "page" : null },
      creaNodo(
        "span",
        { class: "nav__pillola" },
        creaIcona(attuale ? icona + "_piena" : icona),
        conteggio > 0 && creaNodo("span", { class: "distintivo" }, String(conteggio)),
      ),
      creaNodo("span", { class: "nav__testo" }, testo),
    );
  };
  return [
    creaNodo(
      "div",
      { class: "nav__marchio" },
      creaMarchio("morvel"),
      creaNodo("span", null, "morvel"),
    ),
    aperta && voce("login", "#/login", "key", traduci("Login")),
    voce("cassaforti", "#/cassaforti", "encrypted", traduci("Bunch"), attesa),
    voce("aiuto", "#/aiuto", "help", traduci("Aiuto")),
    voce("impostazioni", "#/impostazioni", "settings", traduci("Impostazioni")),
  ];
}

/** The top bar's synchronisation state, `apri` showing its detail. */
export function pulsanteSincronia(inCorso: boolean, w: number, apri: () => void): HTMLElement {
  // The full synchronisation a change schedules is no state of its own:
  // the change already went to every replica it could reach, and one it
  // missed waits; until one waits, every replica is in line, as the
  // synchronisation panel and the replica rows say, in words and colour.
  let testo: string;
  if (inCorso) testo = traduci("Allineo…");
  else if (w > 0) testo = plurale(w, "{0} replica da allineare", "{0} repliche da allineare");
  else testo = traduci("Allineate");
  const icona = inCorso ? "sync" : w > 0 ? "sync_problem" : "cloud_done";
  return creaNodo(
    "button",
    {
      type: "button",
      class: "sincro",
      title: testo,
      "aria-label": traduci("Stato della sincronizzazione: {0}", testo),
      dataset: { fase: inCorso ? "in-corso" : w > 0 ? "in-attesa" : "ferma" },
      onclick: apri,
    },
    creaIcona(icona),
    creaNodo("span", { class: "sincro__testo" }, testo),
  );
}
