// After one visit over https the web app starts and opens a Bunch with the
// network gone. dist/ is served over https on 127.0.0.1 with a certificate
// made for the test, and Chromium trusts its key by hash; the boot registers
// the service worker by itself, and an offline page boots from its cache,
// key-derivation worker and WebAssembly included.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaChromium } from "../comune/chromium.mjs";
import { creaCertificato } from "../comune/certificato.mjs";
import { avviaServer } from "../comune/server-statico.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";

let server;
let browser;
before(async () => {
  const tls = await creaCertificato();
  server = await avviaServer(undefined, { tls: { key: tls.key, cert: tls.cert } });
  browser = await avviaChromium({
    argomenti: [`--ignore-certificate-errors-spki-list=${tls.spki}`],
  });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function apriConPassword(pagina) {
  await pagina.locator(".card--bunch").getByRole("button", { name: "Apri" }).click();
  const d = pagina.locator("dialog[open]");
  await d.locator('input[type="password"]').fill(PASSWORD);
  await d.locator("form").evaluate((f) => f.requestSubmit());
}

test("over https the boot installs the service worker, and offline a new page opens the Bunch", async () => {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  await contesto.addInitScript(() => {
    if (localStorage.getItem("morvel.impostazioni") === null)
      localStorage.setItem("morvel.impostazioni", JSON.stringify({ lingua: "it", tema: "chiaro" }));
  });
  try {
    const pagina = await contesto.newPage();
    const errori = [];
    pagina.on("pageerror", (e) => errori.push(e.message));
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
    assert.equal(await pagina.evaluate(() => location.protocol), "https:");
    await pagina.waitForFunction(() => navigator.serviceWorker?.controller != null, null, {
      timeout: 30_000,
    });

    await pagina.getByRole("button", { name: "Crea un Bunch" }).first().click();
    const d = pagina.locator("dialog[open]");
    await d.locator('[name="nome"]').fill("Personale");
    await d.locator('[name="password"]').fill(PASSWORD);
    await d.locator('[name="ripeti"]').fill(PASSWORD);
    await d.locator('[name="capito"]').check();
    await d.locator("form").evaluate((f) => f.requestSubmit());
    await pagina.locator('dialog[open] .scelta[data-tipo="browser"]').click();
    await pagina.waitForFunction(
      () => location.hash === "#/login" && document.querySelector(".ed") !== null,
      null,
      { timeout: 60_000 },
    );
    await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
    const f = pagina.locator("form.modulo--login");
    await f.locator('[name="descrizione"]').fill("Posta elettronica");
    const valori = f.locator(".elemento__valore-input");
    await valori.nth(0).fill("anna@example.org");
    await valori.nth(1).fill("prima-password-1");
    await f.evaluate((x) => x.requestSubmit());
    await pagina.waitForFunction(
      () => location.hash.startsWith("#/login/") && !location.hash.endsWith("/nuovo"),
    );
    // One visit is enough: the files loaded before the worker took control
    // reach the cache too, with no second load.
    await pagina.waitForFunction(async () => {
      const cache = await caches.open("morvel-v1");
      const percorsi = (await cache.keys()).map((r) => new URL(r.url).pathname);
      return ["/", "/assets/index-"].every((p) =>
        percorsi.some((x) => (p === "/" ? x === "/" : x.startsWith(p))),
      );
    });
    await pagina.close();

    // No network, and no server behind it either.
    await contesto.setOffline(true);
    await server.chiudi();
    const offline = await contesto.newPage();
    offline.on("pageerror", (e) => errori.push(e.message));
    await offline.goto(server.url);
    await offline.locator(".card--bunch").getByRole("button", { name: "Apri" }).waitFor();
    await apriConPassword(offline);
    await offline.waitForFunction(
      () => document.querySelectorAll(".elenco a.voce").length === 1,
      null,
      { timeout: 60_000 },
    );
    assert.equal(
      await offline.locator(".elenco a.voce .voce__titolo").textContent(),
      "Posta elettronica",
    );
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
});
