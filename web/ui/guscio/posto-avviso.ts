// The snackbar and the synchronisation panel both stand at the foot of the
// window. Where they would overlap, the snackbar moves: just left of the
// panel when the room there holds a snackbar of a readable width, else
// above it. The panel's lines (a replica out of reach, its remedy) stay
// readable, and so does the snackbar.

interface Riquadro {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** Where the snackbar goes instead: its centre and width, or its distance from the bottom. */
export type PostoAvviso = { centro: number; larghezza: number } | { basso: number };

/** Room left between the snackbar and the panel or the window's edge. */
const RESPIRO = 8;
/** The narrowest snackbar that still reads well beside the panel. */
const LARGHEZZA_MINIMA = 280;

/**
 * Where the snackbar must stand, given where it stands in its own place and
 * where the panel is (null when hidden): null when it covers nothing there.
 */
export function postoAvviso(
  avviso: Riquadro,
  pannello: Riquadro | null,
  altezzaFinestra: number,
): PostoAvviso | null {
  if (pannello === null || pannello.bottom <= pannello.top) return null;
  const accanto = avviso.right <= pannello.left || avviso.left >= pannello.right;
  const altrove = avviso.bottom <= pannello.top || avviso.top >= pannello.bottom;
  if (accanto || altrove) return null;
  const stanza = pannello.left - 2 * RESPIRO;
  if (stanza >= LARGHEZZA_MINIMA) {
    // Just left of the panel, as near as can be to its own place.
    const larghezza = Math.min(stanza, avviso.right - avviso.left);
    return { centro: pannello.left - RESPIRO - larghezza / 2, larghezza };
  }
  return { basso: altezzaFinestra - pannello.top + RESPIRO };
}

/**
 * Puts the snackbar in its own place, then moves it off the panel when they
 * would overlap. Called when either shows or changes size.
 */
export function collocaAvviso(avviso: HTMLElement | null, pannello: HTMLElement | null): void {
  if (avviso === null || !avviso.isConnected) return;
  for (const p of ["left", "max-width", "bottom"]) avviso.style.removeProperty(p);
  const dove = pannello !== null && !pannello.hidden ? pannello.getBoundingClientRect() : null;
  const posto = postoAvviso(avviso.getBoundingClientRect(), dove, window.innerHeight);
  if (posto === null) return;
  if ("basso" in posto) {
    avviso.style.bottom = `${posto.basso}px`;
  } else {
    // The snackbar is centred on its `left` (it is moved back by half its width).
    avviso.style.left = `${posto.centro}px`;
    avviso.style.maxWidth = `${posto.larghezza}px`;
  }
}
