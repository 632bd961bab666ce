// The login table driven from the search box, as the list is and as the
// keyboard help promises: Arrow Down reaches the first row of the table in
// the order it shows, Arrow Up comes back, Enter opens that row; and each
// row, focused as a whole, is named for assistive technology as the list's
// row of the same login is. Over the shell's test bench (web/e2e/banco).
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

const N = 12;
const codici = [..."Conto"].map((c) => c.charCodeAt(0));

/** The names the browser's accessibility tree gives to the nodes of `ruolo`, in order. */
async function nomiAccessibili(contesto, pagina, ruolo) {
  const cdp = await contesto.newCDPSession(pagina);
  try {
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    return nodes
      .filter((n) => n.role?.value === ruolo && !n.ignored)
      .map((n) => n.name?.value ?? "");
  } finally {
    await cdp.detach();
  }
}

/** A page of the bench at desktop width, in Italian, with N logins open; no page error allowed. */
async function conLogin(fn) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  try {
    await pagina.goto(server.url);
    await pagina.waitForSelector(".shell main#contenuto > *");
    await pagina.evaluate(([n, c]) => window.banco.apriConLogin(n, c), [N, codici]);
    await fn(contesto, pagina);
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
}

test("the table answers Arrow Down, Arrow Up and Enter from the search box, and names its rows", () =>
  conLogin(async (contesto, pagina) => {
    // Sorted by code, descending: the table's first row is not the list's.
    await pagina.evaluate(() =>
      localStorage.setItem(
        "morvel.tabella.login",
        JSON.stringify({
          colonne: ["descrizione", "codice"],
          ordine: [{ k: "codice", giu: true }],
        }),
      ),
    );
    await pagina.evaluate(() => (location.hash = "#/login"));

    // The list's names first: the table's rows must read the same.
    await pagina.waitForSelector(".elenco a.voce");
    const nomiElenco = await nomiAccessibili(contesto, pagina, "link").then((nomi) =>
      nomi.filter((n) => n.startsWith("Conto-")),
    );
    assert.equal(nomiElenco.length, N, JSON.stringify(nomiElenco));

    await pagina.getByRole("button", { name: "Tabella" }).click();
    await pagina.waitForSelector(".tabella__dati tbody tr[data-indice]");
    const nomiTabella = (await nomiAccessibili(contesto, pagina, "row")).filter((n) => n !== "");
    // The header row is named by its titles; the body rows by their login.
    const righe = nomiTabella.filter((n) => n.startsWith("Conto-"));
    assert.equal(righe.length, N, `rows named: ${JSON.stringify(nomiTabella)}`);
    assert.deepEqual([...righe].sort(), [...nomiElenco].sort());
    assert.match(righe[0], /^Conto-00011 12\b/, "the first row shown is the highest code");

    const ricerca = pagina.locator("#ricerca");
    await ricerca.fill("Conto");
    await pagina.waitForFunction(
      () => document.querySelector(".conteggio")?.textContent === `12 di 12`,
    );
    const fuoco = () =>
      pagina.evaluate(() => {
        const a = document.activeElement;
        return a?.id === "ricerca" ? "ricerca" : (a?.closest("tr")?.dataset.indice ?? a?.tagName);
      });

    await ricerca.press("ArrowDown");
    assert.equal(await fuoco(), "0", "Arrow Down from the search box reaches the first row");
    await pagina.keyboard.press("ArrowDown");
    assert.equal(await fuoco(), "1");
    await pagina.keyboard.press("ArrowUp");
    await pagina.keyboard.press("ArrowUp");
    assert.equal(await fuoco(), "ricerca", "Arrow Up on the first row comes back");

    await ricerca.press("Enter");
    await pagina.waitForFunction(() => location.hash !== "#/login");
    assert.equal(
      await pagina.evaluate(() => location.hash),
      `#/login/r${N - 1}`,
      "Enter opens the first row of the table, in its order",
    );
  }));

test("a row focused while the values are still searched keeps the focus when the table is drawn again", () =>
  conLogin(async (_contesto, pagina) => {
    // Every body takes a while to read, as in a large Bunch: the search in
    // the values lasts several frames, and the table is drawn again at its end.
    await pagina.evaluate(() => {
      const aperta = window.banco.gestore.aperta;
      const corpo = aperta.corpo;
      aperta.corpo = (rec) => {
        const fine = performance.now() + 40;
        while (performance.now() < fine);
        return corpo(rec);
      };
    });
    await pagina.evaluate(() => (location.hash = "#/login"));
    await pagina.waitForSelector(".elenco a.voce");
    await pagina.getByRole("button", { name: "Tabella" }).click();
    await pagina.waitForSelector(".tabella__dati tbody tr[data-indice]");

    const fuoco = () =>
      pagina.evaluate(() => {
        const a = document.activeElement;
        const tr = a?.closest("tr");
        return a?.id === "ricerca" ? "ricerca" : tr ? tr.getAttribute("aria-label") : a?.tagName;
      });
    const ricerca = pagina.locator("#ricerca");
    await ricerca.fill("Conto");
    await pagina.waitForFunction(() =>
      document.querySelector(".conteggio")?.textContent?.includes("cerco anche nei valori"),
    );
    await ricerca.press("ArrowDown");
    const riga = await fuoco();
    assert.match(String(riga), /^Conto-/, "Arrow Down reaches a row while the values are searched");
    await pagina.waitForFunction(
      () => document.querySelector(".conteggio")?.textContent === `12 di 12`,
    );
    await pagina.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    assert.equal(await fuoco(), riga, "the same login's row keeps the focus after the redraw");
  }));
