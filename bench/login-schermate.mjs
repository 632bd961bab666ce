// Login screens with 10,000 logins: time to draw the list and the table,
// to move each of them by one scroll step, and to sort the table again by
// another column, in Chromium.
//   node bench/login-schermate.mjs [rounds]
// The open Bunch is a stand-in answering 10,000 ready entries, so the
// figures are the screens' own (decrypting a Bunch of that size is measured
// by apertura-bunch.bench.ts).
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";
import { registra } from "./registra-riga.mjs";
import { costruisciPagina, LOGIN_FINTI } from "./pagina-login.mjs";

const giri = Number(process.argv[2] ?? 5);
const ui = resolve(import.meta.dirname, "../web/ui");
const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-"));

const pagina = `
import "../public/stile.css";
import { elencoLogin, tabellaLogin } from "./login";
${LOGIN_FINTI}
// One scroll step: the box moves by a screenful, the rows it now shows are
// drawn, and the frame is painted. The slowest of ten steps down the list.
const scorri = async (scatola, passo) => {
  let peggiore = 0;
  for (let i = 1; i <= 10; i++) {
    const t = performance.now();
    scatola.scrollTop = i * passo;
    await fotogramma();
    peggiore = Math.max(peggiore, performance.now() - t);
  }
  return peggiore;
};
const scorrevole = (radice) =>
  [radice, ...radice.querySelectorAll("*")].find(
    (el) => el.scrollHeight > el.clientHeight + 100 && getComputedStyle(el).overflowY !== "visible",
  ) ?? document.scrollingElement;
window.misura = async () => {
  const main = document.getElementById("app");
  // The reference in the same page: the slowest of ten frames with nothing to do.
  let vuoto = 0;
  for (let i = 0; i < 10; i++) {
    const t0 = performance.now();
    await fotogramma();
    vuoto = Math.max(vuoto, performance.now() - t0);
  }
  localStorage.removeItem("morvel.tabella.login");
  performance.mark("elenco");
  let t = performance.now();
  main.replaceChildren(elencoLogin(finto, c));
  main.offsetHeight;
  await fotogramma();
  const elenco = performance.now() - t;
  performance.mark("fine");
  const voci = main.querySelectorAll(".elenco a.voce").length;
  const box = scorrevole(main);
  performance.mark("scorriElenco");
  const scorriElenco = await scorri(box, 800);
  performance.mark("fine");
  await fotogramma();
  performance.mark("tabella");
  t = performance.now();
  main.replaceChildren(tabellaLogin(finto, c));
  main.offsetHeight;
  await fotogramma();
  const tabella = performance.now() - t;
  performance.mark("fine");
  const righe = main.querySelectorAll("tbody tr[data-indice]").length;
  await fotogramma();
  performance.mark("scorriTabella");
  const scorriTabella = await scorri(main.querySelector(".tabella__scatola"), 800);
  performance.mark("fine");
  main.querySelector(".tabella__scatola").scrollTop = 0;
  await fotogramma();
  t = performance.now();
  [...main.querySelectorAll(".tabella__ordina")].find((b) => b.textContent.startsWith("organizzazione")).click();
  main.offsetHeight;
  await fotogramma();
  const riordino = performance.now() - t;
  return { vuoto, elenco, voci, scorriElenco, tabella, righe, scorriTabella, riordino };
};`;

await costruisciPagina(cartella, pagina, ui);

const server = await avviaServer(cartella);
const browser = await avviaChromium();
const misure = [];
const tracce = [];
try {
  for (let i = 0; i < giri; i++) {
    const contesto = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const p = await contesto.newPage();
    await p.goto(server.url);
    await p.waitForFunction(() => typeof window.misura === "function");
    misure.push(await p.evaluate(() => window.misura()));
    await contesto.close();
  }
  // The page's main thread's own CPU time in each step, from a trace, on
  // pages of their own (tracing slows the page it watches): on a loaded
  // machine the time to the painted frame is mostly waiting for a core,
  // while this stays the work the screens do.
  for (let i = 0; i < giri; i++) {
    const contesto = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const p = await contesto.newPage();
    await p.goto(server.url);
    await p.waitForFunction(() => typeof window.misura === "function");
    const cdp = await contesto.newCDPSession(p);
    const eventi = [];
    cdp.on("Tracing.dataCollected", (d) => eventi.push(...d.value));
    const finita = new Promise((ok) => cdp.on("Tracing.tracingComplete", ok));
    await cdp.send("Tracing.start", {
      categories: "blink.user_timing,devtools.timeline,disabled-by-default-devtools.timeline",
      transferMode: "ReportEvents",
    });
    await p.evaluate(() => window.misura());
    await cdp.send("Tracing.end");
    await finita;
    tracce.push(cpuPerFase(eventi));
    await contesto.close();
  }
} finally {
  await browser.close();
  await server.chiudi();
  await rm(cartella, { recursive: true, force: true });
}
function cpuPerFase(eventi) {
  const principale = eventi.find((e) => e.name === "Layout");
  const compiti = eventi.filter(
    (e) =>
      e.name === "RunTask" &&
      e.ph === "X" &&
      e.tid === principale?.tid &&
      e.pid === principale?.pid,
  );
  const segni = eventi
    .filter((e) => e.cat.includes("blink.user_timing") && e.ph !== "X")
    .sort((a, b) => a.ts - b.ts);
  const cpu = {};
  for (const [i, s] of segni.entries()) {
    const fine = segni[i + 1];
    if (s.name === "fine" || fine === undefined) continue;
    const ms =
      compiti
        .filter((e) => e.ts + e.dur > s.ts && e.ts < fine.ts)
        .reduce((somma, e) => somma + (e.tdur ?? 0), 0) / 1000;
    cpu["cpu_" + s.name] = s.name.startsWith("scorri") ? ms / 10 : ms;
  }
  return cpu;
}
const medianaMs = (k, da = misure) => {
  const v = da.map((m) => m[k]).sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
};
const mediana = (k, da = misure) => medianaMs(k, da).toFixed(0);
console.log(`10,000 logins, ${giri} fresh pages (median):`);
console.log(`  reference: an empty frame (slowest of 10): ${mediana("vuoto")} ms`);
console.log(`  list (500 rows, ${misure[0].voci} in the document): ${mediana("elenco")} ms`);
console.log(`  table (${misure[0].righe} rows in the document): ${mediana("tabella")} ms`);
console.log(`  list, one scroll step (slowest of 10): ${mediana("scorriElenco")} ms`);
console.log(`  table, one scroll step (slowest of 10): ${mediana("scorriTabella")} ms`);
console.log(`  table sorted again by a column:  ${mediana("riordino")} ms`);
console.log(`the page's main-thread CPU time (median; a scroll step is the mean of 10):`);
console.log(
  `  list first draw ${mediana("cpu_elenco", tracce)} ms, table ${mediana("cpu_tabella", tracce)} ms`,
);
console.log(
  `  list scroll step ${mediana("cpu_scorriElenco", tracce)} ms, table ${mediana("cpu_scorriTabella", tracce)} ms`,
);

// The goals are absolute (a first draw within 100 ms, a scroll step within
// one 16 ms frame); each row's target is the ratio that stands for its goal
// against this run's empty frame.
const vuoto = medianaMs("vuoto");
for (const [cosa, chiave, goal] of [
  ["login table first draw, 10,000 logins (goal ≤ 100 ms)", "tabella", 100],
  ["login table scroll step, 10,000 logins (goal ≤ 16 ms)", "scorriTabella", 16],
  ["login list first draw, 10,000 logins (goal ≤ 100 ms)", "elenco", 100],
  ["login list scroll step, 10,000 logins (goal ≤ 16 ms)", "scorriElenco", 16],
]) {
  registra({
    cosa,
    nostro: medianaMs(chiave),
    riferimento: "an empty frame",
    riferimentoMs: vuoto,
    obiettivo: Number((goal / vuoto).toFixed(2)),
  });
}
