// The element builder: every screen builds its elements through these
// functions, never through markup text, so a value from a Bunch or a replica
// can only ever become a text node.

import { tabellaIcone } from "./icone-dati";
import { tabellaMarchi, type NomeMarchio } from "./marchi";

const SVG = "http://www.w3.org/2000/svg";

/** A child accepted by the builder; lists flatten at any depth. */
export type Figlio = Node | string | number | null | undefined | false | readonly Figlio[];

export type Attributi = Record<string, unknown>;

function trattino(nome: string): string {
  return nome.startsWith("--") ? nome : nome.replace(/[A-Z]/g, (m) => "-" + m.toLowerCase());
}

function impostaAttributo(el: Element, nome: string, valore: unknown): void {
  if (valore === null || valore === undefined || valore === false) return;
  if (nome === "dataset" && typeof valore === "object") {
    const dati = (el as HTMLElement).dataset;
    for (const [k, v] of Object.entries(valore as Record<string, unknown>)) {
      if (v !== undefined) dati[k] = String(v);
    }
    return;
  }
  if (nome === "style" && typeof valore === "object") {
    const stile = (el as HTMLElement).style;
    for (const [k, v] of Object.entries(valore as Record<string, unknown>)) {
      if (v !== undefined && v !== null) stile.setProperty(trattino(k), String(v));
    }
    return;
  }
  if (nome.startsWith("on") && typeof valore === "function") {
    el.addEventListener(nome.slice(2), valore as EventListener);
    return;
  }
  if (nome in el && typeof valore !== "string" && nome !== "list") {
    (el as unknown as Record<string, unknown>)[nome] = valore;
    return;
  }
  el.setAttribute(nome, valore === true ? "" : String(valore));
}

/** Appends children: null, undefined and false are skipped, lists flattened, anything else is text. */
export function aggiungiFigli(el: Element, figli: readonly Figlio[]): void {
  for (const f of figli) {
    if (f === null || f === undefined || f === false) continue;
    if (Array.isArray(f)) aggiungiFigli(el, f as readonly Figlio[]);
    else if (f instanceof Node) el.appendChild(f);
    else el.appendChild(document.createTextNode(String(f)));
  }
}

/** Builds one element with its attributes and children. */
export function creaNodo<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributi?: Attributi | null,
  ...figli: Figlio[]
): HTMLElementTagNameMap[K];
export function creaNodo(
  tag: string,
  attributi?: Attributi | null,
  ...figli: Figlio[]
): HTMLElement;
export function creaNodo(
  tag: string,
  attributi?: Attributi | null,
  ...figli: Figlio[]
): HTMLElement {
  const el = document.createElement(tag);
  let valore: unknown;
  if (attributi) {
    for (const [k, v] of Object.entries(attributi)) {
      if (k === "value" && eCampo(el)) valore = v;
      else impostaAttributo(el, k, v);
    }
  }
  aggiungiFigli(el, figli);
  // A form field shows the value it was built with only through its property:
  // a text area ignores a value attribute, and a list's value names one of its
  // options, so it is set once they are there.
  if (eCampo(el) && valore !== undefined && valore !== null && valore !== false) {
    el.value = String(valore);
  }
  return el;
}

function eCampo(el: Element): el is HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement {
  return (
    el instanceof HTMLInputElement ||
    el instanceof HTMLTextAreaElement ||
    el instanceof HTMLSelectElement
  );
}

export function sostituisciFigli(el: Element, ...figli: Figlio[]): void {
  el.replaceChildren();
  aggiungiFigli(el, figli);
}

function elementoSvg(nome: string, attributi: Record<string, string>): SVGElement {
  const el = document.createElementNS(SVG, nome);
  for (const [k, v] of Object.entries(attributi)) el.setAttribute(k, v);
  return el as SVGElement;
}

/**
 * One SVG element with its attributes and children: strings become text
 * nodes (a `<title>` holds its tooltip as text), never markup.
 */
export function creaSvg(
  nome: string,
  attributi?: Record<string, string | number | undefined> | null,
  ...figli: Figlio[]
): SVGElement {
  const el = document.createElementNS(SVG, nome) as SVGElement;
  for (const [k, v] of Object.entries(attributi ?? {})) {
    if (v !== undefined) el.setAttribute(k, String(v));
  }
  aggiungiFigli(el, figli);
  return el;
}

// One finished icon per name and class, copied for each use: a screen of
// cards draws hundreds of icons, and a copy costs a fraction of building the
// two elements and their attributes again.
const modelliIcona = new Map<string, SVGElement>();

/** An icon of the set; an unknown name draws the "help" icon. */
export function creaIcona(nome: string, classe = ""): SVGElement {
  const chiave = nome + " " + classe;
  let modello = modelliIcona.get(chiave);
  if (!modello) {
    modello = elementoSvg("svg", {
      class: ("icona " + classe).trim(),
      viewBox: "0 -960 960 960",
      "aria-hidden": "true",
      focusable: "false",
    });
    modello.appendChild(
      elementoSvg("path", { d: tabellaIcone[nome] ?? tabellaIcone["help"] ?? "" }),
    );
    modelliIcona.set(chiave, modello);
  }
  return modello.cloneNode(true) as SVGElement;
}

/**
 * A code written in groups joined by "-" (a key fingerprint): each group,
 * with the "-" after it, is kept on one line, and a line may break after
 * every "-" (the text's own rules allow none before a digit), so a narrow
 * line breaks between groups and the code is still read group by group.
 */
export function codiceAGruppi(codice: string, attributi: Attributi = {}): HTMLSpanElement {
  const gruppi = codice.split("-");
  return creaNodo(
    "span",
    attributi,
    gruppi.map((g, i) =>
      i < gruppi.length - 1
        ? [creaNodo("span", { class: "gruppo-codice" }, g + "-"), creaNodo("wbr")]
        : creaNodo("span", { class: "gruppo-codice" }, g),
    ),
  );
}

/** An icon button; the label is its accessible name and its tooltip. */
export function pulsanteIcona(
  icona: string,
  etichetta: string,
  fai: (e: MouseEvent) => void,
  extra: Attributi = {},
): HTMLButtonElement {
  return creaNodo(
    "button",
    {
      type: "button",
      class: "ib",
      "aria-label": etichetta,
      title: etichetta,
      onclick: fai,
      ...extra,
    },
    creaIcona(icona),
  );
}

/** The brand mark, stroked in the text colour. */
export function creaMarchio(nome: NomeMarchio, grande = false, classe = ""): SVGElement {
  const disegno = tabellaMarchi[nome][grande ? "grande" : "piccolo"];
  const svg = elementoSvg("svg", {
    class: ("icona marchio " + classe).trim(),
    viewBox: "0 0 24 24",
    "aria-hidden": "true",
    focusable: "false",
  });
  svg.appendChild(
    elementoSvg("path", {
      d: disegno.d,
      fill: "none",
      stroke: "currentColor",
      "stroke-width": String(disegno.spessore),
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
    }),
  );
  return svg;
}
