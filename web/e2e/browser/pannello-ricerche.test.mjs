// The Bunch panel's buttons of the file check and the searches on the shell's
// bench (web/e2e/banco), with a fake Google on the loopback so that Google
// Drive is available: where they stand, that the shell's menu no longer
// holds them, and that each opens its dialog. The empty panel and the row
// under the cards are photographed in both themes, both languages, at phone
// and desktop widths.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaGoogleFinto } from "../../prove/google-finto.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const CLIENTE_WEB = "456-web.apps.googleusercontent.com";

let server;
let browser;
let google;

before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
  google = await avviaGoogleFinto({ clienti: [{ id: CLIENTE_WEB }], email: "anna@example.com" });
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
  await google?.ferma();
});

/** The bench told of the fake Google, whose token client asks it. */
async function apri({ larghezza = 1280, lingua = "it", tema = "chiaro", schede = false } = {}) {
  const contesto = await browser.newContext({ viewport: { width: larghezza, height: 800 } });
  await contesto.addInitScript(
    ({ origine, cliente, impostazioni }) => {
      window.__MORVEL_SERVIZI__ = { googleProva: origine, clientWebProva: cliente };
      window.google = {
        accounts: {
          oauth2: {
            initTokenClient(opzioni) {
              return {
                requestAccessToken() {
                  fetch(origine + "/_finto/accesso", { method: "POST" })
                    .then((r) => r.json())
                    .then(opzioni.callback, (e) => opzioni.error_callback?.({ type: String(e) }));
                },
              };
            },
          },
        },
      };
      localStorage.setItem("morvel.impostazioni", impostazioni);
    },
    {
      origine: google.origine,
      cliente: CLIENTE_WEB,
      impostazioni: JSON.stringify({ lingua, tema }),
    },
  );
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(String(e)));
  await pagina.goto(server.url + "?completo#/cassaforti");
  await pagina.waitForSelector(".shell main#contenuto .azioni-pannello");
  if (schede) {
    await pagina.evaluate(() => window.banco.pannelloRepliche());
    await pagina.waitForSelector(".card--bunch");
  }
  return { pagina, errori, chiudi: () => contesto.close() };
}

const testiPulsanti = (pagina) =>
  pagina.locator(".azioni-pannello button").evaluateAll((b) => b.map((x) => x.textContent.trim()));

describe("the panel's check and search buttons", () => {
  test("stand after the join request, with their titles; no search of folders in a browser", async () => {
    const { pagina, errori, chiudi } = await apri();
    const testi = await testiPulsanti(pagina);
    assert.deepEqual(testi.slice(-2), ["È un Bunch?", "Bunch su Drive…"]);
    assert.equal(testi[0], "Crea un Bunch");
    const richiesta = testi.indexOf("Chiedi di entrare in un Bunch");
    assert.ok(richiesta > 0 && richiesta < testi.length - 2);
    assert.ok(!testi.some((t) => t.includes("Cerca i Bunch")));
    assert.equal(
      await pagina.getByRole("button", { name: "È un Bunch?" }).getAttribute("title"),
      "Dice se un file (anche dimenticato) è un Bunch, senza password",
    );
    assert.equal(
      await pagina.getByRole("button", { name: "Bunch su Drive…" }).getAttribute("title"),
      "Elenca i Bunch che morvel vede su Google Drive, anche dimenticati",
    );

    // The shell's menu keeps none of them.
    await pagina.getByRole("button", { name: "Menu" }).click();
    const voci = await pagina.getByRole("menuitem").allTextContents();
    assert.ok(voci.includes("Nuovo Bunch"));
    for (const t of ["È un Bunch?", "Cerca i Bunch…", "Bunch su Drive…"]) {
      assert.ok(!voci.some((v) => v.includes(t)), t);
    }
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("under the cards the row has the same buttons but creating a Bunch", async () => {
    const { pagina, errori, chiudi } = await apri({ schede: true });
    const testi = await testiPulsanti(pagina);
    assert.ok(!testi.some((t) => t.includes("Crea un Bunch")));
    assert.deepEqual(testi.slice(-2), ["È un Bunch?", "Bunch su Drive…"]);
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("«È un Bunch?» tells a picked file for what it is", async () => {
    const { pagina, errori, chiudi } = await apri();
    const scelta = pagina.waitForEvent("filechooser");
    await pagina.getByRole("button", { name: "È un Bunch?" }).click();
    await (
      await scelta
    ).setFiles({ name: "appunti.morvel", mimeType: "text/plain", buffer: Buffer.from("ciao\n") });
    const dialogo = pagina.getByRole("dialog", { name: "È un Bunch?" });
    await dialogo.getByRole("heading", { name: "Non è un Bunch di morvel" }).waitFor();
    await dialogo
      .getByText("Il nome finisce in .morvel ma il contenuto non è di morvel", { exact: false })
      .waitFor();
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("«Bunch su Drive…» lists what morvel sees on Drive", async () => {
    google.crea({ name: "vecchio.morvel" }, Buffer.from("non un bunch\n"));
    const { pagina, errori, chiudi } = await apri({ lingua: "en" });
    await pagina.getByRole("button", { name: "Bunches on Drive…" }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Find Bunches" });
    await dialogo.getByRole("heading", { name: /^\d+ files? on Google Drive$/ }).waitFor();
    await dialogo.getByText("vecchio.morvel").waitFor();
    // The verdicts stay Italian in both languages.
    await dialogo.getByText("Non è un Bunch di morvel", { exact: false }).waitFor();
    assert.deepEqual(errori, []);
    await chiudi();
  });
});

describe("screenshots", () => {
  for (const tema of ["chiaro", "scuro"]) {
    for (const lingua of ["it", "en"]) {
      test(`the panel's buttons, ${tema}, ${lingua}, phone and desktop`, async () => {
        for (const [forma, larghezza] of [
          ["telefono", 360],
          ["desktop", 1280],
        ]) {
          const vuoto = await apri({ larghezza, lingua, tema });
          // To the bottom: on the phone the bar of the sections covers the last lines.
          await vuoto.pagina.mouse.move(180, 300);
          await vuoto.pagina.mouse.wheel(0, 3000);
          await vuoto.pagina.waitForTimeout(250);
          await vuoto.pagina.screenshot({
            path: resolve(SCHERMATE, `pannello-ricerche-vuoto-${tema}-${lingua}-${forma}.png`),
          });
          await vuoto.chiudi();
          const { pagina, chiudi } = await apri({ larghezza, lingua, tema, schede: true });
          await pagina.locator(".azioni-pannello button").last().scrollIntoViewIfNeeded();
          await pagina.mouse.move(180, 300);
          await pagina.mouse.wheel(0, 300);
          await pagina.waitForTimeout(250);
          await pagina.screenshot({
            path: resolve(SCHERMATE, `pannello-ricerche-schede-${tema}-${lingua}-${forma}.png`),
          });
          await chiudi();
        }
      });
    }
  }
});
