// The element summaries a search reads from a login's current body. Bodies
// are decrypted on first need only and kept per open Bunch object, keyed by
// login and version: the cache dies with the Bunch it was read from, so a
// closed Bunch leaves no decrypted value behind in it.

import { elementoInUso } from "../../engine/formato";
import type { CassaforteVista, VoceLogin } from "../guscio";
import type { ElementoRicerca } from "./lingua-ricerca";

interface CacheBunch {
  perChiave: Map<string, readonly ElementoRicerca[]>;
  // The same summaries reached from the entry object itself, for the
  // keystroke that asks for every login: no key text is built per login.
  // Kept inside the Bunch's own record, so it goes when the Bunch goes.
  perVoce: WeakMap<VoceLogin, { versione: string; elementi: readonly ElementoRicerca[] }>;
}

const perBunch = new WeakMap<CassaforteVista, CacheBunch>();

function giaLetti(cache: CacheBunch, v: VoceLogin): readonly ElementoRicerca[] | undefined {
  const svelto = cache.perVoce.get(v);
  if (svelto !== undefined && svelto.versione === v.versione) return svelto.elementi;
  const elementi = cache.perChiave.get(v.rec + "|" + v.versione);
  if (elementi !== undefined) cache.perVoce.set(v, { versione: v.versione, elementi });
  return elementi;
}

/** The summaries of the entry's current body; a body that does not decrypt gives none. */
export function elementiDi(c: CassaforteVista, v: VoceLogin): readonly ElementoRicerca[] {
  if ((c as { chiusa?: boolean }).chiusa === true) {
    perBunch.delete(c);
    return [];
  }
  let cache = perBunch.get(c);
  if (cache === undefined) {
    cache = { perChiave: new Map(), perVoce: new WeakMap() };
    perBunch.set(c, cache);
  }
  let elementi = giaLetti(cache, v);
  if (elementi === undefined) {
    elementi = leggi(c, v.rec);
    cache.perChiave.set(v.rec + "|" + v.versione, elementi);
    cache.perVoce.set(v, { versione: v.versione, elementi });
  }
  return elementi;
}

function leggi(c: CassaforteVista, rec: string): readonly ElementoRicerca[] {
  try {
    const corpo = c.corpo(rec);
    if (corpo === null) return [];
    return corpo.elementi.map((e) => ({
      etichetta: e.etichetta,
      valore: e.valore,
      nota: e.nota,
      vivo: elementoInUso(e),
    }));
  } catch {
    // A body that cannot be read leaves the login to match through its header.
    return [];
  }
}

/** The summaries already read, without decrypting anything; undefined when not read yet. */
export function elementiGiaLetti(
  c: CassaforteVista,
  v: VoceLogin,
): readonly ElementoRicerca[] | undefined {
  if ((c as { chiusa?: boolean }).chiusa === true) return [];
  const cache = perBunch.get(c);
  return cache === undefined ? undefined : giaLetti(cache, v);
}

/** The summaries already read, as a search asks for them over a whole list. */
export interface LettoreElementi {
  (v: VoceLogin): readonly ElementoRicerca[] | undefined;
  /** Summaries it gave stay the entry's while the Bunch is open: a search keeps them. */
  readonly stabile: true;
  /** How many times it answered undefined: a body not read yet. */
  mancati: number;
}

const lettori = new WeakMap<CassaforteVista, LettoreElementi>();

/**
 * One function per open Bunch giving `elementiGiaLetti`: the same function on
 * every keystroke lets a search keep each login's folded texts and skip
 * asking again for the summaries it already has.
 */
export function lettoreElementi(c: CassaforteVista): LettoreElementi {
  let lettore = lettori.get(c);
  if (lettore === undefined) {
    const f = (v: VoceLogin) => {
      const e = elementiGiaLetti(c, v);
      if (e === undefined) l.mancati++;
      return e;
    };
    const l: LettoreElementi = Object.assign(f, { stabile: true as const, mancati: 0 });
    lettore = l;
    lettori.set(c, lettore);
  }
  return lettore;
}

/** A frame's share of body reading: typing and drawing keep the rest of the frame. */
export const MS_PER_FOTOGRAMMA = 8;

/**
 * Reads the bodies not read yet, a slice per animation frame, calling
 * `avanza` (read so far, total, the entries this slice read, and their
 * positions in `voci`, ascending) after each. A slice ends 8 ms after its
 * frame began, so a redraw run earlier in the same frame shortens it, and
 * what `avanza` took last time is kept out of it, so the slice and the
 * merging of its logins together stay within the share; it reads at least
 * one body, so reading always moves on. The merging runs in a task of its
 * own (`cedi`), after the frame was drawn: a stall of the page then lengthens
 * one of two short tasks, not one long one. Answers a function that stops the
 * reading; it also stops when `vivo` turns false.
 */
export function leggiAPezzi(
  c: CassaforteVista,
  voci: readonly VoceLogin[],
  avanza: (
    letti: number,
    totale: number,
    lette: ReadonlySet<VoceLogin>,
    posizioni: readonly number[],
  ) => void,
  vivo: () => boolean,
  adesso: () => number = () => performance.now(),
  cedi: (f: () => void) => void = (f) => {
    setTimeout(f, 0);
  },
): () => void {
  const totale = voci.length;
  let i = 0;
  let fermo = false;
  let letti = voci.filter((v) => elementiGiaLetti(c, v) !== undefined).length;
  // What the last `avanza` took, kept out of the next slice (at most half of it).
  let dopo = 0;
  const pezzo = (inizioFotogramma: number): void => {
    if (fermo || !vivo()) return;
    const ora = adesso();
    // A frame's start from another clock, or long gone, counts from now.
    const inizio =
      inizioFotogramma <= ora && ora - inizioFotogramma < MS_PER_FOTOGRAMMA
        ? inizioFotogramma
        : ora;
    const fine = inizio + MS_PER_FOTOGRAMMA - Math.min(dopo, MS_PER_FOTOGRAMMA / 2);
    const lette = new Set<VoceLogin>();
    const posizioni: number[] = [];
    while (i < totale && (lette.size === 0 || adesso() < fine)) {
      const v = voci[i] as VoceLogin;
      if (elementiGiaLetti(c, v) === undefined) {
        elementiDi(c, v);
        lette.add(v);
        posizioni.push(i);
        letti++;
      }
      i++;
    }
    // The next frame is asked for now, so the merge between them loses none;
    // merges run in the order of their slices all the same.
    const quanti = letti;
    if (i < totale) requestAnimationFrame(pezzo);
    cedi(() => {
      // A view gone or a reading stopped meanwhile wants no merge: the bodies
      // read stay cached for the next filter.
      if (fermo || !vivo()) return;
      const t = adesso();
      avanza(quanti, totale, lette, posizioni);
      dopo = adesso() - t;
    });
  };
  requestAnimationFrame(pezzo);
  return () => {
    fermo = true;
  };
}
