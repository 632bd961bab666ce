// Opening a Bunch with its recovery key when the password is forgotten:
// the code typed from the sheet (dashes and spaces do not count), then,
// for a single-user Bunch, the choice of a new password at once.

import { codiceRecuperoValido } from "../../engine/cripto";
import { gestoreCompleto, type Interfaccia } from "../guscio";
import { apriDialogo, campo, conAvanzamento, creaIcona, creaNodo, traduci } from "../kit";
import { cambiaPasswordDialogo } from "./dialogo-password";
import { testoFallimento } from "./dialogo-recupero";
import { aiutoCodice } from "./regole-recupero";

/** Opens the Bunch with its recovery code; true when it opened. */
export async function apriConChiaveRecupero(
  ui: Interfaccia,
  voce: { readonly id: string; readonly etichetta: string },
): Promise<boolean> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return false;
  const codice = creaNodo("input", {
    type: "text",
    class: "mono",
    placeholder: "XXXX-XXXX-…",
    autofocus: true,
    autocomplete: "off",
    autocapitalize: "characters",
    spellcheck: false,
  });
  const apri = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Apri"),
  );
  const gruppo = campo(traduci("Codice di recupero"), codice, { stato: true });
  gruppo.aiuto.setAttribute("aria-live", "polite");
  const aggiorna = () => {
    apri.disabled = !codiceRecuperoValido(codice.value);
    gruppo.aiuto.textContent = aiutoCodice(codice.value) || " ";
  };
  const scritto = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          novalidate: true,
          oninput: aggiorna,
          onsubmit: (e: Event) => {
            e.preventDefault();
            aggiorna();
            if (apri.disabled) return;
            const t = codice.value;
            codice.value = "";
            chiudi(t);
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("key")),
        creaNodo("h2", null, traduci("Apri «{0}» con la chiave di recupero", voce.etichetta)),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Scrivi il codice del foglio di recupero (i trattini e gli spazi non contano). Dopo l'apertura sceglierai una password nuova.",
          ),
        ),
        gruppo.nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                codice.value = "";
                chiudi();
              },
            },
            traduci("Annulla"),
          ),
          apri,
        ),
      ),
    { etichetta: traduci("Chiave di recupero") },
  ).finally(() => (codice.value = ""));
  if (scritto === undefined) return false;
  try {
    await conAvanzamento(traduci("Apro con la chiave di recupero…"), () =>
      ui.conGesto(() => g.apri(voce.id, "", null, { recupero: scritto })),
    );
  } catch (e) {
    ui.avviso(testoFallimento(e), undefined, 12_000);
    return false;
  }
  const multi = (g.aperta as { multiutente?: () => boolean } | null)?.multiutente?.() === true;
  if (multi) {
    ui.avviso(
      traduci(
        "Aperto con la chiave di recupero. Questo Bunch ha più utenti: il cambio password non c'è ancora; conserva il foglio, continua a valere.",
      ),
      undefined,
      12_000,
    );
    return true;
  }
  ui.avviso(
    traduci("Aperto con la chiave di recupero: scegli ora una password nuova."),
    undefined,
    10_000,
  );
  void cambiaPasswordDialogo(ui, voce);
  return true;
}
