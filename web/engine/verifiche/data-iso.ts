// Reading the dates the engine itself writes ("2024-02-29T13:05:09.123Z",
// what `toISOString` gives) without the platform's general date parser: the
// report reads one date per password, and the general parser, which tries
// every form it knows, is a measurable share of it. Anything not in exactly
// that form, or out of range, goes to `Date.parse`, so the answer is always
// the platform's own.

const GIORNO_MS = 86_400_000;
const ZERO = 48;

/** Milliseconds since the epoch of `testo`, as `Date.parse` reads it (NaN when unreadable). */
export function msDaIso(testo: string): number {
  const n = testo.length;
  if ((n !== 20 && n !== 24) || testo.charCodeAt(n - 1) !== 90 /* Z */) return Date.parse(testo);
  const anno = cifre(testo, 0, 4);
  const mese = cifre(testo, 5, 2);
  const giorno = cifre(testo, 8, 2);
  const ore = cifre(testo, 11, 2);
  const minuti = cifre(testo, 14, 2);
  const secondi = cifre(testo, 17, 2);
  const milli = n === 24 ? cifre(testo, 20, 3) : 0;
  if (
    anno < 0 ||
    mese < 1 ||
    mese > 12 ||
    giorno < 1 ||
    giorno > giorniDelMese(anno, mese) ||
    ore < 0 ||
    ore > 23 ||
    minuti < 0 ||
    minuti > 59 ||
    secondi < 0 ||
    secondi > 59 ||
    milli < 0 ||
    testo.charCodeAt(4) !== 45 /* - */ ||
    testo.charCodeAt(7) !== 45 ||
    testo.charCodeAt(10) !== 84 /* T */ ||
    testo.charCodeAt(13) !== 58 /* : */ ||
    testo.charCodeAt(16) !== 58 ||
    (n === 24 && testo.charCodeAt(19) !== 46) /* . */
  ) {
    // "24:00:00", other separators and every other form: the platform decides.
    return Date.parse(testo);
  }
  return (
    giorniDallEpoca(anno, mese, giorno) * GIORNO_MS +
    ((ore * 60 + minuti) * 60 + secondi) * 1000 +
    milli
  );
}

/** The decimal number of `quante` digits from `da`; -1 when one is not a digit. */
function cifre(testo: string, da: number, quante: number): number {
  let v = 0;
  for (let i = da; i < da + quante; i++) {
    const c = testo.charCodeAt(i) - ZERO;
    if (c < 0 || c > 9) return -1;
    v = v * 10 + c;
  }
  return v;
}

function giorniDelMese(anno: number, mese: number): number {
  if (mese === 2) return (anno % 4 === 0 && anno % 100 !== 0) || anno % 400 === 0 ? 29 : 28;
  return mese === 4 || mese === 6 || mese === 9 || mese === 11 ? 30 : 31;
}

/** Days from 1970-01-01 to a date of the proleptic Gregorian calendar (years 0–9999). */
function giorniDallEpoca(anno: number, mese: number, giorno: number): number {
  // Years counted from March, so the leap day ends a year.
  const a = mese <= 2 ? anno - 1 : anno;
  const era = Math.floor(a / 400);
  const annoEra = a - era * 400;
  const giornoAnno = Math.floor((153 * (mese + (mese > 2 ? -3 : 9)) + 2) / 5) + giorno - 1;
  const giornoEra =
    annoEra * 365 + Math.floor(annoEra / 4) - Math.floor(annoEra / 100) + giornoAnno;
  return era * 146_097 + giornoEra - 719_468;
}
