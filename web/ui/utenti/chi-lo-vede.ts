// Who sees one login: the section of the login detail, and the owner's form
// that changes it. Taking someone away gives the login a new key, so the
// versions to come stay out of their reach.

import { improntaChiave } from "../../engine/utenti";
import type { Interfaccia } from "../guscio";
import { apriDialogo, creaIcona, creaNodo, traduci } from "../kit";
import { messaggio } from "./esiti";
import { destinatari, oggettoAccesso, testoChiLoVede, type SceltaAccesso } from "./regole-utenti";
import {
  gestoreUtenti,
  type Accesso,
  type CassaforteUtentiVista,
  type ChiLoVedeVista,
} from "./tipi-utenti";

function leggiChi(a: CassaforteUtentiVista, rec: string): ChiLoVedeVista | null {
  if (typeof a.chiLoVede !== "function" || !a.multiutente() || !a.utentiAttivi()) return null;
  try {
    return a.chiLoVede(rec);
  } catch {
    return null;
  }
}

function puoCondividere(ui: Interfaccia): boolean {
  const g = ui.gestore;
  return gestoreUtenti(g) && typeof g.condividi === "function";
}

/** The "Chi lo vede" banner of a login, or nothing outside a shared Bunch. */
export function sezioneChiLoVede(
  ui: Interfaccia,
  a: CassaforteUtentiVista,
  rec: string,
): HTMLElement | null {
  const chi = leggiChi(a, rec);
  if (chi === null) return null;
  const { testo, icona } = testoChiLoVede(chi);
  return creaNodo(
    "div",
    {
      class: "banner banner--compatto chi-lo-vede",
      role: "note",
      "aria-label": traduci("Chi lo vede"),
    },
    creaIcona(icona),
    creaNodo(
      "span",
      null,
      creaNodo("strong", null, traduci("Chi lo vede")),
      " ",
      testo,
      // The engine's own sentence: engine texts stay as the engine says them.
      chi.avviso !== undefined &&
        creaNodo("span", { class: "chi-lo-vede__avviso" }, " " + chi.avviso),
    ),
    chi.privato &&
      chi.mio &&
      puoCondividere(ui) &&
      creaNodo(
        "button",
        { type: "button", class: "btn btn--testo", onclick: () => void accessoLogin(ui, a, rec) },
        creaIcona("person_add", "piccola"),
        traduci("Condividi…"),
      ),
  );
}

/** The owner's form of who sees a private login, then the manager's change. */
export async function accessoLogin(
  ui: Interfaccia,
  a: CassaforteUtentiVista,
  rec: string,
): Promise<void> {
  const g = ui.gestore;
  const chi = leggiChi(a, rec);
  if (!gestoreUtenti(g) || typeof g.condividi !== "function" || chi === null) return;
  const attuale = new Map(chi.accesso.map((x) => [x.id, x.accesso]));
  const altri = destinatari(a.utenti(), a.io.id);
  const scelte = altri.map((u) => {
    const nome = u.nome || traduci("(senza nome)");
    const select = creaNodo(
      "select",
      { name: `accesso-${u.id}`, "aria-label": traduci("Accesso di {0}", nome) },
      creaNodo("option", { value: "nessuno" }, traduci("non lo vede")),
      creaNodo("option", { value: "lettura" }, traduci("lettura")),
      creaNodo("option", { value: "modifica" }, traduci("modifica")),
    );
    select.value = attuale.get(u.id) ?? "nessuno";
    return { u, nome, select };
  });
  const risposta = await apriDialogo<Record<string, Accesso>>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (e: Event) => {
            e.preventDefault();
            if (scelte.length === 0) return;
            chiudi(
              oggettoAccesso(
                scelte.map((s) => ({ id: s.u.id, scelta: s.select.value as SceltaAccesso })),
              ),
            );
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("folder_shared")),
        creaNodo("h2", null, traduci("Chi lo vede")),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "«Lettura»: lo vede e lo copia. «Modifica»: può anche cambiarlo (non chi lo vede). Se togli qualcuno, il login riceve una chiave nuova: le versioni future non le vedrà più.",
          ),
        ),
        scelte.length === 0
          ? creaNodo(
              "p",
              { class: "dialogo__testo" },
              traduci("Nel Bunch non c'è ancora nessun altro: invita qualcuno dal menu del Bunch."),
            )
          : creaNodo(
              "ul",
              { class: "elenco-utenti" },
              scelte.map((s) =>
                creaNodo(
                  "li",
                  { class: "riga-utente" },
                  creaIcona("person", "riga-utente__icona"),
                  creaNodo(
                    "div",
                    { class: "riga-utente__corpo" },
                    creaNodo("div", { class: "riga-utente__nome" }, s.nome),
                    creaNodo(
                      "div",
                      { class: "riga-utente__impronta mono" },
                      s.u.chiave ? improntaChiave(s.u.chiave) : "",
                    ),
                  ),
                  s.select,
                ),
              ),
            ),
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
            { type: "submit", class: "btn btn--pieno", disabled: scelte.length === 0 },
            traduci("Salva"),
          ),
        ),
      ),
    { etichetta: traduci("Chi lo vede") },
  );
  if (risposta === undefined) return;
  try {
    await ui.conGesto(() => g.condividi!(rec, risposta));
    ui.avviso(traduci("Fatto: chi lo vede è aggiornato."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}
