// Google Drive in a plain browser: the interface's test build (dist-prova/)
// served on 127.0.0.1, Google Identity Services' token client replaced by an
// init script that asks the fake Google for a token, and every Drive request
// answered by the same fake. A Bunch is created on Drive through the place
// choice and read back after a reload; the place choice is photographed in
// both themes, both languages, at phone and desktop widths.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaGoogleFinto } from "../../prove/google-finto.mjs";
import { corniciDi } from "../comune/motore.mjs";
import { avviaServer } from "../comune/server-statico.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const DIST_PROVA = resolve(import.meta.dirname, "../../../dist-prova");
const CLIENTE_WEB = "456-web.apps.googleusercontent.com";
const EMAIL = "anna@example.com";
const PASSWORD = "Tramonto-viola-sul-lago-42!";

let server;
let browser;
let google;
before(async () => {
  server = await avviaServer(DIST_PROVA);
  browser = await avviaChromium();
  google = await avviaGoogleFinto({ clienti: [{ id: CLIENTE_WEB }], email: EMAIL });
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
  await google?.ferma();
});

/** A page of the test build told of the fake Google, with a token client that asks it. */
async function nuovoContesto({ larghezza = 1280, lingua = "it", tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({ viewport: { width: larghezza, height: 800 } });
  await contesto.addInitScript(
    ({ origine, cliente, impostazioni }) => {
      window.__MORVEL_SERVIZI__ = { googleProva: origine, clientWebProva: cliente };
      window.__richiesteToken = [];
      window.google = {
        accounts: {
          oauth2: {
            initTokenClient(opzioni) {
              return {
                requestAccessToken() {
                  window.__richiesteToken.push({
                    client_id: opzioni.client_id,
                    scope: opzioni.scope,
                  });
                  fetch(origine + "/_finto/accesso", { method: "POST" })
                    .then((r) => r.json())
                    .then(opzioni.callback, (e) => opzioni.error_callback?.({ type: String(e) }));
                },
              };
            },
          },
        },
      };
      if (localStorage.getItem("morvel.impostazioni") === null) {
        localStorage.setItem("morvel.impostazioni", impostazioni);
      }
    },
    {
      origine: google.origine,
      cliente: CLIENTE_WEB,
      impostazioni: JSON.stringify({ lingua, tema }),
    },
  );
  return contesto;
}

async function sceltaDelLuogo(pagina) {
  await pagina
    .getByRole("button", { name: /Crea un Bunch|Create a Bunch/ })
    .first()
    .click();
  const d = pagina.locator("dialog[open]");
  await d.locator('[name="nome"]').fill("Casa");
  await d.locator('[name="password"]').fill(PASSWORD);
  await d.locator('[name="ripeti"]').fill(PASSWORD);
  await d.locator('[name="capito"]').check();
  await d.locator("form").evaluate((f) => f.requestSubmit());
  await pagina.waitForSelector('dialog[open] .scelta[data-tipo="drive"]');
}

test("a Bunch created on Drive from the browser is read back after a reload", async () => {
  const contesto = await nuovoContesto();
  try {
    const pagina = await contesto.newPage();
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
    await sceltaDelLuogo(pagina);
    assert.deepEqual(
      await pagina.locator("dialog[open] .scelta").evaluateAll((b) => b.map((x) => x.dataset.tipo)),
      // Drive first; then what Chromium itself offers: a picked file and its own storage.
      ["drive", "cartella", "browser"],
    );
    await pagina.locator('dialog[open] .scelta[data-tipo="drive"]').click();
    await pagina.waitForFunction(() => location.hash === "#/login", null, { timeout: 60_000 });
    assert.deepEqual(await pagina.evaluate(() => window.__richiesteToken), [
      { client_id: CLIENTE_WEB, scope: "https://www.googleapis.com/auth/drive.file" },
    ]);
    const [file] = google.fileChiamati("Casa.morvel");
    assert.ok(file, "il file su Drive");
    const nomi = corniciDi(Buffer.from(file.contenuto, "base64")).map((c) => c.nome);
    assert.ok(nomi.includes("morvel.json"));
    assert.deepEqual(file.appProperties, {});

    // A reload: the registry knows the Drive replica, the token cache survived.
    await pagina.reload();
    await pagina.waitForSelector(".card--bunch");
    assert.ok(await pagina.evaluate(() => localStorage.getItem("morvel.drive.permessi") !== null));
    assert.equal(await pagina.evaluate(() => localStorage.getItem("morvel.drive.ultimo")), EMAIL);
    await pagina.locator(".card--bunch").getByRole("button", { name: "Apri" }).click();
    const d = pagina.locator("dialog[open]");
    await d.locator('input[type="password"]').fill(PASSWORD);
    await d.locator("form").evaluate((f) => f.requestSubmit());
    await pagina.waitForFunction(
      () => location.hash === "#/login" && !document.querySelector("dialog[open]"),
      null,
      {
        timeout: 60_000,
      },
    );
    // Opened from Drive with the cached token: no new sign-in.
    assert.equal((await pagina.evaluate(() => window.__richiesteToken)).length, 0);
  } finally {
    await contesto.close();
  }
});

/** A picture once the dialogs have stopped moving. */
async function foto(pagina, nome) {
  await pagina.waitForFunction(() =>
    document.getAnimations().every((a) => a.playState !== "running"),
  );
  await pagina.screenshot({ path: resolve(SCHERMATE, nome) });
}

test("the Drive dialogs of the place choice, in both themes and languages, at 360 and 1280 px", async () => {
  for (const larghezza of [360, 1280]) {
    for (const lingua of ["it", "en"]) {
      for (const tema of ["chiaro", "scuro"]) {
        const contesto = await nuovoContesto({ larghezza, lingua, tema });
        // A token for one account: the account question comes up.
        await contesto.addInitScript(
          ({ email }) =>
            localStorage.setItem(
              "morvel.drive.permessi",
              JSON.stringify({
                ultimo: email,
                token: { [email]: { v: "x", scade: Date.now() + 3_600_000 } },
              }),
            ),
          { email: EMAIL },
        );
        const suffisso = `${larghezza}-${lingua}-${tema}.png`;
        try {
          const pagina = await contesto.newPage();
          await pagina.goto(server.url);
          await pagina.waitForSelector("#app main#contenuto");
          await sceltaDelLuogo(pagina);
          const titolo = await pagina
            .locator('dialog[open] .scelta[data-tipo="drive"] .scelta__titolo')
            .textContent();
          assert.equal(titolo, "Google Drive (online)");
          await foto(pagina, `drive-scelta-${suffisso}`);
          await pagina.locator('dialog[open] .scelta[data-tipo="drive"]').click();
          await pagina.waitForSelector(`dialog[open] .scelta[data-account="${EMAIL}"]`);
          await foto(pagina, `drive-account-${suffisso}`);
          await pagina.keyboard.press("Escape");
          await pagina.waitForSelector("dialog[open]", { state: "detached" });

          // Adding an existing replica: the id or link of the file.
          await pagina
            .getByRole("button", { name: /Aggiungi una replica esistente|Add an existing replica/ })
            .first()
            .click();
          await pagina.locator('dialog[open] .scelta[data-tipo="drive"]').click();
          await pagina.locator(`dialog[open] .scelta[data-account="${EMAIL}"]`).click();
          await pagina.waitForSelector('dialog[open] input[name="id-drive"]');
          await foto(pagina, `drive-id-${suffisso}`);
        } finally {
          await contesto.close();
        }
      }
    }
  }
});
