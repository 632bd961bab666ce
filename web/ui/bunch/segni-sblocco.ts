// The phases of an unlock as marks in the page's performance timeline: the
// benchmark of the real application reads them to split the time from the
// password submitted to the list drawn. A new mark replaces the last one of
// its name, so the timeline never grows with the unlocks of a long session.

export const SEGNO_INVIO = "morvel:sblocco:invio";
export const SEGNO_APERTO = "morvel:sblocco:aperto";

export function segnaFase(nome: string): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  performance.clearMarks(nome);
  performance.mark(nome);
}
