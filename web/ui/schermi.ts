// The screens the shell draws for each route, and the items other screens
// add to the shell's menu. Screens built later plug in here.

import type { Interfaccia } from "./interfaccia";
import type { VoceMenu } from "./menu";
import { creaIcona, creaNodo } from "./nodi";
import { plurale, traduci } from "./lingua";
import type { Rotta } from "./rotte";
import type { VoceVista } from "./contratti";

function attive(v: VoceVista): number {
  return v.copie.filter((c) => !c.dissociata && !c.lapide).length;
}

function chipStato(ui: Interfaccia, v: VoceVista): HTMLElement {
  const aperto = ui.gestore.aperta?.id === v.id;
  const attesa = ui.gestore.registro.inAttesa(v.id);
  const [stato, icona, testo] = aperto
    ? ["aperta", "lock_open", traduci("Aperto")]
    : attesa > 0
      ? ["attesa", "sync_problem", plurale(attesa, "{0} da allineare", "{0} da allineare")]
      : ["ok", "cloud_done", traduci("Allineata")];
  return creaNodo(
    "span",
    { class: `chip stato stato--${stato}` },
    creaIcona(icona, "piccola"),
    testo,
  );
}

function schedaBunch(ui: Interfaccia, v: VoceVista): HTMLElement {
  const n = attive(v);
  return creaNodo(
    "article",
    { class: "card card--bunch" },
    creaNodo(
      "div",
      { class: "card__testa" },
      creaNodo(
        "span",
        { class: "avatar" },
        creaIcona(ui.gestore.aperta?.id === v.id ? "lock_open" : "lock"),
      ),
      creaNodo("h3", { class: "card__titolo" }, v.etichetta),
    ),
    creaNodo(
      "div",
      { class: "riga-stato" },
      chipStato(ui, v),
      creaNodo("span", { class: "chip" }, plurale(n, "{0} replica attiva", "{0} repliche attive")),
    ),
  );
}

/** The Bunch panel: every Bunch this device knows, one card each. */
export function schermoBunch(ui: Interfaccia): HTMLElement {
  const voci = ui.gestore.registro.cassaforti();
  const titolo = creaNodo("h1", { class: "titolo-pagina" }, traduci("Bunch"));
  if (voci.length === 0) {
    return creaNodo(
      "section",
      { class: "sezione-bunch" },
      titolo,
      creaNodo(
        "div",
        { class: "vuoto" },
        creaNodo("div", { class: "illustrazione" }, creaIcona("encrypted", "grande")),
        creaNodo("h2", null, traduci("Nessun Bunch su questo dispositivo")),
        creaNodo(
          "p",
          null,
          traduci(
            "Un Bunch è il tuo mazzo di login, cifrato, in un solo file che puoi tenere dove vuoi — sul Mac, su Google Drive, su una chiavetta, nel telefono — e replicare in più posti. Le repliche restano allineate da sole.",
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
      ),
    );
  }
  return creaNodo(
    "section",
    { class: "sezione-bunch" },
    titolo,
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
  );
}

/** The login screens; the shell sends this route here only while a Bunch is open. */
export function schermoLogin(_ui: Interfaccia, _rotta: Rotta): HTMLElement {
  return creaNodo(
    "section",
    { class: "ed" },
    creaNodo("h1", { class: "titolo-pagina" }, traduci("Login")),
  );
}

/** The menu items of the screens that exist (import, new Bunch, add a replica). */
export function vociMenuApp(_ui: Interfaccia): VoceMenu[] {
  return [];
}

/** The action of the "Nuovo Bunch" button, once Bunches can be created here. */
export function azioneNuovoBunch(_ui: Interfaccia): (() => void) | null {
  return null;
}
