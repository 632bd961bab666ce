// Which recovery blocks a recovery code tries, and in what order.
//
// Anyone who can write to a replica can plant recovery blocks carrying the
// check group of a code printed on a sheet: with the sixteen newest planted,
// a cap on the newest would leave the genuine block out for ever. A block
// claiming to be made in the future, or more than a day after the newest
// segment of the Bunch, is not what a genuine printing looks like: such
// blocks are tried last, and past the first sixteen the user decides whether
// to spend the time on the rest.

import type { BloccoRecupero } from "../cripto";
import { leggiNomeSegmento, msDaHlc } from "../formato";

export const PRIMI_CANDIDATI_RECUPERO = 16;
export const TOLLERANZA_RECUPERO_MS = 24 * 60 * 60 * 1000;

/** What the caller is asked before the blocks past the first sixteen are tried. */
export interface DomandaAltriRecuperi {
  /** The blocks still to try. */
  restano: number;
  /** The time they would take, in whole seconds, as the first ones took. */
  secondiStimati: number;
}

export type ConfermaAltriRecuperi = (domanda: DomandaAltriRecuperi) => Promise<boolean>;

/** Whether a block's creation time is believable for this Bunch. */
export function recuperoPlausibile(
  blocco: BloccoRecupero,
  adesso: number,
  ultimoSegmento: number | null,
): boolean {
  const creata = Date.parse(blocco.creata);
  if (!Number.isFinite(creata)) return false;
  if (creata > adesso) return false;
  return ultimoSegmento === null || creata <= ultimoSegmento + TOLLERANZA_RECUPERO_MS;
}

/**
 * The candidates in the order they are tried: the believable ones newest
 * first, then the others newest first. The input is taken newest first.
 */
export function ordinaCandidatiRecupero<T extends { blocco: BloccoRecupero }>(
  candidati: readonly T[],
  adesso: number,
  ultimoSegmento: number | null,
): T[] {
  const plausibili: T[] = [];
  const dubbi: T[] = [];
  for (const c of candidati) {
    (recuperoPlausibile(c.blocco, adesso, ultimoSegmento) ? plausibili : dubbi).push(c);
  }
  return [...plausibili, ...dubbi];
}

/**
 * The time of the newest segment named in the place, ignoring names dated
 * in the future (nothing accepted can be), or null when there is none. The
 * names are read before the Bunch is open, so this is only a bound for the
 * order above: a planted name can move it, never deny a block its turn.
 */
export function ultimoSegmentoDaNomi(nomi: readonly string[], adesso: number): number | null {
  let ultimo: number | null = null;
  for (const nome of nomi) {
    const letto = leggiNomeSegmento(nome);
    if (letto === undefined) continue;
    const ms = msDaHlc(letto.hlc);
    if (ms <= 0 || ms > adesso) continue;
    if (ultimo === null || ms > ultimo) ultimo = ms;
  }
  return ultimo;
}

/** The estimate shown to the user for the remaining blocks. */
export function stimaSecondi(msPerBlocco: number, restano: number): number {
  return Math.max(1, Math.ceil((Math.max(0, msPerBlocco) * restano) / 1000));
}
