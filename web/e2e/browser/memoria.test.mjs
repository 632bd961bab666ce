// What a lock leaves behind in the page: the login screens over the shell's
// test bench (web/e2e/banco), with a list long enough to be windowed. After
// the lock no listener the screen added is left on the document or the
// window, and no login title is left anywhere in the JavaScript heap.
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

// Titles are built in the page from these codes, so the text lives only there.
const MARCATORE = "Titolomarcato7391";
const codici = [...MARCATORE].map((c) => c.charCodeAt(0));

/** The event types listening on `document` and on `window`, sorted. */
async function ascoltatori(cdp) {
  const tipi = {};
  for (const bersaglio of ["document", "window"]) {
    const { result } = await cdp.send("Runtime.evaluate", { expression: bersaglio });
    const { listeners } = await cdp.send("DOMDebugger.getEventListeners", {
      objectId: result.objectId,
    });
    await cdp.send("Runtime.releaseObject", { objectId: result.objectId });
    tipi[bersaglio] = listeners.map((l) => l.type).sort();
  }
  return tipi;
}

/** Whether any string in the heap, after a full collection, contains `testo`. */
async function nelHeap(cdp, testo) {
  const parti = [];
  const raccogli = (e) => parti.push(e.chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", raccogli);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", raccogli);
  return parti.join("").includes(testo);
}

test("locking releases the login list's listeners and every decrypted title", async () => {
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
  const primaDiAprire = await ascoltatori(cdp);

  await pagina.evaluate((c) => window.banco.apriConLogin(1000, c), codici);
  await pagina.evaluate(() => (location.hash = "#/login"));
  await pagina.waitForFunction(() => document.querySelectorAll(".elenco a.voce").length > 0);
  // Scrolling the list draws other rows: the windowing is in use.
  await pagina.evaluate(() => {
    const riquadro = document.querySelector(".ed__elenco");
    const scorrevole = [riquadro, ...riquadro.querySelectorAll("*")].find(
      (el) =>
        el.scrollHeight > el.clientHeight + 100 && getComputedStyle(el).overflowY !== "visible",
    );
    (scorrevole ?? document.scrollingElement).scrollTop = 6000;
  });
  await pagina.waitForFunction(() =>
    [...document.querySelectorAll(".elenco a.voce")].some((a) => Number(a.dataset.indice) > 100),
  );
  const aperta = await ascoltatori(cdp);
  assert.ok(aperta.document.includes("scroll"), "the windowed list listens for scrolling");
  assert.equal(await nelHeap(cdp, MARCATORE), true, "the titles are in the heap while open");

  await pagina.evaluate(() => window.banco.ui.blocca());
  await pagina.waitForFunction(() => location.hash === "#/cassaforti");
  await pagina.waitForFunction(() => document.querySelector(".elenco") === null);
  assert.deepEqual(await ascoltatori(cdp), primaDiAprire);
  assert.equal(await nelHeap(cdp, MARCATORE), false, "a login title outlived the lock");
  assert.deepEqual(errori, []);
  await contesto.close();
});
