// The permission check boxes of the invitation and permissions forms. A box
// is enabled only for what the current user may give; the engine enforces
// the same limits.

import { creaNodo, traduci } from "../kit";
import { puoInvitare } from "./regole-utenti";
import type { PermessiVista } from "./tipi-utenti";

export interface CampiPermessi {
  nodo: HTMLElement;
  valore(): PermessiVista;
}

/** The fieldset "Permessi sul Bunch", starting from `iniziali`. */
export function campiPermessi(miei: PermessiVista, iniziali: PermessiVista): CampiPermessi {
  const invita = creaNodo("input", {
    type: "checkbox",
    name: "invita",
    checked: iniziali.invita,
    disabled: !puoInvitare(miei),
  });
  const amministra = creaNodo("input", {
    type: "checkbox",
    name: "amministra",
    checked: iniziali.amministra,
    disabled: !miei.amministra,
  });
  const spunta = (input: HTMLInputElement, testo: string) =>
    creaNodo("label", { class: "spunta" }, input, creaNodo("span", null, testo));
  const nodo = creaNodo(
    "fieldset",
    { class: "permessi" },
    creaNodo("legend", null, traduci("Permessi sul Bunch")),
    spunta(invita, traduci("Invita: può far entrare altri, con permessi non superiori ai suoi")),
    spunta(
      amministra,
      traduci("Amministra: può togliere utenti, cambiare permessi, cancellare il Bunch"),
    ),
    creaNodo(
      "p",
      { class: "campo__aiuto" },
      traduci(
        "Senza permessi può comunque creare i suoi login privati e usare quelli condivisi con lui.",
      ),
    ),
  );
  return { nodo, valore: () => ({ invita: invita.checked, amministra: amministra.checked }) };
}
