// Interface figures: boot to the first drawn route in Chromium, and the
// size of the built module and style sheet, raw and gzip. Run after
// `npm run build`:  node bench/interfaccia.mjs [rounds]
import { readdir, readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";

const dist = resolve(import.meta.dirname, "../dist");
const giri = Number(process.argv[2] ?? 7);

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
for (const nome of (await readdir(resolve(dist, "assets"))).filter((n) => /\.(js|css)$/.test(n))) {
  const dati = await readFile(resolve(dist, "assets", nome));
  console.log(
    `${nome.padEnd(28)} ${kib(dati.length).padStart(11)}  gzip ${kib(gzipSync(dati, { level: 9 }).length)}`,
  );
}

const server = await avviaServer(dist);
const browser = await avviaChromium();
const tempi = [];
try {
  for (let i = 0; i < giri; i++) {
    const contesto = await browser.newContext();
    const pagina = await contesto.newPage();
    await pagina.goto(server.url);
    await pagina.waitForSelector(".shell main#contenuto > *");
    tempi.push(await pagina.evaluate(() => performance.now()));
    await contesto.close();
  }
} finally {
  await browser.close();
  await server.chiudi();
}
tempi.sort((a, b) => a - b);
const mediana = tempi[Math.floor(tempi.length / 2)];
console.log(
  `boot to first route: median ${mediana.toFixed(0)} ms, min ${tempi[0].toFixed(0)} ms, max ${tempi.at(-1).toFixed(0)} ms (${giri} fresh pages)`,
);
