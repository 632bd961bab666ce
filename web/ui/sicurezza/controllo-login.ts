// The login check: reused, weak and old passwords, logins that could use a
// second step, and, only when the user allowed it, the passwords found in
// lists of stolen ones. Everything is computed on opening and dropped with
// the dialog; the breach check sends only the first characters of each
// password's hash, and its failure leaves the rest of the check standing.

import {
  controllaViolazioni,
  rapportoSicurezza,
  type RapportoSicurezza,
} from "../../engine/verifiche";
import { indirizzoViolazioni } from "../../integrations";
import { gestoreCompleto, type Interfaccia } from "../guscio";
import { rottaSezione } from "../help";
import { apriDialogo, conAvanzamento, creaIcona, creaNodo, linguaAttuale, traduci } from "../kit";
import {
  daSistemare,
  domandeViolazioni,
  indirizzoLogin,
  loginLeggibili,
  passwordViolate,
  sezioniControllo,
  testoEsaminati,
  titoloControllo,
  type SezioneControllo,
  type VoceViolata,
} from "./regole-controllo";

interface EsitoControllo {
  rapporto: RapportoSicurezza;
  violate: VoceViolata[];
  /** The breach check's failure, when it ran and failed. */
  errore?: string;
}

/** Whether the manager has an open Bunch the check can read. */
export function puoControllare(g: Interfaccia["gestore"]): boolean {
  return gestoreCompleto(g) && g.aperta !== null;
}

async function esamina(ui: Interfaccia): Promise<EsitoControllo | undefined> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta === null) return undefined;
  const aperta = g.aperta;
  const conViolazioni = ui.imp.violazioni;
  return conAvanzamento(traduci("Controllo i login…"), async (passo) => {
    passo(traduci("Leggo i login."));
    const login = loginLeggibili(aperta);
    const rapporto = rapportoSicurezza(login);
    const esito: EsitoControllo = { rapporto, violate: [] };
    if (!conViolazioni) return esito;
    passo(traduci("Chiedo a Have I Been Pwned (solo l'inizio delle impronte)…"));
    const domande = domandeViolazioni(login);
    try {
      const conteggi = await controllaViolazioni(
        domande,
        indirizzoViolazioni(),
        undefined,
        (n, tot) => passo(traduci("Have I Been Pwned: {0} di {1}", n, tot)),
      );
      esito.violate = passwordViolate(login, conteggi);
    } catch (e) {
      esito.errore = e instanceof Error ? e.message : String(e);
    } finally {
      for (const d of domande) d.valore = "";
    }
    return esito;
  });
}

function sezione(
  s: SezioneControllo,
  vai: (rec: string) => void,
  vaiA: (hash: string) => void,
): HTMLElement {
  const link = (v: { rec: string; testo: string }) =>
    creaNodo(
      "li",
      null,
      creaNodo(
        "a",
        {
          href: indirizzoLogin(v.rec),
          onclick: (e: Event) => {
            e.preventDefault();
            vai(v.rec);
          },
        },
        v.testo,
      ),
    );
  const elenco =
    s.chiave === "ripetute"
      ? creaNodo(
          "ul",
          { class: "controllo__elenco" },
          s.voci.map((g) => creaNodo("li", null, creaNodo("ul", null, g.map(link)))),
        )
      : creaNodo("ul", { class: "controllo__elenco" }, s.voci.flat().map(link));
  const manuale = s.manuale === undefined ? null : rottaSezione(s.manuale, linguaAttuale());
  return creaNodo(
    "details",
    { class: "controllo__sezione", open: s.aperta, dataset: { sezione: s.chiave } },
    creaNodo(
      "summary",
      null,
      creaIcona(s.icona, "piccola"),
      creaNodo("b", null, s.titolo),
      creaNodo("span", { class: "controllo__n" }, String(s.voci.length)),
    ),
    creaNodo(
      "p",
      { class: "dialogo__testo" },
      s.spiegazione,
      manuale !== null && [
        " ",
        creaNodo(
          "a",
          {
            href: manuale,
            onclick: (e: Event) => {
              e.preventDefault();
              vaiA(manuale);
            },
          },
          traduci("Come si fa, nel manuale"),
        ),
      ],
    ),
    elenco,
  );
}

function mostra(ui: Interfaccia, x: EsitoControllo): Promise<unknown> {
  const n = daSistemare(x.rapporto, x.violate);
  const sezioni = sezioniControllo(x.rapporto, x.violate, linguaAttuale());
  const etichetta = traduci("Controllo dei login");
  const aiuto = ui.imp.violazioni
    ? x.errore !== undefined
      ? traduci("Controllo delle violazioni note non riuscito: {0}", x.errore)
      : null
    : traduci(
        "Il controllo delle violazioni note (Have I Been Pwned) è spento: si accende in Impostazioni.",
      );
  return apriDialogo(
    (chiudi) => {
      const vaiA = (hash: string) => {
        chiudi();
        ui.vai(hash);
      };
      const vai = (rec: string) => vaiA(indirizzoLogin(rec));
      return creaNodo(
        "div",
        { class: "dialogo controllo" },
        creaNodo(
          "div",
          { class: n > 0 ? "dialogo__icona dialogo__icona--errore" : "dialogo__icona" },
          creaIcona(n > 0 ? "gpp_maybe" : "verified_user"),
        ),
        creaNodo("h2", null, titoloControllo(n)),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          testoEsaminati(x.rapporto.esaminati, x.rapporto.password),
        ),
        aiuto !== null &&
          creaNodo("p", { class: "controllo__aiuto" }, creaIcona("info", "piccola"), aiuto),
        sezioni.map((s) => sezione(s, vai, vaiA)),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      );
    },
    { pieno: true, etichetta },
  );
}

/** The login check screen over the open Bunch; without one it does nothing. */
export async function controlloLogin(ui: Interfaccia): Promise<void> {
  let esito: EsitoControllo | undefined;
  try {
    esito = await esamina(ui);
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
    return;
  }
  if (esito !== undefined) await mostra(ui, esito);
}
