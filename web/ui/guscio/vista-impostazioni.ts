// The settings view: one row per setting, each a group of choice buttons.
// Choosing applies the value, saves the settings and redraws.

import { version } from "../../../package.json";
import { inApp } from "../../engine/luoghi";
import {
  attivaAutofill,
  dimenticaPassword,
  inTelefono,
  nomeBiometria,
  statoAutofill,
  statoBiometria,
} from "../../integrations";
import { creaIcona, creaNodo, impostaLingua, traduci, type Figlio } from "../kit";
import { salvaImpostazioni, type Impostazioni } from "./impostazioni";
import type { Interfaccia } from "./interfaccia";
import { schedaBrowser } from "./scheda-browser";

type Chiave = keyof Impostazioni;

interface Scelta {
  valore: Impostazioni[Chiave];
  testo: string;
  icona?: string;
}

function riga(titolo: string, descrizione: Figlio, controllo: Figlio): HTMLElement {
  return creaNodo(
    "div",
    { class: "impostazione" },
    creaNodo(
      "div",
      { class: "impostazione__colonna" },
      creaNodo("h3", null, titolo),
      creaNodo("p", { class: "sottotitolo" }, descrizione),
    ),
    controllo,
  );
}

function segmentato(
  ui: Interfaccia,
  titolo: string,
  chiave: Chiave,
  scelte: readonly Scelta[],
  dopo?: (v: Impostazioni[Chiave]) => void,
): HTMLElement {
  return creaNodo(
    "div",
    { class: "segmentato", role: "group", "aria-label": titolo },
    scelte.map((s) =>
      creaNodo(
        "button",
        {
          type: "button",
          "aria-pressed": String(ui.imp[chiave] === s.valore),
          onclick: () => {
            (ui.imp as unknown as Record<string, unknown>)[chiave] = s.valore;
            dopo?.(s.valore);
            salvaImpostazioni(ui.imp);
            ui.ridisegna();
          },
        },
        s.icona && creaIcona(s.icona, "piccola"),
        s.testo,
      ),
    ),
  );
}

function rigaScelte(
  ui: Interfaccia,
  titolo: string,
  descrizione: string,
  chiave: Chiave,
  scelte: readonly Scelta[],
  dopo?: (v: Impostazioni[Chiave]) => void,
): HTMLElement {
  return riga(titolo, descrizione, segmentato(ui, titolo, chiave, scelte, dopo));
}

/**
 * The biometric row: a hidden placeholder, filled once the platform says that
 * unlocking after its verification is available. Switching it off forgets
 * every kept password.
 */
function rigaBiometria(ui: Interfaccia): HTMLElement {
  const posto = creaNodo("div", { hidden: true, dataset: { riga: "biometria" } });
  void statoBiometria().then((stato) => {
    if (!stato.disponibile) return;
    const tipo = nomeBiometria(stato.tipo);
    const nome = tipo === "" ? traduci("l'impronta") : traduci(tipo);
    const titolo = traduci("Sblocco con l'impronta");
    posto.replaceChildren(
      rigaScelte(
        ui,
        titolo,
        traduci(
          "Apre i Bunch con {0} invece di scrivere la password. La password si conserva nel deposito sicuro del sistema dopo la prima apertura con la password; spegnendo, si cancella. La password del Bunch resta necessaria: tienila a mente.",
          nome,
        ),
        "biometria",
        [
          { valore: false, testo: traduci("Spento") },
          { valore: true, testo: traduci("Acceso"), icona: "fingerprint" },
        ],
        (v) => {
          if (v === true) {
            ui.avviso(
              traduci(
                "Acceso: alla prossima apertura di un Bunch con la password, la conservo e le volte dopo basta {0}.",
                nome,
              ),
            );
            return;
          }
          void dimenticaPassword().then(
            () =>
              ui.avviso(
                traduci(
                  "Sblocco con l'impronta spento: le password conservate sono state cancellate.",
                ),
              ),
            (e: unknown) =>
              ui.avviso(traduci("Errore: {0}", e instanceof Error ? e.message : String(e))),
          );
        },
      ),
    );
    posto.hidden = false;
  });
  return posto;
}

/** The phone's autofill card: only inside the phone app. */
function schedaAutofill(ui: Interfaccia): HTMLElement | string {
  if (!inTelefono()) return "";
  const stato = creaNodo("p", { class: "sottotitolo" });
  void statoAutofill().then((s) => {
    if (s === null) return;
    stato.textContent = !s.disponibile
      ? traduci("Serve Android 8 o più recente.")
      : s.attivo
        ? traduci("Attiva: morvel propone i login nelle app e nei siti.")
        : traduci("Non attiva.");
  });
  return riga(
    traduci("Compilazione automatica"),
    creaNodo(
      "span",
      null,
      traduci("Propone i login del Bunch aperto nelle altre app e nei siti, e salva quelli nuovi."),
      stato,
    ),
    creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--tonale",
        onclick: () =>
          void attivaAutofill().catch((e: unknown) =>
            ui.avviso(e instanceof Error ? e.message : String(e)),
          ),
      },
      traduci("Scegli morvel in Android"),
    ),
  );
}

const minuti = (n: number): Scelta => ({ valore: n, testo: n === 0 ? traduci("Mai") : `${n} min` });

export function vistaImpostazioni(ui: Interfaccia): HTMLElement {
  const no = (t: string): Scelta => ({ valore: false, testo: t });
  return creaNodo(
    "section",
    { class: "impostazioni main__largo" },
    creaNodo("h1", { class: "titolo-pagina" }, traduci("Impostazioni")),
    rigaScelte(
      ui,
      traduci("Tema"),
      traduci("Chiaro, scuro o come il sistema."),
      "tema",
      [
        { valore: "auto", testo: traduci("Automatico"), icona: "brightness_auto" },
        { valore: "chiaro", testo: traduci("Chiaro"), icona: "light_mode" },
        { valore: "scuro", testo: traduci("Scuro"), icona: "dark_mode" },
      ],
      () => ui.applicaTema(),
    ),
    rigaScelte(
      ui,
      traduci("Lingua"),
      traduci("Lingua dell'interfaccia e del manuale."),
      "lingua",
      [
        { valore: "it", testo: "Italiano" },
        { valore: "en", testo: "English" },
      ],
      (v) => impostaLingua(v === "en" ? "en" : "it"),
    ),
    rigaScelte(
      ui,
      traduci("Blocco automatico"),
      traduci("Chiude il Bunch dopo un periodo senza attività."),
      "bloccoMinuti",
      [1, 5, 10, 30, 0].map(minuti),
    ),
    rigaScelte(
      ui,
      traduci("Sincronizza ogni"),
      traduci(
        "Ogni quanto l'app allinea da sé tutte le repliche dei tuoi Bunch, anche quelli chiusi (non serve la password): così le modifiche fatte altrove arrivano anche se non apri il Bunch. Più spesso = repliche più fresche, un po' più di traffico.",
      ),
      "sincroniaMinuti",
      [1, 5, 15, 30].map(minuti).concat([{ valore: 60, testo: "1 h" }, minuti(0)]),
      (v) => ui.gestore.impostaSincroniaPeriodica(Number(v)),
    ),
    rigaScelte(
      ui,
      traduci("Modalità riservata"),
      traduci(
        "Nasconde il valore di tutti gli elementi, anche non segreti, finché non tocchi l'occhio. Utile se qualcuno guarda lo schermo. C'è anche il pulsante con l'occhio in alto.",
      ),
      "riservata",
      [no(traduci("Spenta")), { valore: true, testo: traduci("Attiva"), icona: "visibility_off" }],
    ),
    rigaBiometria(ui),
    schedaAutofill(ui),
    rigaScelte(
      ui,
      traduci("Violazioni note"),
      traduci(
        "Nel «Controllo dei login» (menu ⋮ del Bunch aperto) chiede a Have I Been Pwned se le tue password sono negli elenchi di password rubate. Esce solo l'inizio (5 caratteri) dell'impronta di ogni password: né la password né l'impronta intera lasciano il dispositivo.",
      ),
      "violazioni",
      [no(traduci("Spento")), { valore: true, testo: traduci("Acceso"), icona: "travel_explore" }],
    ),
    schedaBrowser(ui, riga),
    rigaScelte(
      ui,
      traduci("Svuota gli appunti"),
      traduci("Dopo aver copiato un valore segreto."),
      "appuntiSecondi",
      [15, 30, 60]
        .map((s): Scelta => ({ valore: s, testo: `${s} s` }))
        .concat([{ valore: 0, testo: traduci("Mai") }]),
    ),
    creaNodo("h2", { class: "titolo-sezione" }, traduci("Informazioni")),
    riga(
      traduci("Versione"),
      `morvel ${version} · ${inApp() ? traduci("app desktop") : traduci("web app")}`,
      null,
    ),
    riga(
      traduci("Questo dispositivo"),
      traduci(
        "Codice usato nelle repliche per riconoscere le modifiche fatte qui: {0}",
        ui.gestore.registro.dispositivo,
      ),
      null,
    ),
  );
}
