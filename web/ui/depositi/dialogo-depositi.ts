// The received-deposits dialog: what the deposits dropped into the open
// Bunch did, and those waiting for the owner's word because they would
// change logins already there, each with «Conferma» and «Scarta». What a
// deposit says about itself (sender, codes) came from outside: text only.

import { codiceBuca } from "../../engine/cassaforte";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia } from "../guscio";
import {
  apriDialogo,
  chiediConferma,
  contiEsito,
  creaIcona,
  creaNodo,
  dataOra,
  linguaAttuale,
  plurale,
  sostituisciFigli,
  traduci,
  type Figlio,
} from "../kit";
import {
  attesaMostrata,
  esitiMostrati,
  rigaRifiutati,
  type AttesaMostrata,
  type EsitoMostrato,
} from "./regole-depositi";

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

type Decisore = GestoreCompleto &
  Required<Pick<GestoreCompleto, "confermaDeposito" | "rifiutaDeposito">>;

/** The manager, when it can confirm and refuse waiting deposits. */
function decisore(ui: Interfaccia | undefined): Decisore | null {
  const g = ui?.gestore;
  if (g === undefined || !gestoreCompleto(g)) return null;
  return typeof g.confermaDeposito === "function" && typeof g.rifiutaDeposito === "function"
    ? (g as Decisore)
    : null;
}

function rigaEsito(e: EsitoMostrato): HTMLElement {
  const rifiutati = rigaRifiutati(e);
  return creaNodo(
    "li",
    { class: "riga-replica", "data-deposito": e.errore === null ? "applicato" : "errore" },
    creaIcona(e.icona, `riga-replica__icona${e.errore === null ? "" : " stato--errore"}`),
    creaNodo(
      "div",
      { class: "riga-replica__corpo" },
      creaNodo("div", null, traduci("da {0}, {1}", e.da, dataOra(e.creato, linguaAttuale()))),
      creaNodo(
        "div",
        { class: "dialogo__testo" },
        e.errore ?? contiEsito(e.creati, e.aggiornati, e.rifiutati.length),
      ),
      rifiutati !== "" && creaNodo("div", { class: "dialogo__testo" }, rifiutati),
    ),
  );
}

function rigaAttesa(
  a: AttesaMostrata,
  decidi: (a: AttesaMostrata, conferma: boolean) => void,
): HTMLElement {
  return creaNodo(
    "li",
    { class: "riga-replica", "data-deposito": "attesa" },
    creaIcona("move_to_inbox", "riga-replica__icona stato--attesa"),
    creaNodo(
      "div",
      { class: "riga-replica__corpo" },
      creaNodo("div", null, traduci("da {0}, {1}", a.da, dataOra(a.creato, linguaAttuale()))),
      a.cambi.length > 0 &&
        creaNodo(
          "div",
          { class: "dialogo__testo" },
          traduci("Cambierebbe: {0}", a.cambi.join(" · ")),
        ),
      a.creati.length > 0 &&
        creaNodo(
          "div",
          { class: "dialogo__testo" },
          traduci("Creerebbe: {0}", a.creati.join(", ")),
        ),
      creaNodo(
        "div",
        { class: "dialogo__azioni" },
        creaNodo(
          "button",
          { type: "button", class: "btn btn--testo", onclick: () => decidi(a, false) },
          traduci("Scarta"),
        ),
        creaNodo(
          "button",
          { type: "button", class: "btn btn--pieno", onclick: () => decidi(a, true) },
          traduci("Conferma"),
        ),
      ),
    ),
  );
}

/** How many pending deposits the last run left unread, and when they will come. */
function rigaAltri(altri: number, decidere: boolean): HTMLElement {
  return creaNodo(
    "p",
    { class: "dialogo__testo depositi__altri", "data-altri": String(altri) },
    decidere
      ? plurale(
          altri,
          "Un altro deposito aspetta nella cartella: arriverà qui man mano che decidi su questi.",
          "Altri {0} depositi aspettano nella cartella: arriveranno qui man mano che decidi su questi.",
        )
      : plurale(
          altri,
          "Un altro deposito aspetta nella cartella: arriverà alle prossime aperture.",
          "Altri {0} depositi aspettano nella cartella: arriveranno alle prossime aperture.",
        ),
  );
}

/**
 * The open Bunch's drop-box code, as this device remembers its deposit key:
 * a colleague who deposits without opening the Bunch compares it with the
 * one «Deposita un file senza aprire…» shows on their device.
 */
function sezioneBuca(ui: Interfaccia | undefined): HTMLElement | null {
  const g = ui?.gestore;
  if (ui === undefined || g === undefined || !gestoreCompleto(g) || g.aperta === null) return null;
  const chiave = g.registro.voce(g.aperta.id)?.chiaveDeposito;
  if (chiave === undefined) return null;
  const codice = codiceBuca(g.aperta.id, chiave.pubblica);
  return creaNodo(
    "div",
    { class: "depositi__buca" },
    creaNodo("h3", null, traduci("Codice di deposito")),
    creaNodo(
      "p",
      { class: "dialogo__testo" },
      traduci(
        "Chi deposita in questo Bunch senza aprirlo vede il codice a cui sigilla il deposito: deve essere questo.",
      ),
    ),
    creaNodo("p", { class: "codice-buca mono" }, codice),
    creaNodo(
      "button",
      { type: "button", class: "btn btn--testo", onclick: () => void ui.copia(codice, false) },
      creaIcona("content_copy"),
      traduci("Copia il codice"),
    ),
  );
}

/** The snackbar after a confirmation, from the deposit's outcome. */
function testoConfermato(esito: unknown): string {
  const [e] = esitiMostrati([esito]);
  if (e === undefined) return traduci("Deposito applicato.");
  if (e.errore !== null) return traduci("Deposito non applicato: {0}", e.errore);
  return traduci("Deposito applicato: {0}.", contiEsito(e.creati, e.aggiornati));
}

/**
 * Shows the recorded deposits (`esiti`, newest first) and, when the shell's
 * manager can decide them, the deposits waiting for confirmation. After each
 * decision the lists are read again: another device may have decided too.
 */
export async function depositiRicevuti(esiti: readonly unknown[], ui?: Interfaccia): Promise<void> {
  const g = decisore(ui);
  const titolo = traduci("Depositi ricevuti");
  const corpo = creaNodo("div", { class: "depositi" });
  let applicati = esiti;
  let dialogo: HTMLDialogElement | null = null;

  const decidi = async (a: AttesaMostrata, conferma: boolean): Promise<void> => {
    if (g === null || ui === undefined) return;
    if (
      !conferma &&
      !(await chiediConferma(
        traduci("Scartare questo deposito?"),
        traduci("Non sarà più proposto: i login che porta non entrano nel Bunch."),
        traduci("Scarta"),
        true,
        "block",
      ))
    )
      return;
    if (dialogo !== null) dialogo.dataset["occupato"] = "";
    for (const b of corpo.querySelectorAll("button")) b.disabled = true;
    try {
      if (conferma) {
        const esito = await ui.conGesto(() => g.confermaDeposito(a.nome));
        ui.avviso(testoConfermato(esito));
      } else {
        await ui.conGesto(() => g.rifiutaDeposito(a.nome));
        ui.avviso(traduci("Deposito scartato: non sarà più proposto."));
      }
    } catch (e) {
      ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    } finally {
      if (dialogo !== null) delete dialogo.dataset["occupato"];
    }
    applicati = g.aperta?.depositiApplicati?.() ?? applicati;
    disegna();
    ui.ridisegna();
  };

  const disegna = (): void => {
    const attesa = g === null ? [] : attesaMostrata(g.depositiDaConfermare ?? []);
    const altri = g?.altriDepositiInAttesa ?? 0;
    const righe = esitiMostrati(applicati);
    const parti: Figlio[] = [];
    if (attesa.length > 0) {
      parti.push(
        creaNodo("h3", null, traduci("Da confermare")),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Questi depositi cambierebbero login che ci sono già: confermali per applicarli, o scartali. Qui si vedono solo i codici e i nomi dei campi, non i valori.",
          ),
        ),
        creaNodo(
          "ul",
          { class: "elenco-repliche" },
          attesa.map((x) => rigaAttesa(x, (y, c) => void decidi(y, c))),
        ),
      );
    }
    if (altri > 0) parti.push(rigaAltri(altri, attesa.length > 0));
    if (attesa.length > 0 && righe.length > 0)
      parti.push(creaNodo("h3", null, traduci("Ricevuti")));
    parti.push(
      righe.length > 0
        ? creaNodo("ul", { class: "elenco-repliche" }, righe.map(rigaEsito))
        : attesa.length === 0 &&
            altri === 0 &&
            creaNodo("p", { class: "dialogo__testo" }, traduci("Nessun deposito finora.")),
      sezioneBuca(ui),
    );
    sostituisciFigli(corpo, ...parti);
  };

  disegna();
  await apriDialogo<void>(
    (chiudi, d) => {
      dialogo = d;
      return creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        corpo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", autofocus: true, onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      );
    },
    { etichetta: titolo },
  );
}
