// Formatting and search helpers shared by the screens. Everything here is
// pure except `evidenziaTermini`, which builds "mark" elements.

import type { Lingua } from "./lingua";
import { creaNodo } from "./nodi";

export const coloriAvatar = Object.freeze([
  "--md-sys-color-primary-container",
  "--md-sys-color-secondary-container",
  "--md-sys-color-tertiary-container",
  "--colore-attenzione-container",
] as const);

/** A colour token chosen from the text, stable for the same text. */
export function coloreDi(testo: string): string {
  let h = 0;
  for (const c of testo) h = (Math.imul(h, 31) + c.charCodeAt(0)) >>> 0;
  return `var(${coloriAvatar[h % coloriAvatar.length]})`;
}

/** The first letter or digit, upper-cased, or "?". */
export function inizialeDi(testo: string): string {
  const m = /[\p{L}\p{N}]/u.exec(testo);
  return m ? m[0].toUpperCase() : "?";
}

function locale(lingua: Lingua): string {
  return lingua === "en" ? "en-GB" : "it-IT";
}

function dataValida(t: string): Date | null {
  const d = new Date(t);
  return Number.isNaN(d.getTime()) ? null : d;
}

const DATA: Intl.DateTimeFormatOptions = { day: "2-digit", month: "2-digit", year: "numeric" };
const ORA: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hour12: false };

// One formatter per language and form: `toLocaleString` with options builds
// a new one on every call, which the table pays for every date cell it draws
// and the Bunch panel for every card and replica row.
const formatiDataOra = new Map<Lingua, Intl.DateTimeFormat>();
const formatiOra = new Map<Lingua, Intl.DateTimeFormat>();
const formatiData = new Map<Lingua, Intl.DateTimeFormat>();

function formato(
  cache: Map<Lingua, Intl.DateTimeFormat>,
  lingua: Lingua,
  opzioni: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat {
  let f = cache.get(lingua);
  if (!f) {
    f = new Intl.DateTimeFormat(locale(lingua), opzioni);
    cache.set(lingua, f);
  }
  return f;
}

/** Day, month, year, hours and minutes; "—" for no time; an invalid time as it is. */
export function dataOra(t: string | null | undefined, lingua: Lingua): string {
  if (!t) return "—";
  const d = dataValida(t);
  if (!d) return String(t);
  return formato(formatiDataOra, lingua, { ...DATA, ...ORA }).format(d);
}

function stessoGiorno(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

/** "oggi"/"ieri" with the time, else the date alone. */
export function dataRelativa(
  t: string | null | undefined,
  lingua: Lingua,
  adesso = Date.now(),
): string {
  if (!t) return "";
  const d = dataValida(t);
  if (!d) return String(t);
  const oggi = stessoGiorno(d, new Date(adesso));
  if (oggi || stessoGiorno(d, new Date(adesso - 86_400_000))) {
    const ora = formato(formatiOra, lingua, ORA).format(d);
    if (oggi) return (lingua === "en" ? "today " : "oggi ") + ora;
    return (lingua === "en" ? "yesterday " : "ieri ") + ora;
  }
  return formato(formatiData, lingua, DATA).format(d);
}

/** The host of a URL without a leading "www."; https is assumed without a scheme. */
export function nomeHost(url: string): string {
  try {
    const pieno = /^[a-z][a-z0-9+.-]*:/i.test(url) ? url : "https://" + url;
    return new URL(pieno).hostname.replace(/^www\./, "");
  } catch {
    return url;
  }
}

/**
 * Folds for search: accents dropped and lower case, one UTF-16 unit for
 * each unit of the input, so positions found in the folded text are
 * positions in the original.
 */
export function piega(testo: string): string {
  let fuori = "";
  for (const c of testo) {
    if (c.length > 1) {
      fuori += c;
      continue;
    }
    const base = c.normalize("NFD")[0] ?? c;
    fuori += base.toLowerCase()[0] ?? base;
  }
  return fuori;
}

/** Start and end of each highlighted span, in order and not overlapping. */
export function tagliTermini(testo: string, termini: readonly string[]): Array<[number, number]> {
  if (termini.length === 0) return [];
  const piegato = piega(testo);
  const colpi: Array<[number, number]> = [];
  for (const t of termini) {
    if (t === "") continue;
    let da = 0;
    for (;;) {
      const i = piegato.indexOf(t, da);
      if (i < 0) break;
      colpi.push([i, i + t.length]);
      da = i + t.length;
    }
  }
  colpi.sort((a, b) => a[0] - b[0]);
  const presi: Array<[number, number]> = [];
  let fine = 0;
  for (const c of colpi) {
    if (c[0] < fine) continue;
    presi.push(c);
    fine = c[1];
  }
  return presi;
}

/** The text with each occurrence of the folded terms inside a "mark" element. */
export function evidenziaTermini(
  testo: string,
  termini: readonly string[],
): Array<string | HTMLElement> {
  const tagli = tagliTermini(testo, termini);
  if (tagli.length === 0) return [testo];
  const pezzi: Array<string | HTMLElement> = [];
  let da = 0;
  for (const [i, f] of tagli) {
    if (i > da) pezzi.push(testo.slice(da, i));
    pezzi.push(creaNodo("mark", null, testo.slice(i, f)));
    da = f;
  }
  if (da < testo.length) pezzi.push(testo.slice(da));
  return pezzi;
}

/**
 * `testo` cut where an address or a name may break: after "@" and "/", and
 * before ".", "-", "_", "+" and "?". Joined back, the pieces are `testo`.
 * A value shown with a break opportunity between pieces wraps at those
 * points and falls back to breaking between letters only when a piece alone
 * is wider than its column.
 */
export function pezziDaSpezzare(testo: string): string[] {
  return testo.split(/(?<=[@/])|(?=[.\-_+?])/u).filter((p) => p !== "");
}
