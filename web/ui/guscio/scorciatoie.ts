// The keyboard shortcuts of the shell: where typing goes to a field rather
// than to a shortcut, and the table that lists them.

import { creaNodo, mostraTabella, traduci } from "../kit";

export function campoDiTesto(el: Element | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  return el.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(el.tagName);
}

/** Shows the table of the keyboard shortcuts. */
export function mostraScorciatoie(): Promise<void> {
  const righe: Array<[string, string]> = [
    ["/", traduci("Cerca nei login")],
    ["Ctrl/⌘ K", traduci("Vai alla ricerca")],
    [traduci("↑ ↓ Invio"), traduci("Scorri e apri i risultati")],
    ["N", traduci("Nuovo login")],
    ["E", traduci("Modifica il login aperto")],
    ["Ctrl/⌘ S", traduci("Salva")],
    ["Esc", traduci("Indietro / chiudi")],
    ["Ctrl/⌘ L", traduci("Blocca il Bunch")],
    ["?", traduci("Questo elenco")],
  ];
  return mostraTabella(
    traduci("Scorciatoie da tastiera"),
    righe.map(([k, v]) => [creaNodo("kbd", null, k), v]),
  );
}
