// A query compiled once for a whole keystroke: every login is tested with
// one look-up of its folded texts, and a plain word is searched once in
// them to learn both whether it matched and whether it matched in the
// header. The answers are those of `corrispondeTutti`, `trovatoInTestata`
// and `doveTrovato`, which stay the plain evaluation.

import type { VoceLogin } from "../guscio";
import {
  cercabiliDi,
  chiedeStato,
  corrisponde,
  valoreCampo,
  type Cercabili,
  type CampoRicerca,
  type FonteElementi,
  type Termine,
} from "./lingua-ricerca";

/** The fields whose "contiene" condition is a part of one folded value. */
export type CampoPiegato = Exclude<CampoRicerca, "stato" | "creato" | "modificato">;

type Passo =
  | { k: "parola"; testo: string; no: boolean; aCapo: boolean }
  | { k: "espressione"; re: RegExp; no: boolean }
  | { k: "campo"; campo: CampoPiegato; testo: string; no: boolean }
  | { k: "altro"; termine: Termine; no: boolean };

/**
 * Per step of a compiled query, the folded values of its field by list
 * position, filled as they are read; undefined for a step on no field. A
 * keystroke over thousands of logins then reads an array slot per login
 * instead of looking its header up.
 */
export type ColonneCampi = readonly ((string | undefined)[] | undefined)[];

export interface RicercaCompilata {
  passi: readonly Passo[];
  /** The query names the state field: deleted logins take part. */
  conEliminati: boolean;
  /** Some non-negated free-text term: a login found only in its elements gets places. */
  liberi: boolean;
  /** Some free-text term, negated or not: the folded texts are needed. */
  conTesto: boolean;
  /**
   * Only plain words without a line break and field conditions: the joined
   * folded text and where its header's part ends answer, as `provaTesto`.
   */
  soloTesto: boolean;
}

export function compilaRicerca(termini: readonly Termine[]): RicercaCompilata {
  const passi: Passo[] = [];
  for (const t of termini) {
    if (t.tipo === "errore") continue;
    if (t.tipo === "testo" && t.re !== undefined)
      passi.push({ k: "espressione", re: t.re, no: t.no });
    else if (t.tipo === "testo") {
      passi.push({ k: "parola", testo: t.testo, no: t.no, aCapo: t.testo.includes("\n") });
    } else if (
      t.tipo === "campo" &&
      t.op === "contiene" &&
      t.campo !== "stato" &&
      t.campo !== "creato" &&
      t.campo !== "modificato"
    ) {
      passi.push({ k: "campo", campo: t.campo, testo: t.testo, no: t.no });
    } else passi.push({ k: "altro", termine: t, no: t.no });
  }
  return {
    passi,
    conEliminati: chiedeStato(termini),
    liberi: passi.some((p) => (p.k === "parola" || p.k === "espressione") && !p.no),
    conTesto: passi.some((p) => p.k === "parola" || p.k === "espressione"),
    soloTesto: passi.every((p) => (p.k === "parola" && !p.aCapo) || p.k === "campo"),
  };
}

/** The answer of one login: refused, passed (found in its header, or no free text), or passed through its elements only. */
export const RIFIUTATA = 0;
export const NELLA_TESTATA = 1;
export const NEGLI_ELEMENTI = 2;
export type Risposta = typeof RIFIUTATA | typeof NELLA_TESTATA | typeof NEGLI_ELEMENTI;

function nellaTestata(c: Cercabili, test: (x: { valore: string; piegato: string }) => boolean) {
  for (let i = 0; i < c.nTestata; i++) if (test(c.valori[i]!)) return true;
  return false;
}

/**
 * `corrispondeTutti` with the query compiled, and where the match lies:
 * whether some non-negated free-text term matched in the header, as
 * `trovatoInTestata` says.
 */
export function provaCompilata(
  q: RicercaCompilata,
  v: VoceLogin,
  fonte: FonteElementi,
  noti?: Cercabili,
  colonne?: ColonneCampi,
  posizione = -1,
): Risposta {
  if (v.eliminato && !q.conEliminati) return RIFIUTATA;
  let c = noti;
  let inTestata = false;
  for (let j = 0; j < q.passi.length; j++) {
    const p = q.passi[j] as Passo;
    let si: boolean;
    if (p.k === "parola") {
      c ??= cercabiliDi(v, fonte);
      const i = c.piegati.indexOf(p.testo);
      si = i >= 0;
      if (si && !p.no && !inTestata) {
        // The header's part ends before a line break: a word without one
        // found first within it is in the header. One with a break may join
        // two values of the joined text, so each header value is asked.
        inTestata = p.aCapo
          ? nellaTestata(c, (x) => x.piegato.includes(p.testo))
          : i + p.testo.length <= c.fineTestata;
      }
    } else if (p.k === "espressione") {
      c ??= cercabiliDi(v, fonte);
      const re = p.re;
      si = c.valori.some((x) => re.test(x.valore));
      if (si && !p.no && !inTestata) inTestata = nellaTestata(c, (x) => re.test(x.valore));
    } else if (p.k === "campo") {
      const colonna = colonne?.[j];
      let valore = colonna?.[posizione];
      if (valore === undefined) {
        valore = valoreCampo(v, p.campo);
        if (colonna !== undefined) colonna[posizione] = valore;
      }
      si = valore.includes(p.testo);
    } else {
      si = corrisponde(v, p.termine, fonte);
    }
    if (si === p.no) return RIFIUTATA;
  }
  return !q.liberi || inTestata ? NELLA_TESTATA : NEGLI_ELEMENTI;
}

/**
 * `provaCompilata` for a query with `soloTesto`, from a login's joined
 * folded text `piegati` (whose header's part ends at `fine`) and its field
 * columns at `posizione`; the entry is read only for a field not in its
 * column yet.
 */
export function provaTesto(
  q: RicercaCompilata,
  v: VoceLogin,
  piegati: string,
  fine: number,
  colonne: ColonneCampi,
  posizione: number,
): Risposta {
  let inTestata = false;
  for (let j = 0; j < q.passi.length; j++) {
    const p = q.passi[j] as Passo;
    let si: boolean;
    if (p.k === "parola") {
      const i = piegati.indexOf(p.testo);
      si = i >= 0;
      if (si && !p.no && !inTestata) inTestata = i + p.testo.length <= fine;
    } else if (p.k === "campo") {
      const colonna = colonne[j];
      let valore = colonna?.[posizione];
      if (valore === undefined) {
        valore = valoreCampo(v, p.campo);
        if (colonna !== undefined) colonna[posizione] = valore;
      }
      si = valore.includes(p.testo);
    } else return RIFIUTATA;
    if (si === p.no) return RIFIUTATA;
  }
  return !q.liberi || inTestata ? NELLA_TESTATA : NEGLI_ELEMENTI;
}

/**
 * The elements' places where the non-negated free-text terms matched, each
 * once, in the order found: `doveTrovato`'s places that name an element.
 */
export function doveNegliElementi(
  q: RicercaCompilata,
  v: VoceLogin,
  fonte: FonteElementi,
  noti?: Cercabili,
): string[] {
  const c = noti ?? cercabiliDi(v, fonte);
  // A login has a few elements: a short array finds a place already named
  // faster than a set, and is the answer itself.
  const luoghi: string[] = [];
  for (const p of q.passi) {
    if (p.k === "altro" || p.k === "campo" || p.no) continue;
    for (let i = c.nTestata; i < c.valori.length; i++) {
      const x = c.valori[i]!;
      if (p.k === "parola" ? x.piegato.includes(p.testo) : p.re.test(x.valore)) {
        if (!luoghi.includes(x.luogo)) luoghi.push(x.luogo);
      }
    }
  }
  return luoghi;
}
