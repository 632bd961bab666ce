// Dates in import files: the export's local "YYYY-MM-DD HH:MM:SS", the
// earlier archives' variants, and ISO texts with a "T". The export's own form
// comes three times in every login, so it is read digit by digit before the
// general pattern is tried; both give the same answer.

const LOCALE = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/;
const ISO = /^\d{4}-\d{2}-\d{2}T/;

const GIORNI_DEL_MESE = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** Days in a month; years 0 to 99 count as 1900 to 1999, as `Date` reads them. */
function giorniDelMese(a: number, mese: number): number {
  if (mese !== 2) return GIORNI_DEL_MESE[mese - 1]!;
  const anno = a < 100 ? a + 1900 : a;
  return anno % 4 === 0 && (anno % 100 !== 0 || anno % 400 === 0) ? 29 : 28;
}

/** A local date and time as an ISO time, or null when a part is out of range. */
function dataLocale(a: number, me: number, g: number, o: number, mi: number, s: number) {
  // A month 13 or a day 32 would roll over into another date: refused.
  // Checked by arithmetic, because every local-time getter costs a time-zone lookup.
  if (me < 1 || me > 12 || g < 1 || g > giorniDelMese(a, me) || o > 23 || mi > 59 || s > 59) {
    return null;
  }
  return new Date(a, me - 1, g, o, mi, s).toISOString();
}

/** The digit at `i` as a number, or NaN when it is not an ASCII digit. */
function cifra(t: string, i: number): number {
  const c = t.charCodeAt(i) - 48;
  return c >= 0 && c <= 9 ? c : NaN;
}

/**
 * The export's "YYYY-MM-DD HH:MM:SS" (or a bare "YYYY-MM-DD") read without a
 * pattern; undefined when the text has another shape, for the general path.
 */
function formaEsportazione(t: string): string | null | undefined {
  const n = t.length;
  if (n !== 19 && n !== 10) return undefined;
  if (t.charCodeAt(4) !== 45 || t.charCodeAt(7) !== 45) return undefined;
  if (n === 19 && (t.charCodeAt(10) !== 32 || t.charCodeAt(13) !== 58 || t.charCodeAt(16) !== 58)) {
    return undefined;
  }
  const due = (i: number) => cifra(t, i) * 10 + cifra(t, i + 1);
  const a = due(0) * 100 + due(2);
  const me = due(5);
  const g = due(8);
  const o = n === 19 ? due(11) : 0;
  const mi = n === 19 ? due(14) : 0;
  const s = n === 19 ? due(17) : 0;
  // One character that is not a digit makes the sum NaN and sends the text on.
  if (Number.isNaN(a + me + g + o + mi + s)) return undefined;
  return dataLocale(a, me, g, o, mi, s);
}

/** The general reading of an import date, pattern by pattern. */
export function leggiDataGenerale(t: string): string | null {
  const m = LOCALE.exec(t);
  if (m) {
    const n = (x: string | undefined) => Number(x ?? 0);
    return dataLocale(n(m[1]), n(m[2]), n(m[3]), n(m[4]), n(m[5]), n(m[6]));
  }
  if (ISO.test(t)) {
    const ms = Date.parse(t);
    return Number.isNaN(ms) ? null : new Date(ms).toISOString();
  }
  return null;
}

/** An import date as an ISO time, or null when it does not read as one. */
export function leggiDataImportata(testo: unknown): string | null {
  if (typeof testo !== "string" || testo === "") return null;
  const t = testo.trim();
  const veloce = formaEsportazione(t);
  return veloce !== undefined ? veloce : leggiDataGenerale(t);
}
