// The strength estimate writes its advice in Italian, some of it with the
// word it found in the password. Each piece is looked up as a whole sentence,
// the found word as a placeholder, so that English shows no Italian.

import { traduci } from "../kit";

const PAROLA_COMUNE = /^Evita parole o sequenze comuni come «(.*)»\.$/su;

/** One piece of advice in the current language. */
export function consiglioTradotto(consiglio: string): string {
  const m = PAROLA_COMUNE.exec(consiglio);
  if (m !== null) return traduci("Evita parole o sequenze comuni come «{0}».", m[1]);
  return traduci(consiglio);
}
