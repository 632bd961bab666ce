// A long login table scrolled end to end and back, in two orders, over the
// shell's test bench (web/e2e/banco): the table keeps only a window of rows
// in the document and sorts most of the matches after its first frame, yet
// every row drawn shows the login of its place, in order; a click and the
// keyboard still reach the right login.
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

const N = 2000;
const PREFISSO = "Tabellalunga";
const codici = [...PREFISSO].map((c) => c.charCodeAt(0));
const titoloDi = (i) => `${PREFISSO}-${String(i).padStart(5, "0")}`;

/** The rows in the document, top to bottom: place, description, code. */
const righe = (pagina) =>
  pagina.evaluate(() =>
    [...document.querySelectorAll(".tabella__dati tbody tr[data-indice]")].map((tr) => [
      Number(tr.dataset.indice),
      tr.cells[0].textContent,
      tr.cells[1].textContent,
    ]),
  );

/**
 * Scrolls the table's box a screenful a frame to the end, then back to the
 * top, then jumps to the end and to the top again; answers every row seen
 * on the way (place, description, code) and the most rows held at once.
 */
const scorriTutta = (pagina) =>
  pagina.evaluate(async () => {
    const s = document.querySelector(".tabella__scatola");
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const viste = [];
    let massimo = 0;
    let fuoriOrdine = 0;
    // Rows the box shows that are not in the document: a step within the
    // margin leaves the margin for later, never a row in view.
    let mancanti = 0;
    const inVista = () => {
      const alto = s.scrollTop - document.querySelector(".tabella__dati thead").offsetHeight;
      const totale = Number(document.querySelector(".tabella__dati").ariaRowCount) - 1;
      const a = Math.min(totale, Math.ceil((alto + s.clientHeight) / 44));
      const fatte = new Set(
        [...document.querySelectorAll(".tabella__dati tbody tr[data-indice]")].map((tr) =>
          Number(tr.dataset.indice),
        ),
      );
      let n = 0;
      for (let i = Math.max(0, Math.floor(alto / 44)); i < a; i++) if (!fatte.has(i)) n++;
      return { n, a, ultima: Math.max(...fatte) };
    };
    const guarda = () => {
      mancanti += inVista().n;
      const r = [...document.querySelectorAll(".tabella__dati tbody tr[data-indice]")];
      massimo = Math.max(massimo, r.length);
      r.forEach((tr, n) => {
        const i = Number(tr.dataset.indice);
        if (n > 0 && i !== Number(r[n - 1].dataset.indice) + 1) fuoriOrdine++;
        viste.push([i, tr.cells[0].textContent, tr.cells[1].textContent]);
      });
    };
    // More than a screenful, less than one with the margin drawn below it.
    const passo = (s.clientHeight || 600) + 400;
    for (;;) {
      await frame();
      guarda();
      if (s.scrollTop + s.clientHeight >= s.scrollHeight - 1) break;
      s.scrollTop += passo;
    }
    while (s.scrollTop > 0) {
      s.scrollTop -= passo;
      await frame();
      guarda();
    }
    for (const y of [s.scrollHeight, 0]) {
      s.scrollTop = y;
      await frame();
      await frame();
      guarda();
    }
    // A short step, and the margin below the view is back once the page
    // has had a frame to itself.
    s.scrollTop = 15 * 44;
    await frame();
    guarda();
    await frame();
    await frame();
    const { a, ultima } = inVista();
    return { viste, massimo, fuoriOrdine, mancanti, margine: ultima + 1 - a };
  });

test("a long table scrolled end to end shows every row in its place, sorted either way", async () => {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() =>
    localStorage.setItem(
      "morvel.tabella.login",
      JSON.stringify({ colonne: ["descrizione", "codice"], ordine: [{ k: "descrizione" }] }),
    ),
  );
  await pagina.evaluate(([n, c]) => window.banco.apriConLogin(n, c), [N, codici]);
  await pagina.evaluate(() => (location.hash = "#/login"));
  await pagina.getByRole("button", { name: "Tabella" }).click();
  await pagina.waitForSelector(".tabella__dati tbody tr[data-indice]");

  // Row i of the table and the login it must show, in each order.
  const ordini = [
    ["description ascending (the list's own order)", (i) => i, null],
    ["code descending (numbers, not text)", (i) => N - 1 - i, "codice"],
  ];
  for (const [nome, login, clic] of ordini) {
    if (clic) {
      const intestazione = pagina.locator(".tabella__ordina", { hasText: clic });
      await intestazione.click();
      await intestazione.click();
      await pagina.waitForFunction(
        () => document.querySelector(".tabella__dati th[aria-sort]")?.ariaSort === "descending",
      );
    }
    const { viste, massimo, fuoriOrdine, mancanti, margine } = await scorriTutta(pagina);
    assert.equal(fuoriOrdine, 0, `${nome}: the rows in the document follow one another`);
    assert.equal(mancanti, 0, `${nome}: every row in view is in the document`);
    assert.ok(margine >= 10, `${nome}: rows drawn below the view after a short step (${margine})`);
    assert.ok(massimo <= 80, `${nome}: at most a window of rows in the document (${massimo})`);
    const indici = new Set();
    for (const [i, descrizione, codice] of viste) {
      indici.add(i);
      const k = login(i);
      assert.deepEqual([i, descrizione, codice], [i, titoloDi(k), String(k + 1)], nome);
    }
    assert.equal(indici.size, N, `${nome}: every row drawn on the way`);
  }

  // The keyboard walks past the rows built at first and opens the row it
  // reached; a click opens the row clicked (still in code order, descending).
  await pagina.locator(".tabella__dati tbody tr[data-indice='0']").focus();
  for (let k = 0; k < 70; k++) await pagina.keyboard.press("ArrowDown");
  const fuoco = await pagina.evaluate(() => {
    const tr = document.activeElement;
    return [Number(tr.dataset.indice), tr.cells[0].textContent];
  });
  assert.deepEqual(fuoco, [70, titoloDi(N - 1 - 70)]);
  for (const [i, descrizione] of await righe(pagina))
    assert.equal(descrizione, titoloDi(N - 1 - i));
  await pagina.keyboard.press("Enter");
  await pagina.waitForFunction(() => location.hash.startsWith("#/login/"));
  assert.equal(await pagina.evaluate(() => location.hash), `#/login/r${N - 1 - 70}`);

  await pagina.evaluate(() => (location.hash = "#/login"));
  await pagina.waitForSelector(".tabella__dati tbody tr[data-indice='3']");
  await pagina.locator(".tabella__dati tbody tr[data-indice='3'] td").first().click();
  await pagina.waitForFunction(() => location.hash !== "#/login");
  assert.equal(await pagina.evaluate(() => location.hash), `#/login/r${N - 1 - 3}`);
  assert.deepEqual(errori, []);
  await contesto.close();
});
