// The manual in the interface's language: English for "en", else Italian.

import type { Lingua } from "../kit";
import { manualeEn } from "./manuale-en";
import { manualeIt } from "./manuale-it";

export function manualeDi(lingua: Lingua): string {
  return lingua === "en" ? manualeEn : manualeIt;
}
