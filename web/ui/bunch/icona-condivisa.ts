// Icons that point at one shared shape instead of carrying their own. A
// panel of many Bunches draws hundreds of the same few icons in its rows and
// chips; a copied icon makes the page read its long outline again for every
// copy, while a reference is a small element whose outline is read once, and
// only the icons drawn on screen are ever expanded.

import { creaIcona } from "../kit";

const SVG = "http://www.w3.org/2000/svg";

let deposito: SVGSVGElement | null = null;
const messe = new Set<string>();
const modelli = new Map<string, SVGElement>();

/** The page-wide id of an icon's outline, put in the shared store the first time. */
function forma(nome: string): string {
  const id = `icona-condivisa-${nome}`;
  // A page that swapped its whole body lost the store: it is put back.
  if (deposito === null || !deposito.isConnected) {
    deposito = document.createElementNS(SVG, "svg");
    deposito.setAttribute("aria-hidden", "true");
    deposito.setAttribute("focusable", "false");
    deposito.setAttribute("style", "position:absolute;width:0;height:0;overflow:hidden");
    deposito.appendChild(document.createElementNS(SVG, "defs"));
    document.body.appendChild(deposito);
    messe.clear();
  }
  if (!messe.has(nome)) {
    const tratto = creaIcona(nome).querySelector("path");
    if (tratto) {
      tratto.setAttribute("id", id);
      deposito.firstChild!.appendChild(tratto);
    }
    messe.add(nome);
  }
  return id;
}

/** An icon of the set as `creaIcona` draws it, its outline shared with every other copy. */
export function iconaCondivisa(nome: string, classe = ""): SVGElement {
  const id = forma(nome);
  const chiave = nome + " " + classe;
  let modello = modelli.get(chiave);
  if (!modello) {
    const icona = creaIcona(nome, classe);
    const uso = document.createElementNS(SVG, "use");
    uso.setAttribute("href", "#" + id);
    icona.replaceChildren(uso);
    modello = icona;
    modelli.set(chiave, modello);
  }
  return modello.cloneNode(true) as SVGElement;
}
