// The web app's main road in Chromium with the Bunch in the browser's private
// storage: the built dist/ served on 127.0.0.1, an empty start, "Crea un
// Bunch" in "Archivio di questo browser", two logins, a lock, a wrong and
// then the right password, and a reload that finds the card and opens it.
// The place choice is photographed in both themes at phone and desktop
// widths.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaServer } from "../comune/server-statico.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "Tramonto-viola-sul-lago-42!";

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaChromium();
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function nuovoContesto({ larghezza = 1280, tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 800 },
  });
  await contesto.addInitScript(
    (impostazioni) => {
      if (localStorage.getItem("morvel.impostazioni") === null)
        localStorage.setItem("morvel.impostazioni", impostazioni);
    },
    JSON.stringify({ lingua: "it", tema }),
  );
  return contesto;
}

/** Fills the new-Bunch form and waits for the place choice. */
async function sceltaDelLuogo(pagina) {
  await pagina.getByRole("button", { name: "Crea un Bunch" }).first().click();
  const d = pagina.locator("dialog[open]");
  await d.locator('[name="nome"]').fill("Personale");
  await d.locator('[name="password"]').fill(PASSWORD);
  await d.locator('[name="ripeti"]').fill(PASSWORD);
  await d.locator('[name="capito"]').check();
  await d.locator("form").evaluate((f) => f.requestSubmit());
  await pagina.waitForSelector('dialog[open] .scelta[data-tipo="browser"]');
}

async function nuovoLogin(pagina, descrizione, utente, password) {
  await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
  const f = pagina.locator("form.modulo--login");
  await f.locator('[name="descrizione"]').fill(descrizione);
  const valori = f.locator(".elemento__valore-input");
  await valori.nth(0).fill(utente);
  await valori.nth(1).fill(password);
  await f.evaluate((x) => x.requestSubmit());
  await pagina.waitForFunction(
    () => location.hash.startsWith("#/login/") && !location.hash.endsWith("/nuovo"),
  );
}

const voci = (pagina) =>
  pagina
    .locator(".elenco a.voce .voce__titolo")
    .evaluateAll((v) => v.map((x) => x.textContent).sort());

async function apriConPassword(pagina, password) {
  await pagina.locator(".card--bunch").getByRole("button", { name: "Apri" }).click();
  const d = pagina.locator("dialog[open]");
  await d.locator('input[type="password"]').fill(password);
  await d.locator("form").evaluate((f) => f.requestSubmit());
}

test("a Bunch in the browser's storage: create, two logins, lock, reopen, reload", async () => {
  const contesto = await nuovoContesto();
  try {
    const pagina = await contesto.newPage();
    const errori = [];
    pagina.on("pageerror", (e) => errori.push(e.message));
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
    await sceltaDelLuogo(pagina);
    // Chromium offers a picked file and its own storage, never open-and-save.
    assert.deepEqual(
      await pagina.locator("dialog[open] .scelta").evaluateAll((b) => b.map((x) => x.dataset.tipo)),
      ["cartella", "browser"],
    );
    await pagina.locator('dialog[open] .scelta[data-tipo="browser"]').click();
    await pagina.waitForFunction(
      () => location.hash === "#/login" && document.querySelector(".ed") !== null,
      null,
      { timeout: 60_000 },
    );

    await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
    await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
    await pagina.evaluate(() => (location.hash = "#/login"));
    await pagina.waitForFunction(() => document.querySelectorAll(".elenco a.voce").length === 2);
    assert.deepEqual(await voci(pagina), ["Banca", "Posta elettronica"]);

    await pagina.locator("body").focus();
    await pagina.keyboard.press("Control+l");
    await pagina.waitForFunction(() => location.hash === "#/cassaforti");
    await pagina.locator(".card--bunch").getByRole("button", { name: "Apri" }).waitFor();
    // The replica in the browser's storage says whether the browser keeps it.
    const chip = pagina.locator(".riga-replica .chip").filter({ hasText: /ersistente$/ });
    await chip.waitFor();
    assert.match(await chip.getAttribute("title"), /Il browser (non la cancella|potrebbe)/);

    await apriConPassword(pagina, "password-sbagliata-123");
    await pagina
      .locator("dialog[open] [role=status]")
      .getByText("Password sbagliata.")
      .waitFor({ timeout: 60_000 });
    assert.equal(await pagina.locator("dialog[open]").count(), 1);
    const d = pagina.locator("dialog[open]");
    await d.locator('input[type="password"]').fill(PASSWORD);
    await d.locator("form").evaluate((f) => f.requestSubmit());
    await pagina.waitForFunction(
      () => document.querySelectorAll(".elenco a.voce").length === 2,
      null,
      {
        timeout: 60_000,
      },
    );

    // The private storage holds the one file, a Bunch container.
    const archivio = await pagina.evaluate(async () => {
      const radice = await navigator.storage.getDirectory();
      const nomi = [];
      for await (const [nome, h] of radice.entries()) if (h.kind === "file") nomi.push(nome);
      const f = await (await radice.getFileHandle("Personale.morvel")).getFile();
      return { nomi, testa: new TextDecoder().decode(await f.slice(0, 10).arrayBuffer()) };
    });
    assert.deepEqual(archivio, { nomi: ["Personale.morvel"], testa: "MORVEL-F1\n" });

    await pagina.reload();
    await pagina.locator(".card--bunch").getByRole("button", { name: "Apri" }).waitFor();
    await apriConPassword(pagina, PASSWORD);
    await pagina.waitForFunction(
      () => document.querySelectorAll(".elenco a.voce").length === 2,
      null,
      {
        timeout: 60_000,
      },
    );
    assert.deepEqual(await voci(pagina), ["Banca", "Posta elettronica"]);
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
});

test("open-and-save: the bar downloads the updated file and asks before leaving", async () => {
  const contesto = await nuovoContesto();
  await contesto.addInitScript(() => {
    delete window.showOpenFilePicker;
    delete window.showSaveFilePicker;
    delete window.showDirectoryPicker;
  });
  try {
    const pagina = await contesto.newPage();
    const errori = [];
    pagina.on("pageerror", (e) => errori.push(e.message));
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
    await sceltaDelLuogo(pagina);
    assert.deepEqual(
      await pagina.locator("dialog[open] .scelta").evaluateAll((b) => b.map((x) => x.dataset.tipo)),
      ["browser", "aprisalva"],
    );
    await pagina.locator('dialog[open] .scelta[data-tipo="aprisalva"]').click();
    await pagina.waitForFunction(
      () => location.hash === "#/login" && document.querySelector(".ed") !== null,
      null,
      { timeout: 60_000 },
    );
    await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
    const barra = pagina.locator(".barra-file");
    await barra
      .getByText("«Personale.morvel» ha modifiche non ancora salvate sul computer.")
      .waitFor();
    await pagina.screenshot({ path: resolve(SCHERMATE, "barra-file-da-salvare.png") });

    const [scaricato] = await Promise.all([
      pagina.waitForEvent("download"),
      barra.getByRole("button", { name: "Scarica il file aggiornato" }).click(),
    ]);
    assert.equal(scaricato.suggestedFilename(), "Personale.morvel");
    const percorso = await scaricato.path();
    const { readFile } = await import("node:fs/promises");
    const dati = await readFile(percorso);
    assert.equal(dati.subarray(0, 10).toString("latin1"), "MORVEL-F1\n");
    await barra.getByText("«Personale.morvel» scaricato").waitFor();
    await pagina.screenshot({ path: resolve(SCHERMATE, "barra-file-scaricato.png") });
    await barra.getByRole("button", { name: "Fatto" }).click();
    await pagina.waitForFunction(() => document.querySelector(".barra-file").hidden);

    // A new change holds the page: leaving asks first.
    await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
    await barra.getByText("ha modifiche non ancora salvate").waitFor();
    let domande = 0;
    pagina.on("dialog", (d) => {
      domande += d.type() === "beforeunload" ? 1 : 0;
      void d.dismiss();
    });
    await pagina.close({ runBeforeUnload: true });
    await new Promise((ok) => setTimeout(ok, 500));
    assert.equal(domande, 1);
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
});

test("screenshots of the place choice in a browser, both themes, phone and desktop", async () => {
  for (const tema of ["chiaro", "scuro"]) {
    for (const larghezza of [360, 1280]) {
      const contesto = await nuovoContesto({ larghezza, tema });
      try {
        const pagina = await contesto.newPage();
        await pagina.goto(server.url);
        await pagina.waitForSelector("#app main#contenuto");
        await sceltaDelLuogo(pagina);
        await pagina.waitForFunction(() =>
          document.getAnimations().every((a) => a.playState !== "running"),
        );
        await pagina.screenshot({
          path: resolve(SCHERMATE, `scelta-luogo-browser-${tema}-${larghezza}.png`),
        });
      } finally {
        await contesto.close();
      }
    }
  }
});
