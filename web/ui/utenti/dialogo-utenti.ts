// The users dialog of the open Bunch: every user with permissions, state and
// fingerprint, the held and hidden counts, and the actions the current user
// has. It closes before running the chosen flow.

import { apriDialogo, codiceAGruppi, creaIcona, creaNodo, plurale, traduci } from "../kit";
import { azioniRiga, ordinaUtenti, puoInvitare, statoUtente, testoPermessi } from "./regole-utenti";
import { improntaChiave } from "../../engine/utenti";
import type { CassaforteUtentiVista, UtenteVista } from "./tipi-utenti";

export type SceltaUtenti =
  | { azione: "invita" }
  | { azione: "esci" }
  | { azione: "permessi"; utente: UtenteVista }
  | { azione: "revoca"; utente: UtenteVista };

function rigaUtente(
  a: CassaforteUtentiVista,
  u: UtenteVista,
  chiudi: (s: SceltaUtenti) => void,
): HTMLElement {
  const io = a.io;
  const azioni = azioniRiga(io, a.mieiPermessi(), u);
  const { stato, avviso } = statoUtente(u);
  return creaNodo(
    "li",
    { class: "riga-utente", dataset: { utente: u.id } },
    creaIcona(u.fondatore ? "verified_user" : "person", "riga-utente__icona"),
    creaNodo(
      "div",
      { class: "riga-utente__corpo" },
      creaNodo(
        "div",
        { class: "riga-utente__nome" },
        u.nome || traduci("(senza nome)"),
        u.id === io.id && ` (${traduci("tu")})`,
      ),
      creaNodo(
        "div",
        { class: "riga-utente__permessi" },
        testoPermessi(u) + (stato && " · " + stato),
      ),
      avviso !== "" && creaNodo("div", { class: "riga-utente__avviso" }, avviso),
      creaNodo(
        "div",
        {
          class: "riga-utente__impronta mono",
          title: traduci("Impronta della chiave di firma: confrontala a voce con la persona."),
        },
        u.chiave ? codiceAGruppi(improntaChiave(u.chiave)) : "",
      ),
    ),
    (azioni.permessi || azioni.revoca) &&
      creaNodo(
        "div",
        { class: "riga-utente__azioni" },
        azioni.permessi &&
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => chiudi({ azione: "permessi", utente: u }),
            },
            traduci("Permessi…"),
          ),
        azioni.revoca &&
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => chiudi({ azione: "revoca", utente: u }),
            },
            creaIcona("block", "piccola"),
            traduci("Revoca…"),
          ),
      ),
  );
}

/** The users dialog; answers the chosen action, or nothing. */
export function mostraUtenti(
  a: CassaforteUtentiVista,
  etichetta: string,
  conUscita: boolean,
): Promise<SceltaUtenti | undefined> {
  const io = a.io;
  const sospesi = a.inSospeso?.size ?? 0;
  const nascosti = a.loginNascosti ?? 0;
  return apriDialogo<SceltaUtenti>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo dialogo--utenti" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("verified_user")),
        creaNodo("h2", null, traduci("Utenti di «{0}»", etichetta)),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Ognuno entra con la SUA password e firma le sue modifiche. I login nuovi sono privati di chi li crea; il proprietario decide con chi condividerli. Epoca della chiave del Bunch: {0}.",
            a.epoca,
          ),
        ),
        creaNodo(
          "ul",
          { class: "elenco-utenti" },
          ordinaUtenti(a.utenti()).map((u) => rigaUtente(a, u, chiudi)),
        ),
        sospesi > 0 &&
          creaNodo(
            "p",
            { class: "dialogo__testo" },
            plurale(
              sospesi,
              "{0} modifica firmata da una chiave non (ancora) riconosciuta: in sospeso, non applicata e non persa.",
              "{0} modifiche firmate da chiavi non (ancora) riconosciute: in sospeso, non applicate e non perse.",
            ),
          ),
        nascosti > 0 &&
          creaNodo(
            "p",
            { class: "dialogo__testo" },
            plurale(
              nascosti,
              "{0} login privato di altri utenti (non lo puoi leggere).",
              "{0} login privati di altri utenti (non li puoi leggere).",
            ),
          ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          !io.fondatore &&
            conUscita &&
            creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--testo",
                onclick: () => chiudi({ azione: "esci" }),
              },
              traduci("Esci dal Bunch…"),
            ),
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
          puoInvitare(a.mieiPermessi()) &&
            creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--pieno",
                onclick: () => chiudi({ azione: "invita" }),
              },
              traduci("Invita…"),
            ),
        ),
      ),
    { etichetta: traduci("Utenti") },
  );
}
