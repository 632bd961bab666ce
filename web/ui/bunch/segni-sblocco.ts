// The phases of an unlock as marks in the page's performance timeline: the
// benchmark of the real application reads them to split the time from the
// password submitted to the list drawn (the engine marks the derived key's
// arrival between them). Each replaces the last mark of its name.

export { segnaFase } from "../../engine/base";

export const SEGNO_INVIO = "morvel:sblocco:invio";
export const SEGNO_APERTO = "morvel:sblocco:aperto";
