// The users line of the open Bunch's card, the card's users items, and the
// users dialog with the flow it leads to.

import type { Interfaccia } from "../guscio";
import { codiceAGruppi, creaIcona, creaNodo, plurale, traduci, type VoceMenu } from "../kit";
import { invitaDialogo } from "./dialogo-invita";
import { esciDialogo, puoUscire } from "./dialogo-esci";
import { permessiDialogo } from "./dialogo-permessi";
import { puoRendere, rendiPrivatiDialogo } from "./dialogo-rendi-privati";
import { revocaDialogo } from "./dialogo-revoca";
import { mostraUtenti } from "./dialogo-utenti";
import { attivo, ordinaUtenti, vociUtenti } from "./regole-utenti";
import { apertaUtenti } from "./tipi-utenti";

interface Voce {
  readonly id: string;
  readonly etichetta: string;
}

/** The users line of the open Bunch's card, or nothing. */
export function rigaUtenti(ui: Interfaccia, voce: Voce): HTMLElement | null {
  const a = apertaUtenti(ui.gestore, voce.id);
  if (a === null || !a.utentiAttivi()) return null;
  const io = a.io;
  const attivi = ordinaUtenti(a.utenti().filter(attivo));
  const nomi = attivi
    .map((u) => (u.nome || traduci("(senza nome)")) + (u.id === io.id ? ` (${traduci("tu")})` : ""))
    .join(", ");
  return creaNodo(
    "div",
    {
      class: "riga-utenti",
      title: traduci(
        "Utenti del Bunch. L'impronta della chiave di firma si confronta a voce quando inviti qualcuno.",
      ),
    },
    creaIcona("person", "piccola"),
    creaNodo(
      "span",
      null,
      plurale(attivi.length, "{0} utente", "{0} utenti"),
      ": ",
      nomi,
      io.impronta && [" · ", codiceAGruppi(io.impronta, { class: "mono" })],
    ),
    creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--testo btn--piccolo",
        onclick: () => void dialogoUtenti(ui, voce),
      },
      creaIcona("verified_user", "piccola"),
      traduci("Utenti…"),
    ),
  );
}

/** The users items of the card's menu; none unless this Bunch is the open one. */
export function vociMenuUtenti(ui: Interfaccia, voce: Voce): VoceMenu[] {
  const a = apertaUtenti(ui.gestore, voce.id);
  if (a === null) return [];
  const attivi = a.utentiAttivi();
  // In a Bunch without users whoever opened it counts as the founder.
  const fondatore = !attivi || a.io.fondatore;
  const g = ui.gestore;
  return vociUtenti({ attivi, fondatore, permessi: a.mieiPermessi() }).flatMap((v): VoceMenu[] => {
    switch (v) {
      case "utenti":
        return [
          {
            icona: "verified_user",
            testo: traduci("Utenti…"),
            separatore: true,
            fai: () => void dialogoUtenti(ui, voce),
          },
        ];
      case "invita":
        return [
          {
            icona: "person_add",
            testo: traduci("Invita…"),
            fai: () => void invitaDialogo(ui, voce),
          },
        ];
      case "rendi-privati":
        return puoRendere(g)
          ? [
              {
                icona: "lock",
                testo: traduci("Rendi privati i login di tutti…"),
                fai: () => void rendiPrivatiDialogo(ui, voce),
              },
            ]
          : [];
      case "esci":
        return puoUscire(g)
          ? [
              {
                icona: "logout",
                testo: traduci("Esci dal Bunch…"),
                fai: () => void esciDialogo(ui, voce),
              },
            ]
          : [];
    }
  });
}

/** The users dialog of the open Bunch, then the flow chosen in it. */
export async function dialogoUtenti(ui: Interfaccia, voce: Voce): Promise<void> {
  const a = apertaUtenti(ui.gestore, voce.id);
  if (a === null) return;
  const scelta = await mostraUtenti(a, voce.etichetta, puoUscire(ui.gestore));
  switch (scelta?.azione) {
    case "invita":
      return invitaDialogo(ui, voce);
    case "esci":
      return esciDialogo(ui, voce);
    case "permessi":
      return permessiDialogo(ui, scelta.utente);
    case "revoca":
      return revocaDialogo(ui, scelta.utente);
    default:
      return;
  }
}
