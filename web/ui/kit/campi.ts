// Small pieces of the forms: a labelled field with its help line, the
// show-password toggle and the warning against keeping the Bunch password
// anywhere else.

import { traduci } from "./lingua";
import { creaIcona, creaNodo, pulsanteIcona, type Figlio } from "./nodi";

let contatoreCampi = 0;

/** A page-unique id for a field and what describes it. */
export function nuovoId(prefisso: string): string {
  contatoreCampi++;
  return `${prefisso}-${contatoreCampi}`;
}

export interface Campo {
  nodo: HTMLElement;
  aiuto: HTMLElement;
}

/**
 * A field group: the label above, the input with its buttons on one row and
 * the help line under it, which describes the input for assistive
 * technology.
 */
export function campo(
  etichetta: string,
  input: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement,
  opzioni: { aiuto?: string; stato?: boolean; accanto?: Figlio; icona?: string } = {},
): Campo {
  if (!input.id) input.id = nuovoId("campo");
  const aiuto = creaNodo(
    "p",
    { class: "campo__aiuto", id: input.id + "-aiuto", role: opzioni.stato ? "status" : null },
    opzioni.aiuto ?? " ",
  );
  input.setAttribute("aria-describedby", aiuto.id);
  const nodo = creaNodo(
    "div",
    { class: "campo" },
    creaNodo(
      "label",
      { class: "campo__etichetta", for: input.id },
      opzioni.icona && creaIcona(opzioni.icona, "piccola"),
      etichetta,
    ),
    creaNodo("div", { class: "campo__riga" }, input, opzioni.accanto),
    aiuto,
  );
  return { nodo, aiuto };
}

/** Marks a field group in error, or clears the mark. */
export function segnaErrore(gruppo: HTMLElement, errore: boolean): void {
  if (errore) gruppo.dataset["errore"] = "1";
  else delete gruppo.dataset["errore"];
}

/** An icon button that switches a password input between hidden and shown. */
export function pulsanteMostraPassword(input: HTMLInputElement): HTMLButtonElement {
  const b: HTMLButtonElement = pulsanteIcona(
    "visibility",
    traduci("Mostra la password"),
    () => {
      mostraPassword(input, b, input.type === "password");
      input.focus();
    },
    { "aria-pressed": "false" },
  );
  return b;
}

/**
 * Shows or hides the password in `input` and sets its eye button to match,
 * for callers that change the field themselves (a suggested password shows
 * in clear, so the button must offer to hide it).
 */
export function mostraPassword(
  input: HTMLInputElement,
  pulsante: HTMLButtonElement,
  mostra: boolean,
): void {
  input.type = mostra ? "text" : "password";
  const testo = mostra ? traduci("Nascondi la password") : traduci("Mostra la password");
  pulsante.setAttribute("aria-pressed", String(mostra));
  pulsante.setAttribute("aria-label", testo);
  pulsante.title = testo;
  pulsante.replaceChildren(creaIcona(mostra ? "visibility_off" : "visibility"));
}

/** The warning against keeping the Bunch password in a browser or another manager. */
export function avvisoPassword(): HTMLElement {
  return creaNodo(
    "p",
    { class: "avviso-password" },
    creaIcona("warning", "piccola"),
    creaNodo(
      "span",
      null,
      creaNodo("strong", null, traduci("Non salvare mai questa password")),
      " ",
      traduci(
        "nel browser, nel portachiavi o in un altro gestore di password: chi usa questo dispositivo aprirebbe il Bunch senza saperla. Se il browser propone «Salvare la password?», rispondi «Mai per questo sito».",
      ),
    ),
  );
}

const SVG = "http://www.w3.org/2000/svg";

function forma(nome: string, attributi: Record<string, string | number>): SVGElement {
  const el = document.createElementNS(SVG, nome);
  for (const [k, v] of Object.entries(attributi)) el.setAttribute(k, String(v));
  return el;
}

/** The picture of the empty Bunch panel, in the theme's colour roles. */
export function illustrazioneBenvenuto(): SVGElement {
  const c = (ruolo: string) => `var(--md-sys-color-${ruolo})`;
  const svg = forma("svg", {
    viewBox: "0 0 160 120",
    class: "illustrazione",
    "aria-hidden": "true",
    focusable: "false",
  });
  svg.append(
    forma("rect", { x: 18, y: 30, width: 44, height: 44, rx: 10, fill: c("secondary-container") }),
    forma("rect", { x: 98, y: 30, width: 44, height: 44, rx: 10, fill: c("tertiary-container") }),
    forma("line", {
      x1: 40,
      y1: 52,
      x2: 120,
      y2: 52,
      stroke: c("outline"),
      "stroke-width": 3,
      "stroke-dasharray": 6,
    }),
    forma("rect", { x: 52, y: 20, width: 56, height: 64, rx: 14, fill: c("primary") }),
    forma("circle", {
      cx: 80,
      cy: 50,
      r: 12,
      fill: "none",
      stroke: c("on-primary"),
      "stroke-width": 4,
    }),
    forma("line", {
      x1: 80,
      y1: 62,
      x2: 80,
      y2: 72,
      stroke: c("on-primary"),
      "stroke-width": 4,
      "stroke-linecap": "round",
    }),
    forma("rect", {
      x: 40,
      y: 96,
      width: 80,
      height: 6,
      rx: 3,
      fill: c("surface-container-highest"),
    }),
  );
  return svg;
}
