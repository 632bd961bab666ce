// How tall a Bunch card is likely to be before it is drawn. A card out of
// view is skipped by the page (content-visibility) and stands in at this
// height; the page draws in advance every card within a wide reach below the
// view, so a guess far short of the real height brings rows of cards nobody
// sees into the first frame. The guess errs a little short: a card taken for
// taller than it is could be left blank for a frame when it comes into view.

import type { CopiaVista } from "../guscio";
import { esitoRiga } from "./valori-scheda";
import { idDriveDi } from "./righe-drive";

/** Heights in px of the parts of a card, as drawn at the narrowest widths the panel uses. */
const TESTA = 170; // padding and border, the title row and the chips row
const APRI = 52;
const SOTTOTITOLO = 40; // the body's top margin and the "Repliche" heading
const RIGA = 76;
const TRA_RIGHE = 8;
const ESITO = 52;
const ID_DRIVE = 152;
const MAPPA = 262; // the small map and the gap above it

/** The likely height in px of a card with these replicas, its "Apri" button and its map. */
export function altezzaStimata(
  copie: readonly Pick<CopiaVista, "tipo" | "rif" | "dissociata" | "lapide" | "ultimoEsito">[],
  parti: { apri: boolean; mappa: boolean },
): number {
  let righe = 0;
  for (const c of copie) {
    righe += RIGA;
    if (esitoRiga(c as CopiaVista) !== null) righe += ESITO;
    if (idDriveDi(c) !== null) righe += ID_DRIVE;
  }
  if (copie.length > 1) righe += TRA_RIGHE * (copie.length - 1);
  return TESTA + (parti.apri ? APRI : 0) + SOTTOTITOLO + righe + (parti.mappa ? MAPPA : 0);
}
