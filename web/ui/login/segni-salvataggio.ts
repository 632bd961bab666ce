// Marks on the page's performance timeline around a save from the editor, so
// that a profile, or the bench driving the application, can tell the
// engine's part of a save (the write, the registry stored, the spread) from
// the drawing that follows it. Each save replaces the marks of the one
// before: the timeline does not grow with the saves.

/** Set when the form is submitted and the save handed to the engine. */
export const SEGNO_INIZIO_SALVATAGGIO = "morvel:salva:inizio";
/** Set when the engine acknowledged the save: written, registry stored, spread. */
export const SEGNO_SALVATO = "morvel:salva:salvato";

type Tempi = Pick<Performance, "mark" | "clearMarks">;

function tempiPagina(): Tempi | null {
  return typeof performance !== "undefined" && typeof performance.mark === "function"
    ? performance
    : null;
}

/** The save handed to the engine: the marks of the previous save go. */
export function segnaInizioSalvataggio(t: Tempi | null = tempiPagina()): void {
  if (t === null) return;
  t.clearMarks(SEGNO_INIZIO_SALVATAGGIO);
  t.clearMarks(SEGNO_SALVATO);
  t.mark(SEGNO_INIZIO_SALVATAGGIO);
}

/** The save acknowledged by the engine. */
export function segnaSalvato(t: Tempi | null = tempiPagina()): void {
  if (t === null) return;
  t.clearMarks(SEGNO_SALVATO);
  t.mark(SEGNO_SALVATO);
}
