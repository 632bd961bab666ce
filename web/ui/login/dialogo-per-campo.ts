// The per-field search form: one condition per attribute, the two dates,
// and label/value pairs over the elements. It answers the new record, null
// when the user clears the search, or undefined when the form is dismissed.

import { chiaviAttributi, valoriFrequenti } from "../../engine/formato";
import type { CassaforteVista } from "../guscio";
import {
  apriDialogo,
  campo,
  creaCombo,
  creaIcona,
  creaNodo,
  pulsanteIcona,
  sostituisciFigli,
  traduci,
} from "../kit";
import { elementiDi } from "./elementi-ricerca";
import { attributi } from "./filtro-login";
import { erroriPerCampo, perCampoVuoto, type Modo, type PerCampo } from "./ricerca-per-campo";

const collatore = new Intl.Collator("it");

/** The labels of the live logins' elements, most used first, ties in Italian order. */
function etichetteContate(c: CassaforteVista): string[] {
  const conteggi = new Map<string, number>();
  for (const v of c.elenco(false)) {
    for (const e of elementiDi(c, v)) {
      if (e.etichetta !== "") conteggi.set(e.etichetta, (conteggi.get(e.etichetta) ?? 0) + 1);
    }
  }
  return [...conteggi].sort((a, b) => b[1] - a[1] || collatore.compare(a[0], b[0])).map(([e]) => e);
}

function gruppoModo(
  etichetta: string,
  scelte: ReadonlyArray<readonly [Modo, string, string]>,
  attuale: () => Modo,
  cambia: (m: Modo) => void,
): HTMLElement {
  const gruppo = creaNodo("div", {
    class: "segmentato segmentato--piccolo",
    role: "group",
    "aria-label": etichetta,
  });
  const disegna = (): void =>
    sostituisciFigli(
      gruppo,
      scelte.map(([m, testo, titolo]) =>
        creaNodo(
          "button",
          {
            type: "button",
            title: titolo,
            "aria-pressed": String(attuale() === m),
            onclick: () => {
              cambia(m);
              disegna();
            },
          },
          testo,
        ),
      ),
    );
  disegna();
  return gruppo;
}

/** Opens the form over the current record. */
export function ricercaPerCampo(
  c: CassaforteVista,
  attuale: PerCampo | null,
): Promise<PerCampo | null | undefined> {
  const p: PerCampo = structuredClone({ ...perCampoVuoto(), ...(attuale ?? {}) });
  if (p.coppie.length === 0) p.coppie.push({ etichetta: "", valore: "" });
  const etichette = etichetteContate(c);
  const testate = c.elenco(false).map((v) => v.testata);
  const titolo = traduci("Ricerca per campo");

  const campoAttributo = (k: "codice" | (typeof chiaviAttributi)[number]): HTMLElement => {
    const input = creaNodo("input", {
      name: k,
      value: p.attr[k] ?? "",
      autocomplete: "off",
      spellcheck: false,
      oninput: () => {
        p.attr[k] = input.value;
      },
    });
    if (k === "codice") return campo(traduci("codice"), input, { icona: "key" }).nodo;
    const g = campo(traduci(attributi[k].titolo), input, { icona: attributi[k].icona });
    const valori = valoriFrequenti(testate, k);
    g.nodo
      .querySelector(".campo__riga")
      ?.replaceChildren(creaCombo(input, { valori: () => valori }));
    return g.nodo;
  };
  const campoData = (k: "creato" | "modificato", testo: string): HTMLElement => {
    const input = creaNodo("input", {
      name: k,
      value: p[k],
      autocomplete: "off",
      placeholder: "2024",
      oninput: () => {
        p[k] = input.value;
      },
    });
    return campo(testo, input, { icona: "calendar_month" }).nodo;
  };

  const righe = creaNodo("div", { class: "per-campo__coppie" });
  const modoCoppie = creaNodo("p", { class: "per-campo__modo" });
  const disegnaCoppie = (fuoco?: number): void => {
    sostituisciFigli(
      righe,
      p.coppie.map((coppia, i) => {
        const etichetta = creaNodo("input", {
          value: coppia.etichetta,
          placeholder: traduci("etichetta"),
          "aria-label": traduci("etichetta dell'elemento {0}", i + 1),
          autocomplete: "off",
          oninput: () => {
            coppia.etichetta = etichetta.value;
          },
        });
        const valore = creaNodo("input", {
          class: "mono",
          value: coppia.valore,
          placeholder: traduci("valore o /regex/"),
          "aria-label": traduci("valore dell'elemento {0}", i + 1),
          autocomplete: "off",
          spellcheck: false,
          oninput: () => {
            coppia.valore = valore.value;
          },
        });
        return creaNodo(
          "div",
          { class: "per-campo__coppia", dataset: { indice: i } },
          creaCombo(etichetta, { valori: () => etichette, aCampoVuoto: true }),
          valore,
          pulsanteIcona("close_small", traduci("Togli questa coppia"), () => {
            p.coppie.splice(i, 1);
            if (p.coppie.length === 0) p.coppie.push({ etichetta: "", valore: "" });
            disegnaCoppie(Math.min(i, p.coppie.length - 1));
          }),
        );
      }),
    );
    modoCoppie.hidden = p.coppie.length < 2;
    if (fuoco !== undefined) {
      righe.querySelector<HTMLInputElement>(`[data-indice="${fuoco}"] input`)?.focus();
    }
  };
  sostituisciFigli(
    modoCoppie,
    traduci("le coppie devono valere:"),
    " ",
    gruppoModo(
      traduci("Le coppie devono corrispondere"),
      [
        ["e", traduci("tutte (E)"), traduci("Trova i login che hanno TUTTE le coppie")],
        [
          "o",
          traduci("almeno una (O)"),
          traduci("Trova i login che hanno ALMENO UNA delle coppie"),
        ],
      ],
      () => p.modo,
      (m) => {
        p.modo = m;
      },
    ),
  );
  disegnaCoppie();

  const errore = creaNodo("p", { class: "ricerca__errore", role: "alert", hidden: true });
  const obsoleti = creaNodo("input", {
    type: "checkbox",
    checked: p.obsoleti,
    onchange: () => {
      p.obsoleti = obsoleti.checked;
    },
  });

  return apriDialogo<PerCampo | null>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo per-campo",
          novalidate: true,
          onsubmit: (e: Event) => {
            e.preventDefault();
            const errori = erroriPerCampo(p);
            errore.hidden = errori.length === 0;
            errore.textContent =
              errori.length === 0 ? "" : traduci("Espressione non valida: {0}", errori.join(" · "));
            if (errori.length === 0) chiudi(p);
          },
        },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "In ogni campo: testo (contiene), /regex/, = (vuoto), * (pieno), ==testo (esattamente). Date: 2024, >2024-06, <=2025. Attributi ed elementi devono valere entrambi; dentro ciascun gruppo scegli tu se tutti o almeno uno.",
          ),
        ),
        creaNodo(
          "fieldset",
          { class: "per-campo__gruppo" },
          creaNodo("legend", null, traduci("attributi del login")),
          creaNodo(
            "p",
            { class: "per-campo__modo" },
            traduci("i campi compilati devono valere:"),
            " ",
            gruppoModo(
              traduci("I campi degli attributi devono valere"),
              [
                [
                  "e",
                  traduci("tutti (E)"),
                  traduci("Trova i login in cui valgono TUTTI i campi compilati"),
                ],
                [
                  "o",
                  traduci("almeno uno (O)"),
                  traduci("Trova i login in cui vale ALMENO UNO dei campi compilati"),
                ],
              ],
              () => p.modoAttr,
              (m) => {
                p.modoAttr = m;
              },
            ),
          ),
          creaNodo(
            "div",
            { class: "per-campo__campi" },
            campoAttributo("codice"),
            chiaviAttributi.map(campoAttributo),
            campoData("creato", traduci("data di creazione")),
            campoData("modificato", traduci("ultima variazione")),
          ),
        ),
        creaNodo(
          "fieldset",
          { class: "per-campo__gruppo" },
          creaNodo("legend", null, traduci("elementi: etichetta e valore")),
          righe,
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                p.coppie.push({ etichetta: "", valore: "" });
                disegnaCoppie(p.coppie.length - 1);
              },
            },
            creaIcona("add", "piccola"),
            traduci("Aggiungi una coppia"),
          ),
          modoCoppie,
          creaNodo(
            "label",
            { class: "spunta" },
            obsoleti,
            creaNodo("span", null, traduci("cerca anche fra gli elementi obsoleti")),
          ),
        ),
        errore,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi(null) },
            traduci("Azzera"),
          ),
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi(undefined) },
            traduci("Annulla"),
          ),
          creaNodo(
            "button",
            { type: "submit", class: "btn btn--pieno" },
            creaIcona("search", "piccola"),
            traduci("Trova"),
          ),
        ),
      ),
    { pieno: true, etichetta: titolo },
  );
}
