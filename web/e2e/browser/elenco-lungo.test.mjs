// A long login list scrolled end to end, over the shell's test bench
// (web/e2e/banco): the page keeps only the rows near the window, in the
// document and in memory, while every row drawn still shows the login of its
// place and the arrow keys still walk the whole list.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

let server;
let browser;

before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

const PREFISSO = "Elencolungo";
const codici = [...PREFISSO].map((c) => c.charCodeAt(0));
const titoloDi = (i) => `${PREFISSO}-${String(i).padStart(5, "0")}`;

/** How many list rows the page holds, in the document or not, after a full collection. */
async function righeNelHeap(cdp) {
  const parti = [];
  const raccogli = (e) => parti.push(e.chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", raccogli);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", raccogli);
  const { snapshot, nodes, strings } = JSON.parse(parti.join(""));
  const campi = snapshot.meta.node_fields;
  const nome = campi.indexOf("name");
  let n = 0;
  for (let i = 0; i < nodes.length; i += campi.length) {
    if (/^(Detached )?<a class="voce"/.test(strings[nodes[i + nome]])) n++;
  }
  return n;
}

/** The rows in the document: their place and their title. */
const righe = (pagina) =>
  pagina.evaluate(() =>
    [...document.querySelectorAll(".elenco a.voce")].map((a) => [
      Number(a.dataset.indice),
      a.querySelector(".voce__titolo").textContent,
    ]),
  );

test("a long list scrolled end to end keeps only the rows near the window", async () => {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url);
  await pagina.waitForSelector(".shell main#contenuto > *");
  const cdp = await contesto.newCDPSession(pagina);
  await cdp.send("HeapProfiler.enable");

  await pagina.evaluate((c) => window.banco.apriConLogin(2000, c), codici);
  await pagina.evaluate(() => (location.hash = "#/login"));
  await pagina.waitForFunction(() => document.querySelectorAll(".elenco a.voce").length > 0);

  // A screenful a frame, to the end and back to the top: every row the list
  // draws is built at some point on the way.
  const visti = await pagina.evaluate(async () => {
    const riquadro = document.querySelector(".ed__elenco");
    const s =
      [riquadro, ...riquadro.querySelectorAll("*")].find(
        (el) =>
          el.scrollHeight > el.clientHeight + 100 && getComputedStyle(el).overflowY !== "visible",
      ) ?? document.scrollingElement;
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const indici = new Set();
    let massimo = 0;
    const guarda = () => {
      const r = document.querySelectorAll(".elenco a.voce");
      massimo = Math.max(massimo, r.length);
      for (const a of r) indici.add(Number(a.dataset.indice));
    };
    for (;;) {
      await frame();
      guarda();
      if (s.scrollTop + s.clientHeight >= s.scrollHeight - 1) break;
      s.scrollTop += s.clientHeight || 800;
    }
    s.scrollTop = 0;
    await frame();
    await frame();
    guarda();
    return { indici: indici.size, massimo };
  });
  assert.equal(visti.indici, 500, "the list draws its first 500 matches");
  assert.ok(visti.massimo <= 80, `at most a window of rows in the document (${visti.massimo})`);

  for (const [i, titolo] of await righe(pagina)) assert.equal(titolo, titoloDi(i));
  const inMemoria = await righeNelHeap(cdp);
  assert.ok(inMemoria <= 100, `rows kept in memory after scrolling: ${inMemoria}`);

  // The arrows walk past the rows built at the top: each one is drawn as it
  // is reached, and shows the login of its place.
  await pagina.focus("#ricerca");
  for (let k = 0; k < 70; k++) await pagina.keyboard.press("ArrowDown");
  const fuoco = await pagina.evaluate(() => {
    const a = document.activeElement;
    return [Number(a.dataset.indice), a.querySelector(".voce__titolo")?.textContent];
  });
  assert.deepEqual(fuoco, [69, titoloDi(69)]);
  for (const [i, titolo] of await righe(pagina)) assert.equal(titolo, titoloDi(i));
  assert.deepEqual(errori, []);
  await contesto.close();
});
