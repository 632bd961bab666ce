// Turning users on in the open Bunch: the first step of a Bunch with several
// users, still a trial. The one asking becomes the founder, and from then on
// every change is signed with the key derived from the password.

import type { Interfaccia, VoceVista } from "../guscio";
import { apriDialogo, campo, creaIcona, creaNodo, traduci, traduciNel } from "../kit";

interface GestoreConUtenti {
  attivaUtenti(nome: string): Promise<void>;
}

/** Whether the manager can turn users on. */
export function puoAttivareUtenti(g: Interfaccia["gestore"]): boolean {
  return typeof (g as Partial<GestoreConUtenti>).attivaUtenti === "function";
}

/** Whether the open Bunch already has its users on. */
export function utentiGiaAttivi(g: Interfaccia["gestore"]): boolean {
  const a = (g as { aperta?: { utentiAttivi?: () => boolean } | null }).aperta;
  return a?.utentiAttivi?.() === true;
}

/** The founder's name from the field: trimmed, and the default when left empty. */
export function nomeFondatore(scritto: string): string {
  const nome = scritto.trim();
  return nome === "" ? traduci("Proprietario") : nome;
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Asks the founder's name and turns users on in the open Bunch. */
export async function attivaUtentiDialogo(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!puoAttivareUtenti(g)) return;
  const input = creaNodo("input", {
    type: "text",
    value: traduci("Proprietario"),
    maxLength: 60,
    autocomplete: "off",
  });
  const nome = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (e: Event) => {
            e.preventDefault();
            chiudi(nomeFondatore(input.value));
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("fingerprint")),
        creaNodo("h2", null, traduci("Attivare gli utenti in «{0}»?", v.etichetta)),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Prima fase del Bunch multiutente, ancora in prova: tu diventi il fondatore e da qui in poi ogni modifica di questo Bunch è firmata con la tua chiave, che deriva dalla password. Le app di prima continuano a leggere il Bunch. Dopo potrai invitare altre persone e condividere con loro i login che vuoi.",
          ),
        ),
        campo(traduci("Il tuo nome nel Bunch"), input).nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo(
            "button",
            { type: "submit", class: "btn btn--pieno" },
            traduciNel("pulsante", "Attiva"),
          ),
        ),
      ),
    { etichetta: traduci("Attiva gli utenti") },
  );
  if (nome === undefined) return;
  try {
    await (g as unknown as GestoreConUtenti).attivaUtenti(nome);
    ui.avviso(
      traduci("Utenti attivi: da ora le modifiche di «{0}» sono firmate.", v.etichetta),
      undefined,
      8000,
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}
