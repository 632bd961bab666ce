// Modal dialogs, the confirmation dialog and the single progress dialog.
//
// A dialog marked busy (data attribute `occupato`) cannot be dismissed: not
// by Escape, not by a second Escape (browsers force a modal closed when its
// cancel is refused twice in a row), not by a click on the backdrop. A job
// shown in the progress dialog must finish before the dialog goes.

import { tieniFuocoSopraBarra } from "./fuoco-visibile";
import { traduci } from "./lingua";
import { creaIcona, creaNodo, type Figlio } from "./nodi";

export interface OpzioniDialogo {
  pieno?: boolean;
  etichetta?: string;
}

type Chiudi<T> = (valore?: T) => void;

function occupato(d: HTMLDialogElement): boolean {
  return d.dataset["occupato"] !== undefined;
}

/** The actions a tall dialog keeps stuck over its foot: the last row shown. */
function azioniDi(d: HTMLDialogElement): Element | null {
  const righe = [...d.querySelectorAll(".dialogo__azioni")];
  return righe.reverse().find((r) => r.getClientRects().length > 0) ?? null;
}

function mettiAFuoco(d: HTMLDialogElement): void {
  const bersaglio =
    d.querySelector<HTMLElement>("[autofocus]") ??
    d.querySelector<HTMLElement>("input, .btn--pieno");
  bersaglio?.focus({ preventScroll: true });
  // A long dialog opens at its top: its reader starts with the title, not at
  // the button the focus went to (the browser's own autofocus scrolls too).
  d.scrollTop = 0;
}

/**
 * Shows a modal dialog built by `costruisci`. Answers the value given to the
 * close function, or undefined when the user dismissed it. The close function
 * works once; later calls do nothing.
 */
export function apriDialogo<T = unknown>(
  costruisci: (chiudi: Chiudi<T>, dialogo: HTMLDialogElement) => Figlio,
  opzioni: OpzioniDialogo = {},
): Promise<T | undefined> {
  return new Promise((risolvi) => {
    let chiuso = false;
    const d = creaNodo("dialog", {
      class: opzioni.pieno ? "pieno" : null,
      "aria-label": opzioni.etichetta ?? null,
    });
    const chiudi: Chiudi<T> = (valore) => {
      if (chiuso) return;
      chiuso = true;
      if (d.open) d.close();
      d.remove();
      risolvi(valore);
    };
    d.addEventListener("cancel", (e) => {
      e.preventDefault();
      if (!occupato(d)) chiudi(undefined);
    });
    d.addEventListener("keydown", (e) => {
      // Refusing the key itself keeps the browser from forcing the close.
      if (e.key === "Escape" && occupato(d)) e.preventDefault();
    });
    d.addEventListener("close", () => {
      // Closed behind our back (a forced dismissal): a busy dialog comes back.
      if (chiuso) return;
      if (occupato(d) && d.isConnected) d.showModal();
      else chiudi(undefined);
    });
    d.addEventListener("click", (e) => {
      if (e.target === d && !opzioni.pieno && !occupato(d)) chiudi(undefined);
    });
    const contenuto = costruisci(chiudi, d);
    const corpo = creaNodo("div", { class: "dialogo__corpo" }, contenuto);
    d.appendChild(corpo);
    tieniFuocoSopraBarra(d, {
      barra: () => azioniDi(d),
      cima: () => d.getBoundingClientRect().top,
      fondo: () => d.getBoundingClientRect().bottom,
      scorri: (dy) => d.scrollBy(0, dy),
    });
    document.body.appendChild(d);
    d.showModal();
    mettiAFuoco(d);
  });
}

/**
 * A reference dialog: a title, a two-column table (the key or example, then
 * what it does), an optional note under it and a single "Chiudi".
 */
export async function mostraTabella(
  titolo: string,
  righe: ReadonlyArray<readonly [Figlio, Figlio]>,
  nota?: string,
): Promise<void> {
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "table",
          { class: "scorciatoie" },
          creaNodo(
            "tbody",
            null,
            righe.map(([chiave, testo]) =>
              creaNodo("tr", null, creaNodo("td", null, chiave), creaNodo("td", null, testo)),
            ),
          ),
        ),
        nota === undefined ? null : creaNodo("p", { class: "dialogo__testo" }, nota),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", autofocus: true, onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}

/**
 * True only when the action button was chosen; `rinuncia` names the other
 * button ("Annulla" unless the question asks for a plain "No").
 */
export async function chiediConferma(
  titolo: string,
  testo: string,
  azione: string,
  pericoloso = false,
  icona = "warning",
  rinuncia = traduci("Annulla"),
): Promise<boolean> {
  const scelta = await apriDialogo<boolean>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo", role: "alertdialog" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona(icona)),
        creaNodo("h2", null, titolo),
        creaNodo("p", { class: "dialogo__testo" }, testo),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi(false) },
            rinuncia,
          ),
          creaNodo(
            "button",
            {
              type: "button",
              class: pericoloso ? "btn btn--errore" : "btn btn--pieno",
              autofocus: true,
              onclick: () => chiudi(true),
            },
            azione,
          ),
        ),
      ),
    { etichetta: titolo },
  );
  return scelta === true;
}

export type Passo = (testo: string) => void;

interface Avanzamento {
  passo: Passo;
}

let avanzamentoAttivo: Avanzamento | null = null;

/** True while a progress dialog shows: a job is running and must not be cut short. */
export function avanzamentoInCorso(): boolean {
  return avanzamentoAttivo !== null;
}

function prossimoFotogramma(): Promise<void> {
  return new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 30)));
}

/**
 * Runs a job while the one progress dialog shows its title and step texts.
 * A job started while the dialog shows runs inside it. The dialog always
 * closes, and the job's error reaches the caller.
 */
export async function conAvanzamento<T>(
  titolo: string,
  lavoro: (passo: Passo) => Promise<T>,
): Promise<T> {
  if (avanzamentoAttivo) return lavoro(avanzamentoAttivo.passo);
  const riga = creaNodo("p", { class: "avanzamento__passo", "aria-live": "polite" }, " ");
  let chiudi: Chiudi<void> = () => {};
  let dialogo: HTMLDialogElement | null = null;
  const chiuso = apriDialogo<void>(
    (c, d) => {
      chiudi = c;
      dialogo = d;
      d.dataset["occupato"] = "1";
      return creaNodo(
        "div",
        { class: "dialogo", role: "alertdialog", "aria-busy": "true", "aria-label": titolo },
        creaNodo("h2", null, titolo),
        creaNodo("div", { class: "avanzamento", role: "progressbar", "aria-label": titolo }),
        riga,
      );
    },
    { etichetta: titolo },
  );
  const stato: Avanzamento = { passo: (t) => (riga.textContent = t) };
  avanzamentoAttivo = stato;
  try {
    await prossimoFotogramma();
    return await lavoro(stato.passo);
  } finally {
    avanzamentoAttivo = null;
    const d = dialogo as HTMLDialogElement | null;
    if (d) delete d.dataset["occupato"];
    chiudi();
    await chiuso;
  }
}
