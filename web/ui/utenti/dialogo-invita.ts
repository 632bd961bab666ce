// The invitation: a pasted request code is read at each keystroke, its
// fingerprint shown large, and the approval waits for the box that says the
// fingerprint read aloud by the person is identical. In a Bunch without
// users the first approval turns them on.

import { driveDisponibile } from "../../integrations";
import type { Interfaccia } from "../guscio";
import { apriDialogo, conAvanzamento, creaIcona, creaNodo, campo, traduci } from "../kit";
import { campiPermessi } from "./campi-permessi";
import { DURATA_FALLIMENTO, messaggio } from "./esiti";
import { esitoCodice } from "./regole-utenti";
import { gestoreUtenti, type PermessiVista } from "./tipi-utenti";

interface Approvazione {
  codice: string;
  impronta: string;
  permessi: PermessiVista;
}

const TUTTI = { invita: true, amministra: true };

function modulo(etichetta: string, miei: PermessiVista): Promise<Approvazione | undefined> {
  const codice = creaNodo("textarea", {
    name: "codice",
    rows: 4,
    class: "mono",
    placeholder: "morvel-richiesta/1:…",
    autocomplete: "off",
    autocapitalize: "off",
    spellcheck: false,
    autofocus: true,
  });
  const aiutoIniziale = traduci(
    "Incolla il codice che ti ha mandato la persona (per posta o in chat: non contiene segreti).",
  );
  const gCodice = campo(traduci("Codice di richiesta"), codice, {
    aiuto: aiutoIniziale,
    stato: true,
  });
  const impronta = creaNodo("p", { class: "impronta-grande mono", "aria-live": "polite" }, " ");
  const identica = creaNodo("input", { type: "checkbox", name: "identica", disabled: true });
  const campi = campiPermessi(miei, { invita: false, amministra: false });
  const approva = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Approva"),
  );
  let letta: { impronta: string } | null = null;
  const aggiorna = () => {
    letta = null;
    impronta.textContent = " ";
    identica.disabled = true;
    const e = esitoCodice(codice.value);
    if (e.stato === "letto") {
      letta = { impronta: e.impronta };
      gCodice.aiuto.textContent = traduci(
        "Richiesta di «{0}». Chiedile ora, a voce o al telefono, di leggerti l'impronta che vede sul suo schermo: deve essere identica a questa.",
        e.nome,
      );
      impronta.textContent = e.impronta;
      identica.disabled = false;
    } else {
      gCodice.aiuto.textContent = e.stato === "errore" ? e.messaggio : aiutoIniziale;
    }
    approva.disabled = !(letta !== null && identica.checked);
  };
  return apriDialogo<Approvazione>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          novalidate: true,
          oninput: aggiorna,
          onchange: aggiorna,
          onsubmit: (e: Event) => {
            e.preventDefault();
            aggiorna();
            if (approva.disabled || letta === null) return;
            chiudi({
              codice: codice.value.trim(),
              impronta: letta.impronta,
              permessi: campi.valore(),
            });
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("person_add")),
        creaNodo("h2", null, traduci("Invita in «{0}»", etichetta)),
        gCodice.nodo,
        impronta,
        creaNodo(
          "label",
          { class: "spunta" },
          identica,
          creaNodo("span", null, traduci("L'impronta che mi ha detto è IDENTICA a questa")),
        ),
        campi.nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          approva,
        ),
      ),
    { pieno: true, etichetta: traduci("Invita") },
  );
}

/** The invitation form of the open Bunch, then the approval. */
export async function invitaDialogo(
  ui: Interfaccia,
  voce: { readonly id: string; readonly etichetta: string },
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreUtenti(g) || g.aperta?.id !== voce.id) return;
  const a = g.aperta as { mieiPermessi?: () => PermessiVista; utentiAttivi?: () => boolean };
  // In a Bunch without users whoever opened it is the founder, with every permission.
  const miei = a.utentiAttivi?.() === true ? (a.mieiPermessi?.() ?? TUTTI) : TUTTI;
  const scelta = await modulo(voce.etichetta, miei);
  if (scelta === undefined) return;
  try {
    await ui.conGesto(() =>
      conAvanzamento(traduci("Approvo la richiesta…"), (passo) => {
        passo(traduci("Scrivo il blocco d'accesso e la voce firmata, poi li porto alle repliche."));
        return g.approva(scelta.codice, scelta.impronta, scelta.permessi);
      }),
    );
    const fondatore = (g.aperta as { improntaFondatore?: string } | null)?.improntaFondatore ?? "";
    ui.avviso(
      driveDisponibile()
        ? traduci(
            "Fatto. Ora condividi con lei il file del Bunch (per esempio su Google Drive): lo aggiunge con «Aggiungi una replica esistente» e lo apre con la SUA password. Al primo ingresso le sarà chiesta l'impronta del fondatore: leggigliela a voce, {0}.",
            fondatore,
          )
        : traduci(
            "Fatto. Ora condividi con lei il file del Bunch (per esempio in una cartella condivisa): lo aggiunge con «Aggiungi una replica esistente» e lo apre con la SUA password. Al primo ingresso le sarà chiesta l'impronta del fondatore: leggigliela a voce, {0}.",
            fondatore,
          ),
      undefined,
      20_000,
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)), undefined, DURATA_FALLIMENTO);
  }
  ui.ridisegna();
}
