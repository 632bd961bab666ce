// Dates in import files: the export's local "YYYY-MM-DD HH:MM:SS", the
// earlier archives' variants, and ISO texts with a "T".

const LOCALE = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/;

/** An import date as an ISO time, or null when it does not read as one. */
export function leggiDataImportata(testo: unknown): string | null {
  if (typeof testo !== "string") return null;
  const t = testo.trim();
  const m = LOCALE.exec(t);
  if (m) {
    const [a, me, g, o, mi, s] = m.slice(1).map((x) => Number(x ?? 0)) as number[];
    const d = new Date(a!, me! - 1, g!, o!, mi!, s!);
    // A month 13 or a day 32 would roll over into another date: refused.
    if (
      d.getFullYear() !== a ||
      d.getMonth() !== me! - 1 ||
      d.getDate() !== g ||
      d.getHours() !== o ||
      d.getMinutes() !== mi ||
      d.getSeconds() !== s
    ) {
      return null;
    }
    return d.toISOString();
  }
  if (/^\d{4}-\d{2}-\d{2}T/.test(t)) {
    const ms = Date.parse(t);
    return Number.isNaN(ms) ? null : new Date(ms).toISOString();
  }
  return null;
}
