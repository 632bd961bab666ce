// The Bunch panel: every Bunch this device knows, one card each, with the
// actions to open, create and add; and what the Bunch screens give the
// shell (the panel's route, its floating button, the menu items).

import {
  gestoreCompleto,
  POSTO_MENU,
  type Interfaccia,
  type Schermi,
  type VoceMenuSchermi,
} from "../guscio";
import { inApp, inAppAndroid } from "../../engine/luoghi";
import { driveDisponibile } from "../../integrations";
import { creaIcona, creaNodo, illustrazioneBenvenuto, traduci } from "../kit";
import { aggiungiReplicaEsistente, nuovoBunch } from "./apertura";
import { bannerCancellazioniInCorso } from "./banner-lapide";
import { cancellatiQui } from "./cancellati-qui";
import { agganciScheda, schedaBunch } from "./scheda-bunch";

/** Where a Bunch can be kept with this build on this platform, for the welcome. */
function luoghiPossibili(): string {
  const luoghi = inAppAndroid()
    ? [traduci("nel telefono")]
    : inApp()
      ? [traduci("sul computer"), traduci("su una chiavetta")]
      : [traduci("in questo browser"), traduci("in un file del computer")];
  if (driveDisponibile()) luoghi.push(traduci("su Google Drive"));
  return luoghi.join(", ");
}

function pulsante(
  testo: string,
  icona: string,
  fai: () => void,
  classe = "btn btn--tonale",
  titolo?: string,
) {
  return creaNodo(
    "button",
    { type: "button", class: classe, title: titolo, onclick: fai },
    creaIcona(icona, "piccola"),
    testo,
  );
}

/**
 * The panel's row of buttons. Creating and adding need the whole manager;
 * the file check and the searches read only files and the registry, so they
 * are there whenever their screens are.
 */
function azioniPannello(ui: Interfaccia, vuoto: boolean): HTMLElement | null {
  const secondario = vuoto ? "btn btn--tonale" : "btn btn--contorno";
  const completo = gestoreCompleto(ui.gestore);
  const ricerche = agganciScheda.ricerche?.(ui) ?? [];
  if (!completo && ricerche.length === 0) return null;
  return creaNodo(
    "div",
    { class: "card__azioni azioni-pannello" },
    completo &&
      vuoto &&
      pulsante(traduci("Crea un Bunch"), "add", () => void nuovoBunch(ui), "btn btn--pieno"),
    completo &&
      pulsante(
        traduci("Aggiungi una replica esistente"),
        "library_add",
        () => void aggiungiReplicaEsistente(ui),
        secondario,
      ),
    completo &&
      agganciScheda.utenti &&
      pulsante(
        traduci("Chiedi di entrare in un Bunch"),
        "key",
        () => agganciScheda.utenti?.richiesta(ui),
        secondario,
        traduci("Prepara il codice da mandare a chi ti invita nel suo Bunch"),
      ),
    ricerche.map((r) => pulsante(r.testo, r.icona, r.fai, secondario, r.titolo)),
  );
}

/** The Bunch panel: every Bunch this device knows, one card each. */
export function pannelloBunch(ui: Interfaccia): HTMLElement {
  const voci = ui.gestore.registro.cassaforti();
  const titolo = creaNodo("h1", { class: "titolo-pagina" }, traduci("Bunch"));
  if (voci.length === 0) {
    return creaNodo(
      "section",
      { class: "sezione-bunch" },
      titolo,
      bannerCancellazioniInCorso(ui),
      creaNodo(
        "div",
        { class: "vuoto" },
        illustrazioneBenvenuto(),
        creaNodo("h2", null, traduci("Nessun Bunch su questo dispositivo")),
        creaNodo(
          "p",
          null,
          traduci(
            "Un Bunch è il tuo mazzo di login, cifrato, in un solo file che puoi tenere dove vuoi — {0} — e replicare in più posti. Le repliche restano allineate da sole.",
            luoghiPossibili(),
          ),
        ),
        creaNodo(
          "p",
          null,
          creaNodo(
            "a",
            { href: "#/aiuto/1-introduzione" },
            traduci("Come funziona: leggi l'introduzione del manuale"),
          ),
        ),
        azioniPannello(ui, true),
      ),
      cancellatiQui(ui),
    );
  }
  return creaNodo(
    "section",
    { class: "sezione-bunch" },
    titolo,
    bannerCancellazioniInCorso(ui),
    creaNodo(
      "p",
      { class: "sottotitolo" },
      traduci(
        "Le copie di uno stesso Bunch sono repliche, tutte complete e alla pari: ogni modifica va subito a tutte quelle raggiungibili, e a ogni apertura l'app riallinea le repliche che questo dispositivo conosce e dice quali non è riuscita a raggiungere.",
      ),
    ),
    creaNodo(
      "div",
      { class: "griglia-cassaforti" },
      voci.map((v) => schedaBunch(ui, v)),
    ),
    azioniPannello(ui, false),
    cancellatiQui(ui),
  );
}

/** The menu items of the Bunch screens (new Bunch, add a replica). */
function vociMenuBunch(ui: Interfaccia): VoceMenuSchermi[] {
  if (!gestoreCompleto(ui.gestore)) return [];
  return [
    {
      icona: "add",
      testo: traduci("Nuovo Bunch"),
      fai: () => void nuovoBunch(ui),
      posto: POSTO_MENU.nuovoBunch,
    },
    {
      icona: "library_add",
      testo: traduci("Aggiungi una replica esistente"),
      fai: () => void aggiungiReplicaEsistente(ui),
      posto: POSTO_MENU.aggiungiReplica,
    },
  ];
}

/** The "Nuovo Bunch" button, once the panel lists a Bunch (the empty panel has its own). */
function pulsanteNuovoBunch(ui: Interfaccia): HTMLElement | null {
  if (!gestoreCompleto(ui.gestore) || ui.gestore.registro.cassaforti().length === 0) return null;
  return creaNodo(
    "button",
    {
      type: "button",
      class: "fab fab--pannello",
      "aria-label": traduci("Nuovo Bunch"),
      onclick: () => void nuovoBunch(ui),
    },
    creaIcona("add"),
    creaNodo("span", { class: "fab__testo" }, traduci("Nuovo Bunch")),
  );
}

/** What the Bunch screens give the shell: the panel's route, its button and the menu items. */
export const schermiBunch: Schermi = {
  rotte: { cassaforti: { disegna: pannelloBunch, azione: pulsanteNuovoBunch } },
  vociMenu: vociMenuBunch,
};
