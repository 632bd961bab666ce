// What the user is told when the open Bunch was found put back in time (a
// cloud client restoring an old copy, or whoever can write the folder):
// which replica, what this device wrote back, and how many saves it had
// seen are missing, with where they come back from. Said once as a notice
// after the opening, and kept on the Bunch's card until read.

import { gestoreCompleto, type Interfaccia, type RitornoIndietroVista } from "../guscio";
import { creaIcona, creaNodo, plurale, traduci } from "../kit";

/** The sentences of the notice and of the banner. */
export function testoIndietro(r: RitornoIndietroVista): string {
  const parti = [
    r.descrizione === null
      ? traduci(
          "Le repliche di questo Bunch sono tornate indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia).",
        )
      : traduci(
          "La replica «{0}» è tornata indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia).",
          r.descrizione,
        ),
  ];
  if (r.riscritti > 0) {
    parti.push(
      traduci("Questo dispositivo vi ha rimesso ciò che ricordava: chi è stato tolto resta fuori."),
    );
  }
  parti.push(
    r.persi > 0
      ? plurale(
          r.persi,
          "Manca almeno {0} salvataggio: torna da un dispositivo che lo ha ancora.",
          "Mancano almeno {0} salvataggi: tornano da un dispositivo che li ha ancora.",
        )
      : traduci("Nessun salvataggio è andato perso."),
  );
  return parti.join(" ");
}

/** What the manager says of the Bunch `id`, when it is the open one. */
export function indietroDi(ui: Interfaccia, id: string): RitornoIndietroVista | null {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== id) return null;
  const r = g.indietro ?? null;
  return r !== null && r.idBunch === id ? r : null;
}

/** The banner on the open Bunch's card; null when there is nothing to say. */
export function bannerIndietro(ui: Interfaccia, id: string): HTMLElement | null {
  const r = indietroDi(ui, id);
  if (r === null) return null;
  return creaNodo(
    "div",
    { class: "banner banner--attenzione banner--indietro" },
    creaIcona("history"),
    creaNodo("span", null, testoIndietro(r)),
    creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--tonale",
        onclick: () => {
          const g = ui.gestore;
          if (gestoreCompleto(g)) g.indietro = null;
          ui.ridisegna();
        },
      },
      traduci("Ho capito"),
    ),
  );
}
