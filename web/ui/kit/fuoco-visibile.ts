// A bar stuck over the bottom of a scrolling box (the editor's save bar, a
// tall dialog's actions) hides whatever scrolls under it. The browser brings
// a field reached by Tab only just into view, at the box's bottom edge, and
// a text area only as far as its caret: both land under the bar. The box is
// scrolled a little further, so that the whole field shows above the bar.

/** Room left between a focused field and the bar over it. */
const RESPIRO = 8;

/**
 * How far to scroll down so that the field (its top and bottom on screen)
 * ends above the bar's top, without pushing its top above `cima`, the top
 * of the box's visible part. Zero when the field is clear of the bar, and
 * for a field below `fondo`, the bottom of the visible part: one focused
 * without being brought into view (a tall dialog opens at its top).
 */
export function passoSopraBarra(
  campo: { top: number; bottom: number },
  cimaBarra: number,
  cima: number,
  fondo: number,
): number {
  if (campo.top >= fondo) return 0;
  const sotto = campo.bottom - (cimaBarra - RESPIRO);
  if (sotto <= 0) return 0;
  // A field taller than the room left shows from its top.
  return Math.max(0, Math.min(sotto, campo.top - cima - RESPIRO));
}

export interface BarraSopra {
  /** The bar; null when there is none now. */
  barra(): Element | null;
  /** The top and the bottom of the box's visible part on screen (under a sticky header, if any). */
  cima(): number;
  fondo(): number;
  /** Scrolls the box down by that many pixels. */
  scorri(dy: number): void;
}

/**
 * Keeps every field focused inside `radice` clear of the bar. The check
 * runs in the frame after the focus, once the browser has scrolled the
 * field into view its own way.
 */
export function tieniFuocoSopraBarra(radice: HTMLElement, o: BarraSopra): void {
  radice.addEventListener("focusin", (e) => {
    const campo = e.target;
    if (!(campo instanceof HTMLElement)) return;
    requestAnimationFrame(() => {
      const barra = o.barra();
      if (barra === null || barra.contains(campo) || document.activeElement !== campo) return;
      const passo = passoSopraBarra(
        campo.getBoundingClientRect(),
        barra.getBoundingClientRect().top,
        o.cima(),
        o.fondo(),
      );
      if (passo > 0) o.scorri(passo);
    });
  });
}
