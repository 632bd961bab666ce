// What the list and the table of logins share: the page's search state,
// the filtering of the open Bunch's entries through the search language,
// the presentation of the attributes and two small rules for values shown
// as links and dates.

import type { ChiaveAttributo } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import {
  analizzaRicerca,
  chiedeStato,
  erroriRicerca,
  terminiDaEvidenziare,
  type Cercabili,
  type ElementoRicerca,
  type FonteElementi,
  type Termine,
  type VoceCercabile,
} from "./lingua-ricerca";
import { corrispondePerCampo, type PerCampo } from "./ricerca-per-campo";
import {
  cercabiliAl,
  colonneDi,
  indiceDi,
  piegatiAl,
  voceAl,
  type IndiceRicerca,
} from "./indice-ricerca";
import {
  compilaRicerca,
  type ColonneCampi,
  doveNegliElementi,
  NEGLI_ELEMENTI,
  provaCompilata,
  provaTesto,
  RIFIUTATA,
  type RicercaCompilata,
} from "./ricerca-compilata";

export type VistaElenco = "elenco" | "tabella";

export const CHIAVE_VISTA = "morvel.vista-login";
export const CHIAVE_TABELLA = "morvel.tabella.login";

export interface StatoRicerca {
  ricerca: string;
  vista: VistaElenco;
  perCampo: PerCampo | null;
  ancheObsoleti: boolean;
}

function archivio(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The stored view: only the text "tabella" selects the table. */
export function leggiVista(a: Pick<Storage, "getItem"> | undefined = archivio()): VistaElenco {
  try {
    return a?.getItem(CHIAVE_VISTA) === "tabella" ? "tabella" : "elenco";
  } catch {
    return "elenco";
  }
}

export function salvaVista(v: VistaElenco, a: Pick<Storage, "setItem"> | undefined = archivio()) {
  try {
    a?.setItem(CHIAVE_VISTA, v);
  } catch {
    // A storage that refuses only loses the choice for the next start.
  }
}

/** One record for the whole page: it outlives routes, and the view outlives Bunches too. */
export const statoRicerca: StatoRicerca = {
  ricerca: "",
  vista: leggiVista(),
  perCampo: null,
  ancheObsoleti: false,
};

// The open Bunch the search was typed for, held weakly: a closed Bunch is not
// kept alive by the page's search.
let ricercaDi: WeakRef<object> | null = null;

/**
 * Makes the search belong to the open Bunch `c`: a query typed over another
 * Bunch's list (or over an earlier opening) would narrow this one's without
 * a word, and a fresh import would look as if most of it had failed; so
 * another Bunch starts with an empty search and its obsolete logins hidden.
 * The chosen view stays.
 */
export function ricercaPer(c: object): void {
  if (ricercaDi?.deref() === c) return;
  ricercaDi = new WeakRef(c);
  statoRicerca.ricerca = "";
  statoRicerca.perCampo = null;
  statoRicerca.ancheObsoleti = false;
}

export function ricercaAttiva(s: StatoRicerca): boolean {
  return s.ricerca.trim() !== "" || s.perCampo !== null;
}

/** "stato:obsoleto" as a whole word: its aliases do not count. */
export function chiedeObsoleti(ricerca: string): boolean {
  return /(^|\s)stato:obsoleto(\s|$)/.test(ricerca);
}

export interface EsitoFiltro {
  voci: VoceLogin[];
  /** Folded texts to mark in titles and lines. */
  termini: string[];
  /** Live logins. */
  base: number;
  /** For a login that matched only through its elements, the places that matched. */
  dove: Map<string, string[]>;
  /** The messages of the expressions that did not compile: shown, otherwise ignored. */
  errori: string[];
  /** Where `voci` stand in the list filtered, when a stable source indexed it. */
  posizioni?: readonly number[];
}

/**
 * The element summaries of a login's current body; undefined, like none,
 * for a body not read yet.
 */
export type ElementiDi = FonteElementi;

const NESSUNO: readonly ElementoRicerca[] = Object.freeze([]);
const nessunElemento: ElementiDi = Object.assign(() => NESSUNO, { stabile: true });

interface Prova {
  termini: ReturnType<typeof analizzaRicerca>;
  compilata: RicercaCompilata;
  conElementi: boolean;
  obsoleti: boolean;
  perCampo: PerCampo | null;
  elementiDi: ElementiDi;
  // One function for every entry: a keystroke over thousands of logins
  // builds no object per login.
  fonte: ElementiDi;
}

function prova(
  s: StatoRicerca,
  elementiDi: ElementiDi,
  termini = analizzaRicerca(s.ricerca),
): Prova {
  const compilata = compilaRicerca(termini);
  const coppie =
    s.perCampo !== null &&
    s.perCampo.coppie.some((c) => c.etichetta.trim() !== "" || c.valore.trim() !== "");
  const conElementi = termini.some((t) => t.tipo === "testo") || coppie;
  return {
    termini,
    compilata,
    conElementi,
    obsoleti: s.ancheObsoleti || chiedeObsoleti(s.ricerca),
    perCampo: s.perCampo,
    elementiDi,
    fonte: conElementi ? elementiDi : nessunElemento,
  };
}

/** Whether one entry passes; sets its "trovato in" places in `dove` when it does. */
function passa(
  p: Prova,
  v: VoceLogin,
  dove: Map<string, string[]>,
  noti?: Cercabili,
  colonne?: ColonneCampi,
  posizione?: number,
): boolean {
  // Deleted logins reach the query's terms only through a condition on the state.
  if (v.eliminato && (!p.compilata.conEliminati || p.perCampo !== null)) return false;
  if (!p.obsoleti && v.testata.obsoleto !== undefined) return false;
  const risposta = provaCompilata(p.compilata, v, p.fonte, noti, colonne, posizione);
  if (risposta === RIFIUTATA) return false;
  if (p.perCampo !== null) {
    const voce: VoceCercabile = p.conElementi
      ? { ...v, elementi: () => p.elementiDi(v) ?? NESSUNO }
      : v;
    if (!corrispondePerCampo(voce, p.perCampo)) return false;
  }
  // A login found in its header has no "trovato in" line.
  if (risposta === NEGLI_ELEMENTI) {
    const negli = doveNegliElementi(p.compilata, v, p.fonte, noti);
    if (negli.length > 0) dove.set(v.rec, negli);
  }
  return true;
}

/**
 * The test `filtraVoci` makes of each entry, for a few entries at a time:
 * whether `v` passes, its "trovato in" places set in `dove` when it does.
 */
export function provaVoce(
  s: StatoRicerca,
  elementiDi: ElementiDi,
): (v: VoceLogin, dove: Map<string, string[]>) => boolean {
  const p = prova(s, elementiDi);
  return (v, dove) => passa(p, v, dove);
}

/**
 * The entries that pass the query, the obsolete toggle and the per-field
 * search. Element summaries are asked for only when the query has a free
 * text or the per-field search a filled pair: the bodies stay closed for
 * every other search.
 */
export function filtraVoci(
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  elementiDi: ElementiDi = nessunElemento,
): EsitoFiltro {
  const p = prova(s, elementiDi);
  const indice = indiceDella(voci, elementiDi);
  if (indice !== undefined) return filtraIndice(p, indice, null);
  const passano: VoceLogin[] = [];
  const dove = new Map<string, string[]>();
  let vive = 0;
  for (const v of voci) {
    if (!v.eliminato) vive++;
    if (passa(p, v, dove)) passano.push(v);
  }
  return {
    voci: passano,
    termini: terminiDaEvidenziare(p.termini),
    base: vive,
    dove,
    errori: erroriRicerca(p.termini),
  };
}

/**
 * The index of the caller's own source only: it lives as long as that
 * source (one per open Bunch), where one kept for this module's empty
 * source would hold the decrypted titles of a locked Bunch. Its slots are
 * filled only by a query with free text, which asks that same source.
 */
function indiceDella(voci: readonly VoceLogin[], elementiDi: ElementiDi) {
  return elementiDi === nessunElemento ? undefined : indiceDi(voci, elementiDi);
}

/**
 * `filtraVoci` over an index: every position, or only `tra` (positions
 * that passed a query this one narrows, in order). `passate`, ascending
 * positions known to pass (those of a query this one widens), are taken
 * untested with their places from `luoghiPrima`.
 */
function filtraIndice(
  p: Prova,
  indice: IndiceRicerca,
  tra: readonly number[] | null,
  luoghiPrima?: ReadonlyMap<string, string[]>,
  passate?: readonly number[],
): EsitoFiltro {
  const passano: VoceLogin[] = [];
  const posizioni: number[] = [];
  const dove = new Map<string, string[]>();
  const testo = p.compilata.conTesto;
  const colonne = colonneDi(indice, p.compilata);
  // Plain words and field conditions only: one string and one number per login.
  const veloce = p.compilata.soloTesto && p.perCampo === null;
  const n = tra === null ? indice.voci.length : tra.length;
  let vive = 0;
  // The next of `passate` not reached yet.
  let q = 0;
  for (let k = 0; k < n; k++) {
    let i: number;
    let v: VoceLogin;
    if (tra === null) {
      i = k;
      if (passate !== undefined && passate[q] === i) {
        q++;
        v = indice.voci[i] as VoceLogin;
        passano.push(v);
        posizioni.push(i);
        const luoghi = luoghiPrima!.size > 0 ? luoghiPrima!.get(v.rec) : undefined;
        if (luoghi !== undefined) dove.set(v.rec, luoghi);
        continue;
      }
      v = voceAl(indice, i);
      if (!v.eliminato) vive++;
      else if (!p.compilata.conEliminati || p.perCampo !== null) continue;
      if (!p.obsoleti && indice.obsoleti[i] === 1) continue;
    } else {
      // Narrowing from a result the same entries gave a keystroke ago, with
      // the same gates on deleted and obsolete logins: those passed them, and
      // their headers were checked then. Not reaching each entry object here
      // is most of what a narrowing keystroke saves over a whole pass.
      i = tra[k] as number;
      v = indice.voci[i] as VoceLogin;
    }
    if (veloce) {
      const piegati = testo ? piegatiAl(indice, i, v, p.fonte) : "";
      const risposta = provaTesto(p.compilata, v, piegati, indice.fini[i] as number, colonne, i);
      if (risposta === RIFIUTATA) continue;
      passano.push(v);
      posizioni.push(i);
      if (risposta === NEGLI_ELEMENTI) {
        // A grown word is found only in values the shorter one was: a login
        // found before in one place alone, and in its elements alone now, is
        // found there again (a plain word has no line break, so it lies
        // within one value and names at least one place).
        const una = luoghiPrima?.get(v.rec);
        if (una !== undefined && una.length === 1) {
          dove.set(v.rec, una);
          continue;
        }
        const negli = doveNegliElementi(
          p.compilata,
          v,
          p.fonte,
          cercabiliAl(indice, i, v, p.fonte),
        );
        if (negli.length > 0) dove.set(v.rec, negli);
      }
      continue;
    }
    const noti = testo ? cercabiliAl(indice, i, v, p.fonte) : undefined;
    if (passa(p, v, dove, noti, colonne, i)) {
      passano.push(v);
      posizioni.push(i);
    }
  }
  return {
    voci: passano,
    termini: terminiDaEvidenziare(p.termini),
    base: vive,
    dove,
    errori: erroriRicerca(p.termini),
    posizioni,
  };
}

/**
 * The result of `filtraVoci` after the summaries of the logins `cambiate`
 * (their recs) changed, as when their bodies were just read: only those are
 * tested again, every other one keeps what `prima` says of it. `prima` must
 * come from the same entries and state. The order is a whole filter's: the
 * order of `voci`.
 */
export function rifiltraVoci(
  prima: EsitoFiltro,
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  elementiDi: ElementiDi,
  cambiate: ReadonlySet<string>,
): EsitoFiltro {
  if (cambiate.size === 0) return prima;
  const p = prova(s, elementiDi);
  if (!p.conElementi) return prima;
  const dove = new Map(prima.dove);
  const dentro = new Set(prima.voci.map((v) => v.rec));
  let mosse = false;
  for (const v of voci) {
    if (!cambiate.has(v.rec)) continue;
    dove.delete(v.rec);
    const ora = passa(p, v, dove);
    if (ora !== dentro.has(v.rec)) mosse = true;
    if (ora) dentro.add(v.rec);
    else dentro.delete(v.rec);
  }
  // Nobody came in or went out: the kept list stands, only places may have changed.
  if (!mosse) return { ...prima, dove };
  const passano: VoceLogin[] = [];
  const posizioni: number[] = [];
  voci.forEach((v, i) => {
    if (!dentro.has(v.rec)) return;
    passano.push(v);
    posizioni.push(i);
  });
  return { ...prima, voci: passano, dove, posizioni: prima.posizioni && posizioni };
}

/** The first place in the ascending `a` holding `x` or more. */
function primoDa(a: readonly number[], x: number): number {
  let lo = 0;
  let hi = a.length;
  while (lo < hi) {
    const m = (lo + hi) >>> 1;
    if ((a[m] as number) < x) lo = m + 1;
    else hi = m;
  }
  return lo;
}

/**
 * `rifiltraVoci` for a result that knows where its entries stand, with
 * `cambiate` the ascending positions in `voci` whose summaries changed: only
 * those are tested again, and the logins joining or leaving are merged in by
 * position, between the kept ones before the first of them and after the
 * last, so the work is the changed logins' and not the list's. A result
 * without positions is filtered again as `rifiltraVoci` does.
 */
export function rifiltraAlle(
  prima: EsitoFiltro,
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  elementiDi: ElementiDi,
  cambiate: readonly number[],
): EsitoFiltro {
  const tra = prima.posizioni;
  if (tra === undefined) {
    const recs = new Set(cambiate.map((i) => (voci[i] as VoceLogin).rec));
    return rifiltraVoci(prima, voci, s, elementiDi, recs);
  }
  if (cambiate.length === 0) return prima;
  const p = prova(s, elementiDi);
  if (!p.conElementi) return prima;
  const indice = indiceDella(voci, elementiDi);
  const lo = primoDa(tra, cambiate[0] as number);
  const hi = primoDa(tra, (cambiate.at(-1) as number) + 1);
  // The kept positions between the first and the last changed one, merged
  // with the changed ones that pass now.
  const mezzo: number[] = [];
  let dove = prima.dove;
  // The places `passa` finds for one login at a time.
  const luoghi = new Map<string, string[]>();
  let mosse = false;
  let k = lo;
  for (const i of cambiate) {
    while (k < hi && (tra[k] as number) < i) mezzo.push(tra[k++] as number);
    const era = k < hi && tra[k] === i;
    if (era) k++;
    const v = indice === undefined ? (voci[i] as VoceLogin) : voceAl(indice, i);
    const noti =
      indice !== undefined && p.compilata.conTesto ? cercabiliAl(indice, i, v, p.fonte) : undefined;
    luoghi.clear();
    const ora = passa(p, v, luoghi, noti);
    const primaLuoghi = dove.get(v.rec);
    const adesso = luoghi.get(v.rec);
    if (primaLuoghi !== adesso) {
      // The places are copied once per call, on the first that changes.
      if (dove === prima.dove) dove = new Map(dove);
      if (adesso === undefined) dove.delete(v.rec);
      else dove.set(v.rec, adesso);
    }
    if (ora) mezzo.push(i);
    if (ora !== era) mosse = true;
  }
  while (k < hi) mezzo.push(tra[k++] as number);
  if (!mosse) return dove === prima.dove ? prima : { ...prima, dove };
  const posizioni = tra.slice(0, lo).concat(mezzo, tra.slice(hi));
  const passano = prima.voci.slice(0, lo).concat(
    mezzo.map((i) => voci[i] as VoceLogin),
    prima.voci.slice(hi),
  );
  return { ...prima, voci: passano, dove, posizioni };
}

const parolaSemplice = (t: Termine): boolean => t.tipo === "testo" && !t.no && t.re === undefined;

/** A field condition that holds where the field's folded value contains its text. */
const campoContiene = (t: Termine): boolean =>
  t.tipo === "campo" &&
  !t.no &&
  t.op === "contiene" &&
  t.campo !== "stato" &&
  t.campo !== "creato" &&
  t.campo !== "modificato";

/**
 * Whether `b` holds only where `a` does: the same plain word, or the same
 * field's condition, grown longer (both match as a part of a folded text,
 * so the longer is found only where the shorter is).
 */
function cresciuto(a: Termine, b: Termine): boolean {
  if (parolaSemplice(a) && parolaSemplice(b)) {
    return (b as { testo: string }).testo.includes((a as { testo: string }).testo);
  }
  return (
    campoContiene(a) &&
    campoContiene(b) &&
    (a as { campo: string }).campo === (b as { campo: string }).campo &&
    (b as { testo: string }).testo.includes((a as { testo: string }).testo)
  );
}

/** `t` negated, as the term `cresciuto` compares. */
const affermato = (t: Termine): Termine => ({ ...t, no: false }) as Termine;

/**
 * Whether every entry the query `prima` let pass also passes `dopo`: the
 * same terms, save one negated plain word or field condition grown longer
 * (the longer is found only where the shorter is, so it is missing wherever
 * the shorter was). Such a keystroke widens the result: a login in it stays.
 */
export function allarga(prima: readonly Termine[], dopo: readonly Termine[]): boolean {
  if (dopo.length !== prima.length) return false;
  const uguali = (a: Termine, b: Termine) => JSON.stringify(a) === JSON.stringify(b);
  let diverse = 0;
  for (let i = 0; i < dopo.length; i++) {
    const a = prima[i] as Termine;
    const b = dopo[i] as Termine;
    if (uguali(a, b)) continue;
    if (++diverse > 1) return false;
    const negati = "no" in a && a.no && "no" in b && b.no;
    if (!negati || !cresciuto(affermato(a), affermato(b))) return false;
  }
  return diverse === 1;
}

/**
 * Whether every entry the query `dopo` lets pass also passes `prima`: the
 * same terms, save one plain word or field condition grown longer, or one
 * term added at the end (the terms must all hold). A condition on the state
 * added is not narrowing: it lets deleted logins take part.
 */
export function restringe(prima: readonly Termine[], dopo: readonly Termine[]): boolean {
  const uguali = (a: Termine, b: Termine) => JSON.stringify(a) === JSON.stringify(b);
  if (dopo.length === prima.length + 1) {
    if (chiedeStato(dopo) !== chiedeStato(prima)) return false;
    return prima.every((t, i) => uguali(t, dopo[i] as Termine));
  }
  if (dopo.length !== prima.length) return false;
  let diverse = 0;
  for (let i = 0; i < dopo.length; i++) {
    const a = prima[i] as Termine;
    const b = dopo[i] as Termine;
    if (uguali(a, b)) continue;
    if (++diverse > 1 || !cresciuto(a, b)) return false;
  }
  return true;
}

/**
 * `filtraVoci` for a keystroke that only narrows the query `prima` was
 * made for (same toggle and per-field search): only the entries that passed
 * then are tested, in their order, which is a whole filter's. Any other
 * change filters every entry.
 */
export function filtraVociDa(
  prima: { esito: EsitoFiltro; stato: StatoRicerca },
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  elementiDi: ElementiDi = nessunElemento,
): EsitoFiltro {
  const ps = prima.stato;
  const stessoResto =
    JSON.stringify(ps.perCampo) === JSON.stringify(s.perCampo) &&
    ps.ancheObsoleti === s.ancheObsoleti &&
    chiedeObsoleti(ps.ricerca) === chiedeObsoleti(s.ricerca);
  const terminiPrima = analizzaRicerca(ps.ricerca);
  const termini = analizzaRicerca(s.ricerca);
  const tra = prima.esito.posizioni;
  if (stessoResto && tra !== undefined && allarga(terminiPrima, termini)) {
    const indice = indiceDella(voci, elementiDi);
    // A widened query passes every login that passed, with the same places
    // (a negated term names none): only the others are tested.
    if (indice !== undefined) {
      const p = prova(s, elementiDi, termini);
      return {
        ...filtraIndice(p, indice, null, prima.esito.dove, tra),
        base: prima.esito.base,
      };
    }
  }
  if (!stessoResto || !restringe(terminiPrima, termini)) {
    return filtraVoci(voci, s, elementiDi);
  }
  const p = prova(s, elementiDi, termini);
  const indice = tra === undefined ? undefined : indiceDella(voci, elementiDi);
  if (tra !== undefined && indice !== undefined) {
    // Only a term grown (none added) keeps every place within the last ones.
    const cresciuti = termini.length === terminiPrima.length ? prima.esito.dove : undefined;
    // The count of live logins is the whole list's, as before.
    return { ...filtraIndice(p, indice, tra, cresciuti), base: prima.esito.base };
  }
  // Searching the shorter list would put its index in the whole list's place.
  if (elementiDi !== nessunElemento && elementiDi.stabile === true) {
    return filtraVoci(voci, s, elementiDi);
  }
  return { ...filtraVoci(prima.esito.voci, s, elementiDi), base: prima.esito.base };
}

function posizioneTermine(ricerca: string, termine: string): number {
  let da = 0;
  for (;;) {
    const i = ricerca.indexOf(termine, da);
    if (i < 0) return -1;
    const prima = i === 0 || /\s/.test(ricerca[i - 1]!);
    const fine = i + termine.length;
    const dopo = fine === ricerca.length || /\s/.test(ricerca[fine]!);
    if (prima && dopo) return i;
    da = i + 1;
  }
}

/** Whether the term stands in the text as a whole word. */
export function haTermine(ricerca: string, termine: string): boolean {
  return posizioneTermine(ricerca, termine) >= 0;
}

/** A chip's click: takes its term out of the text when it is there, else appends it. */
export function alternaTermine(ricerca: string, termine: string): string {
  const i = posizioneTermine(ricerca, termine);
  if (i < 0) return (ricerca.trimEnd() + " " + termine).trim();
  return (ricerca.slice(0, i) + ricerca.slice(i + termine.length)).trim();
}

/** Up to 8 type values of the live logins, most used first, ties in list order. */
export function tipiFrequenti(vive: readonly VoceLogin[]): Array<[string, number]> {
  const conteggi = new Map<string, number>();
  for (const v of vive) {
    const t = v.testata.attr.tipo.v;
    if (t !== "") conteggi.set(t, (conteggi.get(t) ?? 0) + 1);
  }
  // Map keeps the first-seen order and the sort is stable: ties stay in list order.
  return [...conteggi].sort((a, b) => b[1] - a[1]).slice(0, 8);
}

/** Live logins that are obsolete. */
export function contaObsoleti(voci: readonly VoceLogin[]): number {
  return voci.filter((v) => !v.eliminato && v.testata.obsoleto !== undefined).length;
}

/** A login's title: its description, or its code when that is empty. */
export function titoloLogin(v: VoceLogin): string {
  return v.testata.attr.descrizione.v || v.testata.codice;
}

export interface PresentazioneAttributo {
  titolo: string;
  icona: string;
  campo: string;
}

export const attributi: Readonly<Record<ChiaveAttributo, PresentazioneAttributo>> = Object.freeze({
  descrizione: { titolo: "descrizione", icona: "label", campo: "descrizione" },
  organizzazione: { titolo: "organizzazione", icona: "apartment", campo: "org" },
  utente: { titolo: "utente (persona)", icona: "person", campo: "utente" },
  entita: { titolo: "entità soggetto", icona: "account_tree", campo: "entita" },
  tipo: { titolo: "tipo istanza", icona: "inventory_2", campo: "tipo" },
  urlAccesso: { titolo: "url di accesso", icona: "public", campo: "url" },
  urlDocumentazione: { titolo: "url documentazione", icona: "help", campo: "doc" },
  secondoLivello: { titolo: "secondo livello di sicurezza", icona: "shield", campo: "livello" },
  istruzioni: { titolo: "istruzioni di apertura", icona: "info", campo: "istruzioni" },
  paroleChiave: { titolo: "parole chiave", icona: "search", campo: "parole" },
  note: { titolo: "note", icona: "notes", campo: "note" },
});

const SCHEMI_SICURI = new Set(["http", "https", "ftp", "sftp", "ssh"]);

/**
 * The target of a value shown as a link: a scheme from the safe set as it
 * is, any other scheme (javascript:, data:, file:…) becomes "#", and a
 * value without a scheme is taken as https.
 */
export function linkSicuro(valore: string): string {
  const m = /^([a-z][a-z0-9+.-]*):/i.exec(valore);
  if (m) return SCHEMI_SICURI.has(m[1]!.toLowerCase()) ? valore : "#";
  return "https://" + valore;
}
