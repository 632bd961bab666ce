// Translation of interface texts. Italian is the source language: code
// writes Italian and each text is looked up, at display time, by its exact
// Italian form in the dictionary. Engine error messages never pass through
// here; they always show as the engine wrote them.

import { dizionario } from "./dizionario";

export type Lingua = "it" | "en";

let attuale: Lingua = "it";

/** Sets the current language and the page's "lang" attribute. */
export function impostaLingua(lingua: Lingua): void {
  attuale = lingua;
  if (typeof document !== "undefined") document.documentElement.lang = lingua;
}

export function linguaAttuale(): Lingua {
  return attuale;
}

/**
 * The text in the current language. With arguments, every "{n}" becomes the
 * n-th argument, or nothing when there is none; without arguments the
 * placeholders stay as written.
 */
export function traduci(testo: string, ...argomenti: unknown[]): string {
  const tradotto = attuale === "en" ? (dizionario[testo] ?? testo) : testo;
  if (argomenti.length === 0) return tradotto;
  return tradotto.replace(/\{(\d+)\}/g, (_, n: string) => {
    const i = Number(n);
    return i < argomenti.length ? String(argomenti[i]) : "";
  });
}

/**
 * The singular text for exactly one, the plural otherwise, with the count as
 * "{0}" and any further arguments as "{1}" onwards.
 */
export function plurale(
  n: number,
  singolare: string,
  plurale: string,
  ...altri: unknown[]
): string {
  return traduci(n === 1 ? singolare : plurale, n, ...altri);
}

/**
 * The text as said in one context, where one Italian word stands for two
 * English ones ("Attiva" is "On" on a switch, "Turn on" on a button). The
 * dictionary holds such entries under context, U+0004, text; without one the
 * plain entry serves.
 */
export function traduciNel(contesto: string, testo: string, ...argomenti: unknown[]): string {
  const chiave = `${contesto}\u0004${testo}`;
  if (attuale === "en" && chiave in dizionario) return traduci(chiave, ...argomenti);
  return traduci(testo, ...argomenti);
}
