// Dates in import files: the export's local "YYYY-MM-DD HH:MM:SS", the
// earlier archives' variants, and ISO texts with a "T".

const LOCALE = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/;

/** An import date as an ISO time, or null when it does not read as one. */
export function leggiDataImportata(testo: unknown): string | null {
  if (typeof testo !== "string") return null;
  const t = testo.trim();
  const m = LOCALE.exec(t);
  if (m) {
    const [a, me, g, o, mi, s] = m.slice(1).map((x) => Number(x ?? 0)) as [
      number,
      number,
      number,
      number,
      number,
      number,
    ];
    // A month 13 or a day 32 would roll over into another date: refused.
    // Checked by arithmetic, because every local-time getter costs a time-zone lookup.
    const giorni = new Date(Date.UTC(a, me, 0)).getUTCDate();
    if (me < 1 || me > 12 || g < 1 || g > giorni || o > 23 || mi > 59 || s > 59) return null;
    return new Date(a, me - 1, g, o, mi, s).toISOString();
  }
  if (/^\d{4}-\d{2}-\d{2}T/.test(t)) {
    const ms = Date.parse(t);
    return Number.isNaN(ms) ? null : new Date(ms).toISOString();
  }
  return null;
}
