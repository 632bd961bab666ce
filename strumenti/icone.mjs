// Draws morvel's brand mark (a small bunch of keys on a ring) and writes the
// icons of both web-app identities into web/public/statici: the SVGs from
// the drawing below, the PNGs rendered from those SVGs by Debian's Chromium.
//
// Run by hand after changing the drawing, then commit what it writes:
//   node strumenti/icone.mjs
import { mkdir, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";

const radice = resolve(import.meta.dirname, "..");
const statici = join(radice, "web/public/statici");

/** The two identities: the desktop and browser app, and the phone edition. */
const identita = [
  { cartella: statici, colore: "#006a6a", chiavi: 3 },
  { cartella: join(statici, "morvlini"), colore: "#8b5000", chiavi: 1 },
];

/**
 * One key, drawn pointing down from the centre of its bow's hole (0, 0):
 * a round bow, a shaft and two teeth. An outline in the tile's colour keeps
 * the bows apart where they overlap.
 */
function chiave(colore) {
  const bordo = `stroke="${colore}" stroke-width="10" paint-order="stroke"`;
  return `<path fill="#fff" fill-rule="evenodd" ${bordo} d="M0-28a28 28 0 1 1 0 56a28 28 0 1 1 0-56zm0 14a14 14 0 1 0 0 28a14 14 0 1 0 0-28z"/>
      <path fill="#fff" ${bordo} d="M-11 24h22v78h24v16h-24v12h18v16h-18v16a6 6 0 0 1-6 6h-10a6 6 0 0 1-6-6z"/>`;
}

/**
 * The mark on a 512-unit square: the ring near the top, the keys hanging
 * from its lower arc, fanned out, with the ring running through their bows.
 * With `sfondo` the square is a rounded tile of the colour. The drawing
 * stays within 210 units of the centre, so the maskable icon below, scaled
 * to 80%, keeps it inside the safe zone. The favicon draws it larger
 * (`scala`), since at 16 and 32 pixels the thin strokes of the full icon blur.
 */
function marchio({ colore, chiavi }, { sfondo = true, scala = 1 } = {}) {
  const raggio = 66;
  const angoli = chiavi === 1 ? [0] : [48, -48, 0];
  const appese = angoli.map((a) => {
    const r = (a * Math.PI) / 180;
    const x = ((raggio + 12) * Math.sin(r)).toFixed(2);
    const y = ((raggio + 12) * Math.cos(r)).toFixed(2);
    return `<g transform="translate(${x} ${y}) rotate(${-a})">
      ${chiave(colore)}
    </g>`;
  });
  const tile = sfondo ? `<rect width="512" height="512" rx="112" fill="${colore}"/>` : "";
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">
  ${tile}
  <g transform="translate(256 256) scale(${scala}) translate(0 -106)">
    ${appese.join("\n    ")}
    <circle r="${raggio}" fill="none" stroke="#fff" stroke-width="18"/>
  </g>
</svg>
`;
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu"],
  });
  try {
    const pagina = await browser.newPage();
    for (const id of identita) {
      await mkdir(id.cartella, { recursive: true });
      const svg = marchio(id);
      await writeFile(join(id.cartella, "icona.svg"), svg);
      const favicon = marchio(id, { scala: 1.18 });
      await writeFile(join(id.cartella, "favicon.svg"), favicon);
      const uri = (s) => `data:image/svg+xml;base64,${Buffer.from(s).toString("base64")}`;
      const disegni = [
        ["icona-32.png", 32, uri(favicon), 1, "transparent"],
        ["icona-192.png", 192, uri(svg), 1, "transparent"],
        ["icona-512.png", 512, uri(svg), 1, "transparent"],
        // Maskable: the colour fills the whole square and the mark sits in
        // the safe zone, the central circle of 80% of the side.
        ["icona-maskable-512.png", 512, uri(marchio(id, { sfondo: false })), 0.8, id.colore],
      ];
      for (const [nome, lato, src, scala, fondo] of disegni) {
        await pagina.setViewportSize({ width: lato, height: lato });
        await pagina.setContent(
          `<body style="margin:0;background:${fondo}"><img src="${src}" style="display:block;width:${lato * scala}px;height:${lato * scala}px;margin:${(lato * (1 - scala)) / 2}px"></body>`,
        );
        await pagina.waitForFunction(() => document.images[0]?.complete);
        await pagina.screenshot({
          path: join(id.cartella, nome),
          omitBackground: fondo === "transparent",
        });
      }
    }
  } finally {
    await browser.close();
  }
}

await main();
