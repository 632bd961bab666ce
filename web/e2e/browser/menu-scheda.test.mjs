// The Bunch card's menu in Chromium on a Bunch in the browser's private
// storage: the items in their order for an open single-user Bunch, turning
// users on from it (the users line appears), and pictures of the card's own
// dialogs in both themes at phone and desktop width.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaServer } from "../comune/server-statico.mjs";
import { creaBunchNelBrowser } from "../comune/bunch-nel-browser.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");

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

/** A fresh page with one open Bunch "Personale", on the Bunch panel. */
async function conBunchAperto({ larghezza = 1280, tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 900 },
  });
  await contesto.addInitScript((t) => {
    if (localStorage.getItem("morvel.impostazioni") === null)
      localStorage.setItem("morvel.impostazioni", JSON.stringify({ lingua: "it", tema: t }));
  }, tema);
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url);
  await pagina.waitForSelector("#app main#contenuto");
  await creaBunchNelBrowser(pagina, PASSWORD);
  // The snackbars of the creation must not cover the pictures.
  await pagina.evaluate(() => (location.hash = "#/cassaforti"));
  await pagina.locator(".card--bunch").waitFor();
  return { pagina, errori, chiudi: () => contesto.close() };
}

async function apriMenu(pagina) {
  await pagina
    .locator(".card--bunch")
    .getByRole("button", { name: "Altre azioni per Personale" })
    .click();
  await pagina.getByRole("menuitem").first().waitFor();
}

describe("the card menu", () => {
  test("lists its items in order and turns users on", async () => {
    const { pagina, errori, chiudi } = await conBunchAperto();
    try {
      await apriMenu(pagina);
      const voci = (await pagina.getByRole("menuitem").allTextContents()).map((t) =>
        t.replace(/^[a-z_]+/, "").trim(),
      );
      // The items this build offers, in the order the card gives them.
      const attese = [
        "Rinomina",
        "Sincronizza ora",
        "Crea una replica",
        "Esporta…",
        "Sistema le repliche…",
        "Attiva gli utenti (prova)…",
        "Invita…",
        "Verifica e ripara…",
        "Cancella il Bunch…",
      ];
      const posti = attese.map((a) => voci.indexOf(a));
      assert.ok(
        posti.every((p) => p >= 0),
        `missing from ${JSON.stringify(voci)}`,
      );
      assert.deepEqual(
        [...posti].sort((a, b) => a - b),
        posti,
        `out of order: ${JSON.stringify(voci)}`,
      );

      await pagina.getByRole("menuitem", { name: "Attiva gli utenti (prova)…" }).click();
      const d = pagina.getByRole("dialog", { name: "Attiva gli utenti" });
      await d.getByRole("heading", { name: "Attivare gli utenti in «Personale»?" }).waitFor();
      assert.equal(await d.getByLabel("Il tuo nome nel Bunch").inputValue(), "Proprietario");
      await d.getByLabel("Il tuo nome nel Bunch").fill("  Anna  ");
      await d.getByRole("button", { name: "Attiva" }).click();
      await pagina
        .getByText("Utenti attivi: da ora le modifiche di «Personale» sono firmate.")
        .waitFor({ timeout: 30_000 });
      const riga = pagina.locator(".card--bunch .riga-utenti");
      await riga.waitFor();
      assert.match(await riga.textContent(), /Anna/);

      // Once users are on the item is gone.
      await apriMenu(pagina);
      assert.equal(
        await pagina.getByRole("menuitem", { name: "Attiva gli utenti (prova)…" }).count(),
        0,
      );
      await pagina.keyboard.press("Escape");
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("the top menu keeps its fixed order; the card's menu opens a group at «Deposita…»", async () => {
    const { pagina, errori, chiudi } = await conBunchAperto();
    // The open menu as read: each item's text, "—" for a separator.
    const menuLetto = () =>
      pagina
        .locator(".menu > *")
        .evaluateAll((v) =>
          v.map((x) => (x.tagName === "HR" ? "—" : x.textContent.replace(/^[a-z_]+/, "").trim())),
        );
    try {
      await pagina.getByRole("button", { name: "Menu", exact: true }).click();
      await pagina.getByRole("menuitem").first().waitFor();
      const alto = await menuLetto();
      assert.deepEqual(alto.slice(0, 5), [
        "Importa un file esportato…",
        "Importa un foglio Excel o Google…",
        "Scarica il foglio per importare…",
        "Nuovo Bunch",
        "Aggiungi una replica esistente",
      ]);
      assert.deepEqual(alto.slice(-3), ["—", "Scorciatoie da tastiera", "Impostazioni"]);
      await pagina.keyboard.press("Escape");

      await apriMenu(pagina);
      const scheda = await menuLetto();
      const deposita = scheda.indexOf("Deposita un file senza aprire…");
      assert.ok(deposita > 0, JSON.stringify(scheda));
      assert.equal(scheda[deposita - 1], "—", JSON.stringify(scheda));
      assert.equal(scheda[scheda.indexOf("Cancella il Bunch…") - 1], "—");
      await pagina.keyboard.press("Escape");
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("the replica procedure of a Bunch alone on this device", async () => {
    const { pagina, errori, chiudi } = await conBunchAperto();
    try {
      await apriMenu(pagina);
      await pagina.getByRole("menuitem", { name: "Sistema le repliche…" }).click();
      const d = pagina.getByRole("dialog", { name: "Sistema le repliche" });
      await d.getByRole("heading", { name: "Sistema le repliche di «Personale»" }).waitFor();
      await d
        .getByText("Per ora questo Bunch lo usa solo questo dispositivo", { exact: false })
        .waitFor();
      await d.getByRole("button", { name: "Fatto" }).click();
      await d.waitFor({ state: "detached" });
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });
});

describe("screenshots", () => {
  test("the card's dialogs, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const [forma, larghezza] of [
        ["telefono", 360],
        ["desktop", 1280],
      ]) {
        const { pagina, chiudi } = await conBunchAperto({ larghezza, tema });
        const foto = async (nome) => {
          await pagina.waitForTimeout(250);
          await pagina.screenshot({ path: resolve(SCHERMATE, `${nome}-${tema}-${forma}.png`) });
        };
        try {
          await apriMenu(pagina);
          await pagina.getByRole("menuitem", { name: "Attiva gli utenti (prova)…" }).click();
          await pagina.getByRole("dialog", { name: "Attiva gli utenti" }).waitFor();
          await foto("scheda-attiva-utenti");
          await pagina.keyboard.press("Escape");

          await apriMenu(pagina);
          await pagina.getByRole("menuitem", { name: "Sistema le repliche…" }).click();
          await pagina.getByRole("dialog", { name: "Sistema le repliche" }).waitFor();
          await foto("scheda-sistema-repliche");
          await pagina.keyboard.press("Escape");

          await apriMenu(pagina);
          await pagina.getByRole("menuitem", { name: "Esporta…" }).click();
          await pagina.getByText("File morvel cifrato").waitFor();
          await foto("scheda-esporta");
          await pagina.getByText("File morvel cifrato").click();
          await pagina.getByRole("heading", { name: "Creare un file di trasferimento?" }).waitFor();
          await foto("scheda-file-trasferimento");
        } finally {
          await chiudi();
        }
      }
    }
  });
});
