// One segment's signature taken from its bytes, on its own: for the tests,
// which compare it with the one taken from the text.

import type { FirmaDaVerificare } from "../cripto";
import { MessaggiFirmati } from "./messaggi-firmati";
import { scriviFirmaDaiByte } from "./messaggio-firmato";

/** `scriviFirmaDaiByte` for one segment on its own: its signature to check, or null. */
export function firmaDaiByte(
  chiaro: Uint8Array,
  testo: string,
  chiave: string,
  firma: string,
  idBunch: string,
  hlc: string,
): FirmaDaVerificare | null {
  const messaggi = new MessaggiFirmati();
  if (!scriviFirmaDaiByte(messaggi, chiaro, testo, chiave, firma, idBunch, hlc)) return null;
  const f = messaggi.firma(0);
  return { pubblica: f.pubblica, messaggio: f.messaggio.slice(), firma: f.firma.slice() };
}
