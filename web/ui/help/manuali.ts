// The manual in the interface's language: English for "en", else Italian,
// and the way screens point at one of its sections.

import type { Lingua } from "../kit";
import { leggiBlocchi } from "./manuale";
import { manualeEn } from "./manuale-en";
import { manualeIt } from "./manuale-it";

export function manualeDi(lingua: Lingua): string {
  return lingua === "en" ? manualeEn : manualeIt;
}

/**
 * The route of the manual's section numbered `numero` ("4.16"), in the
 * manual of `lingua`: screens link to a section instead of printing its
 * number. The manual's start when no heading carries that number.
 */
export function rottaSezione(numero: string, lingua: Lingua): string {
  const titolo = leggiBlocchi(manualeDi(lingua)).find(
    (b) => b.tipo === "titolo" && b.testo.startsWith(numero + " "),
  );
  return titolo?.tipo === "titolo" ? "#/aiuto/" + encodeURIComponent(titolo.ancora) : "#/aiuto";
}
