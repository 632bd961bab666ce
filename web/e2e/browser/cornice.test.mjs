// The web app framed by another page (another origin, as a clickjacking page
// would frame it): the page's own policy cannot forbid it (a <meta> policy
// carries no frame-ancestors), so the boot refuses to run there and says so
// in a plain sentence, in the browser's language, having read and written
// nothing. Opened on its own, the same address boots as ever.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

let app;
let cornice;
let browser;

before(async () => {
  app = await avviaServer();
  // Another origin (another port) whose page frames the app whole.
  const server = createServer((_, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(
      `<!doctype html><title>altro sito</title>` +
        `<iframe src="${app.url}" width="800" height="600"></iframe>`,
    );
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  cornice = {
    url: `http://127.0.0.1:${server.address().port}/`,
    chiudi: () => new Promise((ok) => server.close(ok)),
  };
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await cornice?.chiudi();
  await app?.chiudi();
});

describe("the web app inside another page's frame", () => {
  for (const [locale, attesa] of [
    [
      "it-IT",
      "morvel non funziona dentro la pagina di un altro sito: aprilo da solo, nella sua finestra.",
    ],
    [
      "en-GB",
      "morvel does not run inside another site's page: open it on its own, in its own window.",
    ],
  ]) {
    test(`refuses to run and says so (${locale})`, async () => {
      const contesto = await browser.newContext({ locale });
      const pagina = await contesto.newPage();
      await pagina.goto(cornice.url);
      const frame = pagina.frameLocator("iframe");
      await frame.locator("#app").getByText(attesa).waitFor();
      const dentro = pagina.frames().find((f) => f !== pagina.mainFrame());
      // Nothing booted: no shell, no registry, no worker, no settings written.
      assert.deepEqual(
        await dentro.evaluate(async () => ({
          shell: document.querySelector("main#contenuto") !== null,
          testo: document.getElementById("app").textContent,
          database: (await indexedDB.databases()).map((d) => d.name),
          worker: (await navigator.serviceWorker.getRegistrations()).length,
          archivio: localStorage.length,
        })),
        { shell: false, testo: attesa, database: [], worker: 0, archivio: 0 },
      );
      await contesto.close();
    });
  }

  test("opened on its own, the same address boots", async () => {
    const contesto = await browser.newContext({ locale: "it-IT" });
    const pagina = await contesto.newPage();
    await pagina.goto(app.url);
    await pagina.waitForSelector("main#contenuto");
    await contesto.close();
  });
});
