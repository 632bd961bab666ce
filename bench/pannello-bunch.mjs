// The Bunch panel with 20 Bunches of 5 replicas each, every card with its
// rows and its small replica map, drawn in Chromium: the time from building
// the panel to the painted frame, against a bare card per Bunch (its name
// and one chip) built here under the same style sheet.
//   node bench/pannello-bunch.mjs [rounds]
// The registry is a stand-in holding ready records, so the figures are the
// panel's own.
import { appendFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";
import { costruisciPagina } from "./pagina-login.mjs";

const giri = Number(process.argv[2] ?? 7);
const BUNCH = 20;
const REPLICHE = 5;
const ui = resolve(import.meta.dirname, "../web/ui");
const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-"));

const pagina = `
import "../public/stile.css";
import { pannelloBunch } from "./bunch/pannello-bunch";
const ora = Date.now();
const fa = (giorni) => new Date(ora - giorni * 86_400_000).toISOString();
const tipi = ["drive", "disco", "disco", "browser", "disco"];
const voci = [];
for (let b = 0; b < ${BUNCH}; b++) {
  const copie = [];
  for (let r = 0; r < ${REPLICHE}; r++) {
    const tipo = tipi[r];
    const percorso = "/home/anna/" + ["Dropbox", "Documenti", "Chiavetta", "Scrivania", "Copie"][r] + "/bunch-" + b + ".morvel";
    copie.push({
      id: "c" + b + "-" + r,
      tipo,
      descrizione: tipo === "drive" ? "Google Drive (anna@gmail.com) · bunch-" + b : tipo === "browser" ? "Archivio del browser" : percorso,
      rif: tipo === "drive" ? "1Drive" + b + "_" + r : tipo === "browser" ? undefined : percorso,
      formato: "file",
      idGlobale: "g" + b + "-" + r,
      ultimoAllineamento: fa(r * 4),
      ...(r === 2 ? { daAllineare: true, ultimoEsito: "la cartella non si trova" } : {}),
      ...(r === 4 ? { occasionale: true } : {}),
    });
  }
  voci.push({ id: "b" + b, etichetta: "Bunch numero " + b, copiaPreferita: "c" + b + "-0", ultimaApertura: fa(b % 3), copie });
}
const registro = {
  dispositivo: "prova123",
  nomeDispositivo: "Linux · prova",
  cassaforti: () => voci,
  voce: (id) => voci.find((v) => v.id === id),
  inAttesa: (id) => (id === undefined ? 0 : voci.find((v) => v.id === id).copie.filter((c) => c.daAllineare).length),
};
const gestore = Object.assign(new EventTarget(), { registro, aperta: null, fase: "ferma", lavoriInCorso: 0 });
const finto = {
  gestore,
  avviso() {},
  vai() {},
  ridisegna() {},
  conGesto: (fn) => fn(),
  copia() {},
};
// The reference: a bare card per Bunch, its name and one chip.
const nuda = () => {
  const s = document.createElement("section");
  s.className = "sezione-bunch";
  const griglia = document.createElement("div");
  griglia.className = "griglia-cassaforti";
  for (const v of voci) {
    const a = document.createElement("article");
    a.className = "card card--bunch";
    const h = document.createElement("h3");
    h.className = "card__titolo";
    h.textContent = v.etichetta;
    const chip = document.createElement("span");
    chip.className = "chip";
    chip.textContent = v.copie.length + " repliche attive";
    a.append(h, chip);
    griglia.append(a);
  }
  s.append(griglia);
  return s;
};
const fotogramma = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
// A card's map is drawn once the card comes near the view: the time runs
// until every map in view holds its nodes and that frame is painted.
// Only the cards in view are asked for their maps' place: asking one out of
// view would lay out a card the page itself skips.
const inVista = (e) => {
  const r = e.getBoundingClientRect();
  return r.bottom > 0 && r.top < innerHeight;
};
const vuoteInVista = (main) =>
  [...main.querySelectorAll(".card--bunch")]
    .filter(inVista)
    .some((c) => [...c.querySelectorAll(".card__mappa > svg")].some((svg) => svg.childElementCount === 0 && inVista(svg)));
const disegna = async (main, fa) => {
  main.replaceChildren();
  await fotogramma();
  const t = performance.now();
  main.replaceChildren(fa());
  main.offsetHeight;
  await fotogramma();
  while (vuoteInVista(main)) await fotogramma();
  return performance.now() - t;
};
window.misura = async () => {
  const main = document.getElementById("app");
  // One warm-up of each, then the two in turn.
  await disegna(main, () => pannelloBunch(finto));
  await disegna(main, nuda);
  const pannello = [];
  const riferimento = [];
  for (let i = 0; i < 5; i++) {
    riferimento.push(await disegna(main, nuda));
    pannello.push(await disegna(main, () => pannelloBunch(finto)));
  }
  // The last card's map, out of view so far, is drawn once scrolled to.
  const ultima = [...main.querySelectorAll(".card__mappa > svg")].at(-1);
  const vuotaPrima = ultima.childElementCount === 0;
  ultima.scrollIntoView();
  for (let i = 0; i < 10 && ultima.childElementCount === 0; i++) await fotogramma();
  const med = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
  return {
    pannello: med(pannello),
    riferimento: med(riferimento),
    schede: main.querySelectorAll(".card--bunch").length,
    righe: main.querySelectorAll(".riga-replica").length,
    mappe: main.querySelectorAll(".card__mappa").length,
    pigra: vuotaPrima && ultima.childElementCount > 0,
  };
};`;

await costruisciPagina(cartella, pagina, ui, "", "main");

const server = await avviaServer(cartella);
const browser = await avviaChromium();
const misure = [];
try {
  for (let i = 0; i < giri; i++) {
    const contesto = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const p = await contesto.newPage();
    const errori = [];
    p.on("pageerror", (e) => errori.push(String(e)));
    await p.goto(server.url);
    await p.waitForFunction(() => typeof window.misura === "function");
    misure.push(await p.evaluate(() => window.misura()));
    await contesto.close();
    if (errori.length > 0) throw new Error(errori.join("\n"));
  }
} finally {
  await browser.close();
  await server.chiudi();
  await rm(cartella, { recursive: true, force: true });
}
const mediana = (k) => {
  const v = misure.map((m) => m[k]).sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
};
const { schede, righe, mappe, pigra } = misure[0];
if (schede !== BUNCH || righe !== BUNCH * REPLICHE || mappe !== BUNCH) {
  throw new Error(`the panel drew ${schede} cards, ${righe} rows, ${mappe} maps`);
}
if (!pigra) throw new Error("the last card's map was not drawn when scrolled into view");
const nostro = mediana("pannello");
const riferimento = mediana("riferimento");
console.log(`Bunch panel, ${BUNCH} Bunches × ${REPLICHE} replicas, ${giri} fresh pages (median):`);
console.log(`  the panel (${schede} cards, ${righe} rows, ${mappe} maps): ${nostro.toFixed(1)} ms`);
console.log(`  reference, a bare card per Bunch: ${riferimento.toFixed(1)} ms`);
appendFileSync(
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl"),
  JSON.stringify({
    cosa: `Bunch panel, ${BUNCH} Bunches × ${REPLICHE} replicas with their maps`,
    nostro,
    riferimento: "a bare card per Bunch",
    riferimentoMs: riferimento,
    obiettivo: 4,
  }) + "\n",
);
