// The dates a card and its rows show in their chips. A panel draws the same
// few dates again on every redraw, and formatting one costs more than
// building the chip around it: each text is kept until the day changes
// ("oggi" and "ieri" depend on it) or the language does.

import { dataOra, dataRelativa, type Lingua } from "../kit";

const testi = new Map<string, string>();
let giornoTesti = -1;

function giornoDi(adesso: number): number {
  const d = new Date(adesso);
  return d.getFullYear() * 512 + d.getMonth() * 32 + d.getDate();
}

/**
 * A chip's value: a text that reads as a date becomes the full date and time
 * (`piena`) or the relative one; anything else comes back as it is.
 */
export function valoreChip(
  x: unknown,
  piena: boolean,
  lingua: Lingua,
  adesso = Date.now(),
): unknown {
  if (typeof x !== "string") return x;
  const giorno = giornoDi(adesso);
  if (giorno !== giornoTesti) {
    testi.clear();
    giornoTesti = giorno;
  }
  const chiave = (piena ? "p" : "r") + lingua + x;
  let testo = testi.get(chiave);
  if (testo === undefined) {
    if (Number.isNaN(Date.parse(x))) return x;
    testo = piena ? dataOra(x, lingua) : dataRelativa(x, lingua, adesso);
    testi.set(chiave, testo);
  }
  return testo;
}
