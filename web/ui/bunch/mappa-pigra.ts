// The small map of a card, drawn only when the card comes near the view.
// A panel of many Bunches would otherwise build, lay out and paint dozens of
// maps nobody scrolls to; the frame is there at once with the map's size and
// accessible name, so the page does not move when the nodes arrive. A Bunch
// without sisters (a closed one) is framed from its records alone, and its
// map is built only when it is drawn.

import {
  attributiCornice,
  cornice,
  corniceSagoma,
  geometriaMappa,
  riempiMappa,
} from "./disegno-mappa";
import { modelloMappa, sagomaSenzaSorelle, type DatiMappa } from "./modello-mappa";

/** How far outside the view a map is already drawn, so scrolling finds it ready. */
const ANTICIPO = "400px 0px";

const inAttesa = new WeakMap<Element, () => void>();
let osservatore: IntersectionObserver | null = null;

function osserva(svg: SVGElement, riempi: () => void): void {
  if (typeof IntersectionObserver !== "function") {
    riempi();
    return;
  }
  osservatore ??= new IntersectionObserver(
    (voci) => {
      for (const v of voci) {
        // A card redrawn away is let go.
        if (!v.target.isConnected) {
          osservatore?.unobserve(v.target);
          inAttesa.delete(v.target);
          continue;
        }
        if (!v.isIntersecting) continue;
        const fai = inAttesa.get(v.target);
        inAttesa.delete(v.target);
        osservatore?.unobserve(v.target);
        fai?.();
      }
    },
    { rootMargin: ANTICIPO },
  );
  inAttesa.set(svg, riempi);
  osservatore.observe(svg);
}

/**
 * The map's SVG, filled the first time it comes within reach of the view
 * (or at once where the page cannot tell). `scegli` as for `disegnaMappa`.
 */
export function mappaPigra(d: DatiMappa, scegli?: (idRegistro: string) => void): SVGElement {
  const sagoma = sagomaSenzaSorelle(d);
  const pronto = sagoma === null ? modelloMappa(d) : null;
  const svg = pronto ? cornice(pronto) : corniceSagoma(sagoma!);
  let fatta = false;
  const riempi = () => {
    if (fatta) return;
    fatta = true;
    const m = pronto ?? modelloMappa(d);
    const g = geometriaMappa(m);
    // The frame was measured from the records; the built map has the last word.
    for (const [k, v] of Object.entries(attributiCornice(g.altezza, m.riassunto))) {
      if (svg.getAttribute(k) !== v) svg.setAttribute(k, v);
    }
    riempiMappa(svg, m, g, scegli);
  };
  osserva(svg, riempi);
  return svg;
}
