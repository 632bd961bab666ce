// Changing a user's permissions.

import type { Interfaccia } from "../guscio";
import { apriDialogo, creaIcona, creaNodo, traduci } from "../kit";
import { campiPermessi } from "./campi-permessi";
import { messaggio } from "./esiti";
import { gestoreUtenti, type PermessiVista, type UtenteVista } from "./tipi-utenti";

/** The permissions form of one user, then the manager's change. */
export async function permessiDialogo(
  ui: Interfaccia,
  utente: Pick<UtenteVista, "id" | "nome" | "permessi">,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreUtenti(g)) return;
  const a = g.aperta as { mieiPermessi?: () => PermessiVista } | null;
  const miei = a?.mieiPermessi?.() ?? { invita: false, amministra: false };
  const campi = campiPermessi(miei, utente.permessi);
  const scelta = await apriDialogo<PermessiVista>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (e: Event) => {
            e.preventDefault();
            chiudi(campi.valore());
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("verified_user")),
        creaNodo("h2", null, traduci("Permessi di «{0}»", utente.nome || traduci("(senza nome)"))),
        campi.nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Salva")),
        ),
      ),
    { etichetta: traduci("Permessi") },
  );
  if (scelta === undefined) return;
  try {
    await ui.conGesto(() => g.cambiaPermessi(utente.id, scelta));
    ui.avviso(traduci("Permessi aggiornati."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}
