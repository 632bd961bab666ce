// The login table's scroll step taken apart, in Chromium: one 800 px step
// timed to its painted frame (untraced), back to back and with a pause
// after each, and the main thread's CPU time of the step's frame and of the
// pause after it, split into script, style, layout, pre-paint, paint,
// layerize and commit, from a trace.
//   node bench/tabella-passo.mjs [rounds] [other tree[::css] ...]
// Given other trees (the root of another checkout with its node_modules),
// each round runs one fresh page of every tree in turn, so a change is
// measured against the tree before it under the same load; `::css` adds a
// style rule to that tree's page, to try a rule before writing it.
import { mkdtemp, rm } from "node:fs/promises";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";
import { costruisciPagina, LOGIN_FINTI } from "./pagina-login.mjs";

const giri = Number(process.argv[2] ?? 3);
const alberi = [resolve(import.meta.dirname, ".."), ...process.argv.slice(3)];
const PROVA = (a) => a.split("::");
const PASSI = 10;
const PAUSA = 150;

// The table alone, on the stand-in Bunch the screens' bench uses; the
// order of every match is built before the steps, so no step holds it.
const pagina = `
import "../public/stile.css";
import { tabellaLogin } from "./login";
${LOGIN_FINTI}
window.prepara = async () => {
  localStorage.removeItem("morvel.tabella.login");
  document.getElementById("app").replaceChildren(tabellaLogin(finto, c));
  for (let i = 0; i < 60; i++) await fotogramma();
};
window.passi = async (da, pausa) => {
  const scatola = document.querySelector(".tabella__scatola");
  const tempi = [];
  for (let i = 1; i <= ${PASSI}; i++) {
    performance.mark("passo");
    const t = performance.now();
    scatola.scrollTop = (da + i) * 800;
    await fotogramma();
    tempi.push(performance.now() - t);
    performance.mark("dopo");
    if (pausa > 0) await new Promise((ok) => setTimeout(ok, pausa));
  }
  performance.mark("fine");
  return tempi.reduce((a, b) => a + b, 0) / tempi.length;
};`;

const FASI = {
  FunctionCall: "script",
  TimerFire: "script",
  FireAnimationFrame: "script",
  EventDispatch: "script",
  UpdateLayoutTree: "style",
  Layout: "layout",
  PrePaint: "prepaint",
  Paint: "paint",
  Layerize: "layerize",
  Commit: "commit",
};

/**
 * Each phase's thread time on the main thread, counting nested events once,
 * per step: in the step's own frame (from setting the position to the
 * painted frame) and in the time after it, before the next step.
 */
function perFase(eventi) {
  const layout = eventi.find((e) => e.name === "Layout");
  const propri = eventi
    .filter((e) => e.ph === "X" && e.pid === layout?.pid && e.tid === layout?.tid)
    .sort((a, b) => a.ts - b.ts);
  const segni = eventi
    .filter((e) => e.cat.includes("blink.user_timing") && e.ph !== "X")
    .sort((a, b) => a.ts - b.ts);
  const somma = {};
  for (const f of ["passo", "dopo"]) {
    somma[f] = 0;
    for (const k of Object.values(FASI)) somma[f + "_" + k] = 0;
  }
  for (const [i, s] of segni.entries()) {
    const fine = segni[i + 1];
    if (fine === undefined || !(s.name in somma)) continue;
    let fineFase = -1;
    for (const e of propri) {
      const k = FASI[e.name];
      if (k === undefined || e.ts < fineFase || e.ts < s.ts || e.ts >= fine.ts) continue;
      fineFase = e.ts + e.dur;
      somma[s.name + "_" + k] += (e.tdur ?? 0) / 1000 / PASSI;
      somma[s.name] += (e.tdur ?? 0) / 1000 / PASSI;
    }
  }
  return somma;
}

const cartelle = [];
for (const voce of alberi) {
  const [albero, css = ""] = PROVA(voce);
  const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-passo-"));
  await costruisciPagina(cartella, pagina, join(resolve(albero), "web/ui"), css);
  cartelle.push(cartella);
}

const server = await Promise.all(cartelle.map((c) => avviaServer(c)));
const browser = await avviaChromium();
const risultati = alberi.map(() => []);
const carichi = [];
try {
  for (let g = 0; g < giri; g++) {
    for (const [n, s] of server.entries()) {
      carichi.push(loadavg()[0]);
      const contesto = await browser.newContext({ viewport: { width: 1280, height: 900 } });
      const p = await contesto.newPage();
      await p.goto(s.url);
      await p.waitForFunction(() => typeof window.prepara === "function");
      await p.evaluate(() => window.prepara());
      // Untraced first: the step to its painted frame, mean of ten, back to
      // back and then with a pause after each (a wheel's ticks, a reader's
      // scroll), in which the page may finish what a step left for later.
      const aFotogramma = await p.evaluate(() => window.passi(0, 0));
      const conPausa = await p.evaluate((ms) => window.passi(10, ms), PAUSA);
      const cdp = await contesto.newCDPSession(p);
      const eventi = [];
      cdp.on("Tracing.dataCollected", (d) => eventi.push(...d.value));
      const finita = new Promise((ok) => cdp.on("Tracing.tracingComplete", ok));
      await cdp.send("Tracing.start", {
        categories: "blink.user_timing,devtools.timeline",
        transferMode: "ReportEvents",
      });
      await p.evaluate((ms) => window.passi(20, ms), PAUSA);
      await cdp.send("Tracing.end");
      await finita;
      risultati[n].push({ aFotogramma, conPausa, ...perFase(eventi) });
      await contesto.close();
    }
  }
} finally {
  await browser.close();
  await Promise.all(server.map((s) => s.chiudi()));
  await Promise.all(cartelle.map((c) => rm(c, { recursive: true, force: true })));
}

const intervallo = (v) => {
  const o = [...v].sort((a, b) => a - b);
  return `${o[0].toFixed(1)}–${o[o.length - 1].toFixed(1)}`;
};
console.log(
  `login table, 10,000 logins, one 800 px step (mean of ${PASSI}), ms, range of ${giri} fresh pages; ` +
    `load ${intervallo(carichi)}`,
);
console.log(
  `to the painted frame, back to back / with a pause of ${PAUSA} ms; main-thread CPU in the step's ` +
    "frame and in the pause after it (sum of the phases), and each phase in the step's frame",
);
const fasi = [...new Set(Object.values(FASI))];
const chiavi = [
  "aFotogramma",
  "conPausa",
  "passo",
  "dopo",
  ...fasi.map((f) => "passo_" + f),
  ...fasi.map((f) => "dopo_" + f),
];
console.log(["tree", ...chiavi].join("\t"));
for (const [n, albero] of alberi.entries()) {
  console.log([albero, ...chiavi.map((k) => intervallo(risultati[n].map((r) => r[k])))].join("\t"));
}
