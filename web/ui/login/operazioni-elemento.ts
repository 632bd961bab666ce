// The three operations on one element of a saved login, from its menu in
// the detail: replace its value, declare it obsolete, put it back in use.
// A saved element never changes: each operation writes a new version in
// which the old element stays, obsolete, with the date the user chose.

import type { CorpoLogin, Elemento } from "../../engine/formato";
import { gestoreCompleto, type CassaforteVista, type Interfaccia } from "../guscio";
import {
  apriDialogo,
  campo,
  creaNodo,
  nuovoId,
  pulsanteIcona,
  pulsanteMostraPassword,
  traduci,
} from "../kit";
import { campoObsoletoDal } from "./campo-obsoleto-dal";
import { dialogoGeneratore } from "./dialogo-generatore";
import { corpoConObsoleto, corpoRimessoInUso, corpoSostituito } from "./modifiche-login";

const messaggio = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** Saves the changed body with the current header; a snackbar and a redraw on success. */
async function salvaCorpo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  cambia: () => CorpoLogin,
  esito: string,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  try {
    const testata = c.testataLogin?.(rec) ?? c.elenco().find((v) => v.rec === rec)?.testata ?? null;
    if (testata === null) throw new Error(traduci("Login non trovato."));
    await g.salva(rec, structuredClone(testata), cambia(), undefined, { sottofondo: true });
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.avviso(esito);
  ui.ridisegna();
}

function azioniDialogo(annulla: () => void, conferma: string): HTMLElement {
  return creaNodo(
    "div",
    { class: "dialogo__azioni" },
    creaNodo(
      "button",
      { type: "button", class: "btn btn--testo", onclick: annulla },
      traduci("Annulla"),
    ),
    creaNodo("button", { type: "submit", class: "btn btn--pieno" }, conferma),
  );
}

/** "Sostituisci": a new value under the same label; the current one becomes obsolete. */
export async function sostituisciDialogo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  corpo: CorpoLogin,
  e: Elemento,
): Promise<void> {
  const titolo = traduci("Sostituisci «{0}»", e.etichetta);
  const valore = creaNodo("input", {
    type: e.segreto ? "password" : "text",
    autocomplete: "off",
    spellcheck: false,
  });
  const accanto = e.segreto
    ? [
        pulsanteMostraPassword(valore),
        pulsanteIcona("casino", traduci("Genera una password"), () => {
          void dialogoGeneratore().then((p) => {
            if (p === undefined) return;
            valore.value = p;
            valore.focus();
          });
        }),
      ]
    : null;
  const data = campoObsoletoDal(nuovoId("obsoleto-dal"), new Date().toISOString(), false);
  const nota = creaNodo("input", { type: "text" });
  const scelta = await apriDialogo<{ valore: string; dal: string; nota: string }>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (ev: Event) => {
            ev.preventDefault();
            chiudi({ valore: valore.value, dal: data.valore(), nota: nota.value });
          },
        },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "Il valore attuale resta nella scheda come obsoleto; quello nuovo prende la stessa etichetta.",
          ),
        ),
        campo(traduci("nuovo valore"), valore, { accanto }).nodo,
        data.nodo,
        campo(traduci("nota (facoltativa)"), nota).nodo,
        azioniDialogo(() => chiudi(), traduci("Sostituisci")),
      ),
    { etichetta: titolo },
  );
  if (scelta === undefined) return;
  const t = new Date().toISOString();
  await salvaCorpo(
    ui,
    c,
    rec,
    () => corpoSostituito(corpo, e.id, scelta.dal, scelta.valore, scelta.nota, t).corpo,
    traduci("«{0}» sostituito.", e.etichetta),
  );
}

/** "Dichiara obsoleto…": the element stays, among the obsolete ones, from the chosen date. */
export async function obsoletoDialogo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  corpo: CorpoLogin,
  e: Elemento,
): Promise<void> {
  const titolo = traduci("«{0}» obsoleto", e.etichetta);
  const data = campoObsoletoDal(nuovoId("obsoleto-dal"), new Date().toISOString(), false);
  const dal = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (ev: Event) => {
            ev.preventDefault();
            chiudi(data.valore());
          },
        },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "Gli elementi non si cancellano: restano nella scheda, fra gli obsoleti, con la data che scegli.",
          ),
        ),
        data.nodo,
        azioniDialogo(() => chiudi(), traduci("Dichiara obsoleto")),
      ),
    { etichetta: titolo },
  );
  if (dal === undefined) return;
  const t = new Date().toISOString();
  await salvaCorpo(
    ui,
    c,
    rec,
    () => corpoConObsoleto(corpo, e.id, dal, t),
    traduci("«{0}» è ora obsoleto.", e.etichetta),
  );
}

/** "Rimetti in uso": a new element with the same value; the obsolete one stays. */
export async function rimettiInUsoElemento(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  corpo: CorpoLogin,
  e: Elemento,
): Promise<void> {
  const t = new Date().toISOString();
  await salvaCorpo(
    ui,
    c,
    rec,
    () => corpoRimessoInUso(corpo, e.id, t),
    traduci(
      "«{0}» di nuovo in uso: è un elemento nuovo con lo stesso valore; quello obsoleto resta.",
      e.etichetta,
    ),
  );
}

/** The menu of an element in the detail: replace or declare obsolete, or put back in use. */
export function vociMenuElemento(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  corpo: CorpoLogin,
  e: Elemento,
  inUso: boolean,
): { icona: string; testo: string; fai: () => void }[] {
  return inUso
    ? [
        {
          icona: "find_replace",
          testo: traduci("Sostituisci (il valore attuale diventa obsoleto)"),
          fai: () => void sostituisciDialogo(ui, c, rec, corpo, e),
        },
        {
          icona: "history",
          testo: traduci("Dichiara obsoleto…"),
          fai: () => void obsoletoDialogo(ui, c, rec, corpo, e),
        },
      ]
    : [
        {
          icona: "unarchive",
          testo: traduci("Rimetti in uso"),
          fai: () => void rimettiInUsoElemento(ui, c, rec, corpo, e),
        },
      ];
}
