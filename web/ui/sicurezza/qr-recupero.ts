// The QR Code of a recovery code, drawn as an SVG with one path: level M,
// byte mode, the smallest version that holds it, and a quiet zone of 2
// modules in the drawing (the page's styles add the rest of the standard 4).

import qrcode from "qrcode-generator";
import { normalizzaCodiceRecupero } from "../../engine/cripto";
import { traduci } from "../kit";

const SVG = "http://www.w3.org/2000/svg";

/** The dark modules of the code as path commands, shifted by the 2-module margin. */
export function moduliQr(testo: string): { lato: number; percorso: string } {
  const qr = qrcode(0, "M");
  qr.addData(testo, "Byte");
  qr.make();
  const n = qr.getModuleCount();
  const pezzi: string[] = [];
  for (let r = 0; r < n; r++)
    for (let c = 0; c < n; c++) if (qr.isDark(r, c)) pezzi.push(`M${c + 2} ${r + 2}h1v1h-1z`);
  return { lato: n, percorso: pezzi.join("") };
}

/** An SVG element with the QR Code of the normalised text. */
export function qrRecupero(testo: string, dimensione = 168): SVGSVGElement {
  const { lato, percorso } = moduliQr(normalizzaCodiceRecupero(testo));
  const box = lato + 4;
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", `0 0 ${box} ${box}`);
  svg.setAttribute("width", String(dimensione));
  svg.setAttribute("height", String(dimensione));
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", traduci("QR della chiave di recupero"));
  svg.setAttribute("class", "qr-recupero");
  const fondo = document.createElementNS(SVG, "rect");
  fondo.setAttribute("width", String(box));
  fondo.setAttribute("height", String(box));
  fondo.setAttribute("fill", "#fff");
  const path = document.createElementNS(SVG, "path");
  path.setAttribute("d", percorso);
  path.setAttribute("fill", "#000");
  svg.append(fondo, path);
  return svg;
}
