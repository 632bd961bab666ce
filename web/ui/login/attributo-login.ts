// A login's attributes in its detail: each row shows, copies and, on an
// editable login, edits its value in place and opens the history of the
// values it has had. Every save is a new version; the history stays whole.

import { valoriFrequenti, paroleFrequenti, type ChiaveAttributo } from "../../engine/formato";
import { gestoreCompleto, hashDi, type CassaforteVista, type Interfaccia } from "../guscio";
import {
  apriDialogo,
  apriMenu,
  creaCombo,
  creaIcona,
  creaNodo,
  dataOra,
  linguaAttuale,
  pezziDaSpezzare,
  pulsanteIcona,
  traduci,
} from "../kit";
import { attributi, linkSicuro } from "./filtro-login";
import {
  azioneTasto,
  destinazioneVersione,
  eIndirizzo,
  multiriga,
  testataConAttributo,
} from "./regole-attributo";

const messaggio = (e: unknown) => (e instanceof Error ? e.message : String(e));

function testoSpezzabile(testo: string): Array<string | HTMLElement> {
  return pezziDaSpezzare(testo).flatMap((p, i) => (i === 0 ? [p] : [creaNodo("wbr"), p]));
}

/**
 * Saves one attribute of `rec` as a new version. Throws on failure, so the
 * inline editor keeps the message under its field. The snackbar's "Annulla"
 * saves the old value back, offering no further undo.
 */
export async function salvaAttributo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  chiave: ChiaveAttributo,
  valore: string,
  offriAnnulla = true,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  const testata = c.testataLogin?.(rec) ?? c.elenco().find((v) => v.rec === rec)?.testata ?? null;
  const corpo = c.corpo(rec);
  if (testata === null || corpo === null) throw new Error(traduci("Login non trovato."));
  const nuova = testataConAttributo(testata, chiave, valore);
  if (nuova === null) {
    ui.ridisegna();
    return;
  }
  const vecchio = testata.attr[chiave].v;
  await g.salva(rec, nuova, structuredClone(corpo), undefined, { sottofondo: true });
  ui.ridisegna();
  const titolo = traduci(attributi[chiave].titolo);
  ui.avviso(
    traduci("«{0}» salvato.", titolo),
    offriAnnulla
      ? {
          testo: traduci("Annulla"),
          fai: () => {
            const aperta = g.aperta;
            if (aperta === null) return;
            salvaAttributo(ui, aperta, rec, chiave, vecchio, false).catch((e: unknown) =>
              ui.avviso(messaggio(e)),
            );
          },
        }
      : undefined,
  );
}

/** The value shown in the definition: a safe link for addresses, else text. */
function valoreMostrato(chiave: ChiaveAttributo, v: string): Array<string | HTMLElement> {
  if (!eIndirizzo(chiave)) return testoSpezzabile(v);
  return [
    creaNodo(
      "a",
      { href: linkSicuro(v), target: "_blank", rel: "noopener noreferrer" },
      testoSpezzabile(v),
    ),
  ];
}

/** The inline editor of one attribute, drawn inside its definition. */
function editorAttributo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  chiave: ChiaveAttributo,
  valore: string,
  chiudi: () => void,
): HTMLElement {
  const titolo = traduci(attributi[chiave].titolo);
  const input: HTMLInputElement | HTMLTextAreaElement = multiriga(chiave)
    ? creaNodo("textarea", { rows: 3, "aria-label": titolo })
    : creaNodo("input", {
        type: eIndirizzo(chiave) ? "url" : "text",
        spellcheck: !eIndirizzo(chiave),
        "aria-label": titolo,
      });
  input.value = valore;
  const errore = creaNodo("p", { class: "campo__aiuto", role: "status" });
  const testate = () => c.elenco().map((v) => v.testata);
  const campo =
    input instanceof HTMLInputElement
      ? creaCombo(input, {
          valori: () =>
            chiave === "paroleChiave"
              ? paroleFrequenti(testate())
              : valoriFrequenti(testate(), chiave),
          parola: chiave === "paroleChiave",
        })
      : input;
  let inCorso = false;
  const salva = async (): Promise<void> => {
    if (inCorso) return;
    inCorso = true;
    errore.textContent = "";
    try {
      await salvaAttributo(ui, c, rec, chiave, input.value);
    } catch (e) {
      errore.textContent = messaggio(e);
      inCorso = false;
    }
  };
  input.addEventListener("keydown", (ev: Event) => {
    const e = ev as KeyboardEvent;
    const azione = azioneTasto(
      { key: e.key, ctrlKey: e.ctrlKey, metaKey: e.metaKey, preso: e.defaultPrevented },
      chiave,
    );
    if (azione === null) return;
    // Handled here: the shell's own Escape would leave the login's page.
    e.preventDefault();
    e.stopPropagation();
    if (azione === "annulla") chiudi();
    else void salva();
  });
  queueMicrotask(() => input.focus());
  return creaNodo(
    "div",
    { class: "attributo__editor" },
    campo,
    errore,
    creaNodo(
      "div",
      { class: "dialogo__azioni" },
      creaNodo(
        "button",
        { type: "button", class: "btn btn--testo", onclick: chiudi },
        traduci("Annulla"),
      ),
      creaNodo(
        "button",
        { type: "button", class: "btn btn--pieno", onclick: () => void salva() },
        creaIcona("check", "piccola"),
        traduci("Salva"),
      ),
    ),
  );
}

/**
 * One attribute as a term and its definition. With `rec` the login is
 * editable: the row edits in place and opens the value history; `subito`
 * opens the editor at once (an attribute just added).
 */
export function rigaAttributo(
  ui: Interfaccia,
  c: CassaforteVista,
  chiave: ChiaveAttributo,
  valore: string,
  inserito: string | undefined,
  rec?: string,
  subito = false,
): HTMLElement {
  const titolo = traduci(attributi[chiave].titolo);
  const dd = creaNodo(
    "dd",
    inserito ? { title: traduci("inserito il {0}", dataOra(inserito, linguaAttuale())) } : null,
  );
  const mostra = (): void => {
    dd.replaceChildren(
      creaNodo("span", { class: "attributo__valore" }, valoreMostrato(chiave, valore)),
      creaNodo(
        "span",
        { class: "attributo__azioni" },
        valore !== "" &&
          pulsanteIcona(
            "content_copy",
            traduci("Copia {0}", titolo),
            () => void ui.copia(valore, false),
            {
              title: traduci("Copia"),
            },
          ),
        rec !== undefined && pulsanteIcona("edit", traduci("Modifica {0}", titolo), modifica),
        rec !== undefined &&
          pulsanteIcona(
            "history",
            traduci("Storia di {0}", titolo),
            () => storiaAttributoDialogo(ui, c, rec, chiave),
            { title: traduci("Storia dei valori") },
          ),
      ),
    );
  };
  const modifica = (): void => {
    if (rec === undefined) return;
    dd.replaceChildren(
      editorAttributo(ui, c, rec, chiave, valore, () => {
        mostra();
        dd.querySelector<HTMLElement>("button")?.focus();
      }),
    );
  };
  if (subito && rec !== undefined) modifica();
  else mostra();
  return creaNodo(
    "div",
    { class: "attributo", dataset: { chiave } },
    creaNodo("dt", null, creaIcona(attributi[chiave].icona, "piccola"), titolo),
    dd,
  );
}

/** "Aggiungi attributo": a menu of the empty attributes; the one chosen opens its editor. */
export function pulsanteAggiungiAttributo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  vuote: readonly ChiaveAttributo[],
  lista: HTMLElement,
): HTMLElement {
  return creaNodo(
    "button",
    {
      type: "button",
      class: "btn btn--testo btn--piccolo",
      onclick: (ev: MouseEvent) =>
        apriMenu(
          ev.currentTarget as HTMLElement,
          vuote.map((k) => ({
            icona: attributi[k].icona,
            testo: traduci(attributi[k].titolo),
            fai: () => {
              lista.querySelector(`[data-chiave="${k}"]`)?.remove();
              lista.appendChild(rigaAttributo(ui, c, k, "", undefined, rec, true));
            },
          })),
        ),
    },
    creaIcona("add", "piccola"),
    traduci("Aggiungi attributo"),
  );
}

/** The values an attribute has had, newest first, each restorable by a new save. */
export function storiaAttributoDialogo(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  chiave: ChiaveAttributo,
): void {
  const titoloAttr = traduci(attributi[chiave].titolo);
  const titolo = traduci("Storia di «{0}»", titoloAttr);
  let voci: ReturnType<NonNullable<CassaforteVista["storiaAttributo"]>> = [];
  try {
    voci = c.storiaAttributo?.(rec, chiave) ?? [];
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  const opCorrente = c.versioni?.(rec).find((v) => v.corrente)?.op;
  const lingua = linguaAttuale();
  void apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo storia-attributo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "Ogni valore che il campo ha avuto, dal più recente. «Ripristina» lo rimette con un salvataggio nuovo: la storia resta intera.",
          ),
        ),
        voci.length === 0
          ? creaNodo("p", null, traduci("Nessun valore registrato."))
          : creaNodo(
              "ul",
              { class: "storia-attributo__elenco" },
              voci.map((v) =>
                creaNodo(
                  "li",
                  { class: "storia-attributo__voce" },
                  creaNodo(
                    "span",
                    { class: "storia-attributo__valore" },
                    v.v === "" ? traduci("(vuoto)") : testoSpezzabile(v.v),
                  ),
                  creaNodo(
                    "span",
                    { class: "sottotitolo" },
                    v.t && traduci("inserito il {0}", dataOra(v.t, lingua)),
                    v.corrente &&
                      creaNodo(
                        "span",
                        null,
                        v.t ? " · " : "",
                        creaNodo("strong", null, traduci("valore attuale")),
                      ),
                  ),
                  creaNodo(
                    "span",
                    { class: "storia-attributo__azioni" },
                    creaNodo(
                      "button",
                      {
                        type: "button",
                        class: "btn btn--testo",
                        title: traduci("Apri la versione del login in cui compare"),
                        onclick: () => {
                          chiudi();
                          const d = destinazioneVersione(v.op, opCorrente);
                          ui.vai(
                            d.modo === "corrente"
                              ? hashDi({ vista: "login", rec })
                              : hashDi({ vista: "login", rec, modo: "versione", op: d.op }),
                          );
                        },
                      },
                      traduci("Versione"),
                    ),
                    !v.corrente &&
                      creaNodo(
                        "button",
                        {
                          type: "button",
                          class: "btn btn--tonale",
                          onclick: () => {
                            chiudi();
                            salvaAttributo(ui, c, rec, chiave, v.v).catch((e: unknown) =>
                              ui.avviso(traduci("Non riuscito: {0}", messaggio(e))),
                            );
                          },
                        },
                        traduci("Ripristina"),
                      ),
                  ),
                ),
              ),
            ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}
