// Deleting a whole Bunch in Chromium, with the Bunch in the browser's private
// storage: the card's menu, the slow confirmation (a name typed in the wrong
// case keeps the action disabled, the countdown too), the last question, the
// outcome of the replica, and the panel afterwards: no card, the Bunch in the
// list of those deleted from here, and the file gone from the storage.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaServer } from "../comune/server-statico.mjs";
import { creaBunchNelBrowser } from "../comune/bunch-nel-browser.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

const fileNellArchivio = (pagina) =>
  pagina.evaluate(async () => {
    const radice = await navigator.storage.getDirectory();
    const nomi = [];
    for await (const [nome, h] of radice.entries()) if (h.kind === "file") nomi.push(nome);
    return nomi.sort();
  });

test("a Bunch deleted from its card through the confirmation", async () => {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 900 },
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

    await creaBunchNelBrowser(pagina, PASSWORD);
    assert.deepEqual(await fileNellArchivio(pagina), ["Personale.morvel"]);

    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
    const scheda = pagina.locator(".card--bunch");
    await scheda.getByRole("button", { name: "Altre azioni per Personale" }).click();
    await pagina.getByRole("menuitem", { name: "Cancella il Bunch…" }).click();

    let d = pagina.locator("dialog[open]");
    await d.getByRole("heading", { name: "Cancellare il Bunch «Personale»?" }).waitFor();
    // The replica in this browser's storage goes at once; the open Bunch
    // knows no replica elsewhere.
    assert.deepEqual(await d.locator(".elenco-righe li > span").allTextContents(), [
      "«Archivio del browser · Personale.morvel»: cancellata subito.",
    ]);
    const azione = d.locator("button.btn--errore");
    const campi = d.locator("input");
    await campi.nth(0).fill("personale");
    await campi.nth(1).fill(PASSWORD);
    await d.locator('input[type="checkbox"]').check();
    await pagina.waitForFunction(
      () =>
        document.querySelector("dialog[open] button.btn--errore")?.textContent ===
        "Cancella per sempre",
      null,
      { timeout: 10_000 },
    );
    assert.equal(await azione.isDisabled(), true, "the name in another case is refused");
    await campi.nth(0).fill("Personale");
    assert.equal(await azione.isDisabled(), false);
    await azione.click();

    d = pagina.locator("dialog[open]");
    await d.getByText("Ultima conferma").waitFor();
    await d.getByRole("button", { name: "Cancella per sempre" }).click();

    d = pagina.locator("dialog[open]");
    await d.getByRole("heading", { name: "«Personale» cancellato" }).waitFor({ timeout: 60_000 });
    assert.deepEqual(await d.locator(".elenco-righe li > span").allTextContents(), [
      "Archivio del browser · Personale.morvel — cancellata",
    ]);
    await d.getByRole("button", { name: "Chiudi" }).click();

    await pagina.getByText("Nessun Bunch su questo dispositivo").waitFor();
    assert.equal(await pagina.locator(".card--bunch").count(), 0);
    await pagina
      .locator(".cancellati-qui summary")
      .getByText("1 Bunch cancellato da qui")
      .waitFor();
    assert.deepEqual(await fileNellArchivio(pagina), []);
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
});
