// The search box's query language: one line cut into terms, each a free
// text, a regular expression, a condition on one field, a date comparison
// or a state; then how a login entry is tested against them, where a match
// was found and which texts the list marks.
//
// Everything here is pure: the caller hands each entry its element
// summaries when the query needs them. A user's regular expression runs on
// the page as written, with no time limit: a slow pattern costs only the
// page of the user who typed it.

import { chiaviAttributi, type ChiaveAttributo } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import { traduci } from "../kit";

/** Accents dropped, lower case: folded text is compared with folded text. */
export function piegaRicerca(testo: string): string {
  return testo
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
}

export type CampoRicerca =
  "codice" | ChiaveAttributo | "etichetta" | "creato" | "modificato" | "stato";
export type OpCampo = "contiene" | "uguale" | "vuoto" | "pieno" | "regex";
export type OpData = ":" | ">" | "<" | ">=" | "<=";

export type Termine =
  | { tipo: "testo"; testo: string; re?: RegExp; no: boolean }
  | { tipo: "campo"; campo: CampoRicerca; op: OpCampo; testo: string; re?: RegExp; no: boolean }
  | { tipo: "data"; campo: "creato" | "modificato"; op: OpData; data: string; no: boolean }
  | { tipo: "errore"; messaggio: string; no: false };

/** The summary of one element of a login's current body, for search only. */
export interface ElementoRicerca {
  etichetta: string;
  valore: string;
  nota: string;
  /** The element is in use. */
  vivo: boolean;
}

/** An entry of the list, with its element summaries when the query needs them. */
export interface VoceCercabile extends VoceLogin {
  elementi?: () => readonly ElementoRicerca[];
}

/**
 * Where a search finds an entry's element summaries. By default the entry's
 * own `elementi`; a caller filtering a whole list passes one function for
 * every entry instead, so a keystroke builds no object per login.
 */
export type FonteElementi = ((v: VoceLogin) => readonly ElementoRicerca[] | undefined) & {
  /**
   * Summaries it once gave for an entry object (an array, not undefined)
   * stay that entry's for as long as the function lives: a search need not
   * ask it again for them.
   */
  readonly stabile?: boolean;
};

const dallaVoce: FonteElementi = (v) => (v as VoceCercabile).elementi?.();

const alias: ReadonlyMap<string, CampoRicerca> = new Map(
  (
    [
      ["codice", ["codice", "id", "code"]],
      ["descrizione", ["descrizione", "desc", "description"]],
      ["organizzazione", ["organizzazione", "org", "organization"]],
      ["utente", ["utente", "persona", "user", "owner"]],
      ["entita", ["entita", "soggetto", "entity", "subject"]],
      ["tipo", ["tipo", "type", "istanza"]],
      ["urlAccesso", ["url", "accesso", "access"]],
      ["urlDocumentazione", ["doc", "documentazione", "docs"]],
      ["secondoLivello", ["livello", "2fa", "sicurezza", "mfa"]],
      ["istruzioni", ["istruzioni", "apertura", "instructions"]],
      ["paroleChiave", ["parole", "chiave", "kw", "keywords", "tag"]],
      ["note", ["note", "notes"]],
      ["etichetta", ["etichetta", "elemento", "label", "item"]],
      ["creato", ["creato", "created"]],
      ["modificato", ["modificato", "variato", "modified"]],
      ["stato", ["stato", "status", "e"]],
    ] as const
  ).flatMap(([campo, nomi]) => nomi.map((n) => [n, campo] as const)),
);

/** The canonical field of a name as typed, or undefined for an unknown one. */
export function campoCanonico(nome: string): CampoRicerca | undefined {
  return alias.get(piegaRicerca(nome));
}

export type StatoLogin = "eliminato" | "obsoleto" | "attivo" | "conflitto" | "depositato";

const paroleStato: ReadonlyMap<string, StatoLogin> = new Map([
  ["obsoleti", "obsoleto"],
  ["obsolete", "obsoleto"],
  ["attivi", "attivo"],
  ["active", "attivo"],
  ["conflitti", "conflitto"],
  ["conflict", "conflitto"],
  ["eliminati", "eliminato"],
  ["deleted", "eliminato"],
  ["depositati", "depositato"],
  ["deposited", "depositato"],
]);

/** A login entry's states, in a fixed order. */
export function statiLogin(v: VoceLogin): StatoLogin[] {
  const stati: StatoLogin[] = [];
  const obsoleto = v.testata.obsoleto !== undefined;
  if (v.eliminato) stati.push("eliminato");
  if (obsoleto) stati.push("obsoleto");
  if (!v.eliminato && !obsoleto) stati.push("attivo");
  if (v.conflitti > 0) stati.push("conflitto");
  if ((v.testata.origine ?? "").startsWith("deposito")) stati.push("depositato");
  return stati;
}

/**
 * The expression a search compiles: the written flags, or "i" when none is
 * written, always with "u", never "g" or "y" (a global or sticky expression
 * would carry its position from one value to the next). Throws the
 * platform's SyntaxError for a pattern or flag it refuses.
 */
export function espressioneRicerca(corpo: string, flag: string): RegExp {
  const scelti = (flag === "" ? "i" : flag).replace(/[gy]/g, "") + "u";
  return new RegExp(corpo, [...new Set(scelti)].join(""));
}

/** The platform's sentence for a pattern that does not compile, or undefined when it does. */
function provaEspressione(corpo: string, flag: string): RegExp | string {
  try {
    return espressioneRicerca(corpo, flag);
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

// One token: optional "-", optional field name and operator, then an
// expression (closed by a blank or the end), a phrase (its closing quote
// optional) or a word; the value may be missing. The alternatives of the
// expression's body exclude each other, so a slash that never closes costs
// one pass over the rest of the line, not a backtracking search.
const token =
  /(-)?(?:([\p{L}\p{N}_]+)(:=|:|>=|<=|>|<))?(?:\/((?:[^/\\]|\\[\s\S])+)\/([a-z]*)(?=\s|$)|"([^"]*)("?)|(\S+))?/uy;

const formaData = /^\d{4}(?:-\d{2}){0,2}$/;

/** Cuts a query into terms, in the order of the text. Never throws. */
export function analizzaRicerca(testo: string): Termine[] {
  const t = testo.trim();
  const termini: Termine[] = [];
  let i = 0;
  while (i < t.length) {
    token.lastIndex = i;
    const m = token.exec(t);
    if (m === null || m[0] === "") {
      i++;
      continue;
    }
    i += m[0].length;
    const termine = termineDi(m);
    if (termine) termini.push(termine);
  }
  return termini;
}

function termineDi(m: RegExpExecArray): Termine | undefined {
  const no = m[1] !== undefined;
  const nome = m[2];
  const op = m[3];
  const corpo = m[4];
  const frase = m[6];
  const parola = m[8];
  const campo = nome === undefined ? undefined : campoCanonico(nome);

  if (corpo !== undefined) {
    const flag = m[5] ?? "";
    const re = provaEspressione(corpo, flag);
    if (typeof re === "string") {
      return { tipo: "errore", messaggio: `/${corpo}/${flag}: ${re}`, no: false };
    }
    if (nome === undefined) return { tipo: "testo", testo: corpo, re, no };
    if (campo === undefined || campo === "creato" || campo === "modificato" || campo === "stato") {
      return { tipo: "testo", testo: piegaRicerca(m[0].slice(no ? 1 : 0)), no };
    }
    return { tipo: "campo", campo, op: "regex", testo: corpo, re, no };
  }

  const valore = frase ?? parola ?? "";
  if (nome !== undefined && campo === undefined) {
    return { tipo: "testo", testo: piegaRicerca(nome + op + valore), no };
  }
  if (campo !== undefined && op !== undefined) {
    if ((campo === "creato" || campo === "modificato") && formaData.test(valore)) {
      return { tipo: "data", campo, op: op === ":=" ? ":" : (op as OpData), data: valore, no };
    }
    if (op !== ":" && op !== ":=") return undefined;
    if (frase === "" && m[7] === '"') return { tipo: "campo", campo, op: "vuoto", testo: "", no };
    if (valore === "*") return { tipo: "campo", campo, op: "pieno", testo: "", no };
    if (valore === "") return undefined;
    const piegato = piegaRicerca(valore);
    return { tipo: "campo", campo, op: op === ":=" ? "uguale" : "contiene", testo: piegato, no };
  }
  if (valore === "") return undefined;
  return { tipo: "testo", testo: piegaRicerca(valore), no };
}

/** One searchable value of an entry and the place a match in it is reported in. */
export interface ValoreCercabile {
  valore: string;
  piegato: string;
  luogo: string;
}

// Folding every header on every keystroke would dominate a search: the
// folded values live as long as the header object, and those of the elements
// as long as the summaries the caller caches per login version.
const valoriTestata = new WeakMap<object, ValoreCercabile[]>();
const valoriElementi = new WeakMap<object, ValoreCercabile[]>();

function cercabile(valore: string, luogo: string): ValoreCercabile {
  return { valore, piegato: piegaRicerca(valore), luogo };
}

function valoriDellaTestata(v: VoceLogin): ValoreCercabile[] {
  let valori = valoriTestata.get(v.testata);
  if (valori === undefined) {
    valori = [cercabile(v.testata.codice, "codice")];
    for (const k of chiaviAttributi) {
      const a = v.testata.attr[k].v;
      if (a !== "") valori.push(cercabile(a, k));
    }
    valoriTestata.set(v.testata, valori);
  }
  return valori;
}

function valoriDegliElementi(elementi: readonly ElementoRicerca[]): ValoreCercabile[] {
  let valori = valoriElementi.get(elementi);
  if (valori === undefined) {
    valori = [];
    for (const e of elementi) {
      const nome = `«${e.etichetta}»`;
      if (e.valore !== "") {
        valori.push(cercabile(e.valore, e.vivo ? nome : `${nome} (${traduci("obsoleto")})`));
      }
      if (e.nota !== "") valori.push(cercabile(e.nota, `${nome} (nota)`));
    }
    valoriElementi.set(elementi, valori);
  }
  return valori;
}

/** An entry's searchable values and their folded texts joined, as one keystroke tests them. */
export interface Cercabili {
  /** The header's values first, then the elements'. */
  valori: ValoreCercabile[];
  piegati: string;
  /** How many of `valori` are the header's. */
  nTestata: number;
  /** Where the header's part of `piegati` ends: a match ending there or before is in the header. */
  fineTestata: number;
}

const cercabiliTestata = new WeakMap<object, Cercabili>();
// Keyed by the summaries, and checked against the header they were joined
// with: a new header of the same version joins them again.
// Beside the header they were joined with, and not in the same object: every
// joined record keeps one shape, so the keystroke's reads of it stay fast.
const cercabiliInteri = new WeakMap<object, { testata: object; cercabili: Cercabili }>();
// The same texts reached from the entry object in one look-up, as a
// keystroke over thousands of logins asks for them; checked against the
// header and the summaries they were built from.
const cercabiliVoce = new WeakMap<
  object,
  { testata: object; elementi: object | undefined; fonte: FonteElementi; cercabili: Cercabili }
>();

function unisci(valori: ValoreCercabile[], nTestata: number): Cercabili {
  const piegati = valori.map((x) => x.piegato).join("\n");
  let fineTestata = piegati.length;
  if (nTestata < valori.length) {
    fineTestata = 0;
    for (let i = 0; i < nTestata; i++) fineTestata += (valori[i] as ValoreCercabile).piegato.length;
    fineTestata += nTestata - 1;
  }
  return { valori, piegati, nTestata, fineTestata };
}

function cercabiliDellaTestata(v: VoceLogin): Cercabili {
  let testata = cercabiliTestata.get(v.testata);
  if (testata === undefined) {
    const valori = valoriDellaTestata(v);
    testata = unisci(valori, valori.length);
    cercabiliTestata.set(v.testata, testata);
  }
  return testata;
}

/** The entry's searchable values with these summaries (none when undefined). */
export function cercabiliUniti(
  v: VoceLogin,
  elementi: readonly ElementoRicerca[] | undefined,
): Cercabili {
  const testata = cercabiliDellaTestata(v);
  if (elementi === undefined || elementi.length === 0) return testata;
  let interi = cercabiliInteri.get(elementi);
  if (interi === undefined || interi.testata !== v.testata) {
    interi = {
      testata: v.testata,
      cercabili: unisci([...testata.valori, ...valoriDegliElementi(elementi)], testata.nTestata),
    };
    cercabiliInteri.set(elementi, interi);
  }
  return interi.cercabili;
}

/** The entry's searchable values with the summaries `fonte` gives it now. */
export function cercabiliDi(v: VoceLogin, fonte: FonteElementi): Cercabili {
  let noto = cercabiliVoce.get(v);
  if (noto !== undefined && noto.testata !== v.testata) noto = undefined;
  // A stable source that already gave this entry its summaries is not asked again.
  if (noto?.fonte === fonte && noto.elementi !== undefined && fonte.stabile === true) {
    return noto.cercabili;
  }
  const elementi = fonte(v);
  if (noto !== undefined && noto.elementi === elementi) {
    noto.fonte = fonte;
    return noto.cercabili;
  }
  const cercabili = cercabiliUniti(v, elementi);
  cercabiliVoce.set(v, { testata: v.testata, elementi, fonte, cercabili });
  return cercabili;
}

/** The code, the filled attributes and, when the entry carries them, its elements' values and notes. */
export function valoriCercabili(
  v: VoceCercabile,
  fonte: FonteElementi = dallaVoce,
): ValoreCercabile[] {
  return cercabiliDi(v, fonte).valori;
}

// The folded field values of a header, folded once: a field condition
// tests every login on every keystroke.
const campiPiegati = new WeakMap<object, Map<CampoRicerca, string>>();

function campoPiegato(v: VoceLogin, campo: ChiaveAttributo | "codice" | "etichetta"): string {
  let campi = campiPiegati.get(v.testata);
  if (campi === undefined) {
    campi = new Map();
    campiPiegati.set(v.testata, campi);
  }
  let valore = campi.get(campo);
  if (valore === undefined) {
    if (campo === "codice") valore = piegaRicerca(v.testata.codice);
    else if (campo === "etichetta") valore = v.testata.etichette.map(piegaRicerca).join("\n");
    else valore = piegaRicerca(v.testata.attr[campo].v);
    campi.set(campo, valore);
  }
  return valore;
}

/** The value a field condition is tested against: folded, except the two stored times. */
export function valoreCampo(v: VoceLogin, campo: CampoRicerca): string {
  switch (campo) {
    case "creato":
    case "modificato":
      return v.testata[campo];
    case "stato":
      return statiLogin(v).join(" ");
    default:
      return campoPiegato(v, campo);
  }
}

function valoreGrezzo(v: VoceLogin, campo: Exclude<CampoRicerca, "stato">): string[] {
  if (campo === "codice") return [v.testata.codice];
  if (campo === "etichetta") return v.testata.etichette;
  if (campo === "creato" || campo === "modificato") return [v.testata[campo]];
  return [v.testata.attr[campo].v];
}

const due = (n: number) => String(n).padStart(2, "0");

/** The local calendar date of a stored time, or undefined for a time that does not read. */
export function dataLocale(ora: string): string | undefined {
  const d = new Date(ora);
  if (ora === "" || Number.isNaN(d.getTime())) return undefined;
  return `${String(d.getFullYear()).padStart(4, "0")}-${due(d.getMonth() + 1)}-${due(d.getDate())}`;
}

function confronta(a: string, op: OpData, b: string): boolean {
  switch (op) {
    case ":":
      return a === b;
    case ">":
      return a > b;
    case "<":
      return a < b;
    case ">=":
      return a >= b;
    case "<=":
      return a <= b;
  }
}

const separaParole = (t: string) => t.split(/[\s,;]+/).filter((p) => p !== "");

/** Whether the entry satisfies one term, its negation left aside. */
export function corrisponde(
  v: VoceCercabile,
  t: Termine,
  fonte: FonteElementi = dallaVoce,
): boolean {
  switch (t.tipo) {
    case "errore":
      return true;
    case "testo": {
      const cercabili = cercabiliDi(v, fonte);
      if (t.re) {
        const re = t.re;
        return cercabili.valori.some((x) => re.test(x.valore));
      }
      return cercabili.piegati.includes(t.testo);
    }
    case "data": {
      const d = dataLocale(v.testata[t.campo]);
      return d !== undefined && confronta(d.slice(0, t.data.length), t.op, t.data);
    }
    case "campo":
      if (t.campo === "stato") return corrispondeStato(v, t.op, t.testo);
      return corrispondeCampo(v, t.campo, t);
  }
}

function corrispondeStato(v: VoceLogin, op: OpCampo, testo: string): boolean {
  if (op === "pieno") return true;
  const cercato = paroleStato.get(testo) ?? testo;
  const stati = statiLogin(v);
  return op === "uguale"
    ? stati.some((s) => s === cercato)
    : stati.some((s) => s.startsWith(cercato));
}

function corrispondeCampo(
  v: VoceLogin,
  campo: Exclude<CampoRicerca, "stato">,
  t: { op: OpCampo; testo: string; re?: RegExp },
): boolean {
  const valore = valoreCampo(v, campo);
  switch (t.op) {
    case "pieno":
      return valore.trim() !== "";
    case "vuoto":
      return valore.trim() === "";
    case "uguale":
      if (campo === "etichetta") return valore.split("\n").some((e) => e === t.testo);
      if (campo === "paroleChiave") {
        const parole = new Set(separaParole(valore));
        return separaParole(t.testo).every((p) => parole.has(p));
      }
      return valore === t.testo;
    case "contiene":
      return valore.includes(t.testo);
    case "regex": {
      const re = t.re;
      return re !== undefined && valoreGrezzo(v, campo).some((x) => re.test(x));
    }
  }
}

/**
 * Whether the entry satisfies the whole query. A deleted entry is refused
 * unless the query names the state field at all (negated or not).
 */
export function corrispondeTutti(
  v: VoceCercabile,
  termini: readonly Termine[],
  fonte: FonteElementi = dallaVoce,
): boolean {
  if (v.eliminato && !chiedeStato(termini)) return false;
  for (const t of termini) {
    if (t.tipo !== "errore" && corrisponde(v, t, fonte) === t.no) return false;
  }
  return true;
}

/** Whether the query holds a condition on the state field: only then do deleted logins take part. */
export function chiedeStato(termini: readonly Termine[]): boolean {
  return termini.some((t) => t.tipo === "campo" && t.campo === "stato");
}

/** The places where the non-negated free-text terms matched, each once, in the order found. */
export function doveTrovato(
  v: VoceCercabile,
  termini: readonly Termine[],
  fonte: FonteElementi = dallaVoce,
): string[] {
  const luoghi = new Set<string>();
  const valori = valoriCercabili(v, fonte);
  for (const t of termini) {
    if (t.tipo !== "testo" || t.no) continue;
    const re = t.re;
    for (const x of valori) {
      if (re ? re.test(x.valore) : x.piegato.includes(t.testo)) luoghi.add(x.luogo);
    }
  }
  return [...luoghi];
}

/**
 * Whether a non-negated free-text term matched in the entry's header (its
 * code or an attribute): the same test as `doveTrovato` on the header alone,
 * without listing the places.
 */
export function trovatoInTestata(v: VoceLogin, termini: readonly Termine[]): boolean {
  const { valori, piegati } = cercabiliDellaTestata(v);
  return termini.some((t) => {
    if (t.tipo !== "testo" || t.no) return false;
    const re = t.re;
    if (re) return valori.some((x) => re.test(x.valore));
    // The joined text would also match across two values only through a line break.
    if (t.testo.includes("\n")) return valori.some((x) => x.piegato.includes(t.testo));
    return piegati.includes(t.testo);
  });
}

/** The folded texts the list marks in titles and lines. */
export function terminiDaEvidenziare(termini: readonly Termine[]): string[] {
  const testi = new Set<string>();
  for (const t of termini) {
    if (t.no || t.tipo === "errore" || t.tipo === "data" || t.re !== undefined) continue;
    if (t.tipo === "testo" || (t.testo !== "" && t.campo !== "stato")) testi.add(t.testo);
  }
  return [...testi].filter((x) => x !== "");
}

/** The messages of the terms whose expression did not compile. */
export function erroriRicerca(termini: readonly Termine[]): string[] {
  return termini.flatMap((t) => (t.tipo === "errore" ? [t.messaggio] : []));
}

/**
 * The term that asks for one field's value (or its emptiness), as the chips
 * and the table's filters add it. A value the grammar would read as
 * something else, a lone "*" (any filled value) or a leading slash (an
 * expression), is written so that it still asks for that exact value.
 */
export function termineCampo(campo: string, valore: string, escludi: boolean): string {
  let v = valore.trim();
  const tra = /[\s"]/.test(v);
  if (tra) v = v.replace(/"/g, "");
  let scritto: string;
  if (v === "") scritto = '""';
  else if (v === "*") scritto = "/^\\*$/";
  else if (tra || v.startsWith("/")) scritto = `"${v}"`;
  else scritto = v;
  const op = v === "" || v === "*" ? ":" : ":=";
  return (escludi ? "-" : "") + campo + op + scritto;
}
