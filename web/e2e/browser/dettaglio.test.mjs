// A login's detail on the shell's test bench: an attribute edited in place
// and its value history, an element and the whole login declared obsolete,
// and the detail with its menus in both themes, phone and desktop.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE =
  process.env.SCHERMATE ?? resolve(import.meta.dirname, "../../../artefatti/schermate");
let server;
let browser;

before(async () => {
  mkdirSync(SCHERMATE, { recursive: true });
  server = await avviaBanco();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function apriDettaglio({ tema = "chiaro", larghezza = 1280 } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 900 },
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify({ tema }),
  );
  const pagina = await contesto.newPage();
  await pagina.goto(server.url + "?completo");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
  await pagina.evaluate(() => (location.hash = "#/login/r1"));
  await pagina.locator("article.dettaglio").waitFor();
  return { pagina, chiudi: () => contesto.close() };
}

const salvataggi = (p) => p.evaluate(() => window.banco.gestore.storia.length);

describe("the login detail", () => {
  test("an attribute edited in place saves one version on Enter, and its history shows both values", async () => {
    const { pagina, chiudi } = await apriDettaglio();
    try {
      await pagina.getByRole("button", { name: "Modifica organizzazione" }).click();
      const campo = pagina.getByRole("combobox", { name: "organizzazione" });
      await campo.fill("  Banca di prova  ");
      await campo.press("Enter");
      // The same value with blanks around writes nothing.
      await pagina.getByRole("button", { name: "Modifica organizzazione" }).waitFor();
      assert.equal(await salvataggi(pagina), 1);

      await pagina.getByRole("button", { name: "Modifica organizzazione" }).click();
      await campo.fill("Banca Nuova");
      await campo.press("Enter");
      await pagina.getByRole("status").getByText("«organizzazione» salvato.").waitFor();
      assert.equal(await salvataggi(pagina), 2);
      await pagina
        .locator('.attributo[data-chiave="organizzazione"] dd')
        .getByText("Banca Nuova")
        .waitFor();

      await pagina.getByRole("button", { name: "Storia di organizzazione" }).click();
      const dialogo = pagina.getByRole("dialog", { name: "Storia di «organizzazione»" });
      const righe = dialogo.locator(".storia-attributo__voce");
      assert.equal(await righe.count(), 2);
      assert.match(await righe.nth(0).innerText(), /Banca Nuova[\s\S]*valore attuale/);
      assert.match(await righe.nth(1).innerText(), /Banca di prova/);
      // The current value offers no restore; the older one does, as a new save.
      assert.equal(await righe.nth(0).getByRole("button", { name: "Ripristina" }).count(), 0);
      await righe.nth(1).getByRole("button", { name: "Ripristina" }).click();
      await pagina
        .locator('.attributo[data-chiave="organizzazione"] dd')
        .getByText("Banca di prova")
        .waitFor();
      assert.equal(await salvataggi(pagina), 3);

      // An empty attribute comes from "Aggiungi attributo"; Esc leaves its
      // editor without saving and without leaving the login.
      assert.equal(await pagina.getByRole("button", { name: "Modifica note" }).count(), 0);
      await pagina.getByRole("button", { name: "Aggiungi attributo" }).click();
      await pagina.getByRole("menuitem", { name: "note" }).click();
      const note = pagina.getByRole("textbox", { name: "note" });
      await note.fill("una nota");
      await note.press("Escape");
      await pagina.getByRole("button", { name: "Aggiungi attributo" }).waitFor();
      assert.equal(await salvataggi(pagina), 3);
      assert.equal(await pagina.evaluate(() => location.hash), "#/login/r1");
    } finally {
      await chiudi();
    }
  });

  test("an element declared obsolete from its menu moves among the obsolete ones, with the date chosen", async () => {
    const { pagina, chiudi } = await apriDettaglio();
    try {
      await pagina.getByRole("button", { name: "Azioni su pin" }).click();
      await pagina.getByRole("menuitem", { name: "Dichiara obsoleto…" }).click();
      const dialogo = pagina.getByRole("dialog", { name: "«pin» obsoleto" });
      await dialogo.getByLabel("obsoleto dal").fill("2025-06-01T10:30");
      await dialogo.getByRole("button", { name: "Dichiara obsoleto" }).click();
      await pagina.getByRole("status").getByText("«pin» è ora obsoleto.").waitFor();
      await pagina.getByText("1 elemento obsoleto").waitFor();
      const dal = await pagina.evaluate(
        () => window.banco.gestore.corpo.elementi.find((e) => e.etichetta === "pin").obsoletoDal,
      );
      assert.equal(dal, await pagina.evaluate(() => new Date("2025-06-01T10:30").toISOString()));

      // And back in use: a new element, the obsolete one stays.
      await pagina.getByText("1 elemento obsoleto").click();
      await pagina.getByRole("button", { name: "Azioni su pin" }).click();
      await pagina.getByRole("menuitem", { name: "Rimetti in uso" }).click();
      await pagina
        .getByRole("list", { name: "elementi" })
        .locator('[data-etichetta="pin"]')
        .waitFor();
      const pin = await pagina.evaluate(
        () => window.banco.gestore.corpo.elementi.filter((e) => e.etichetta === "pin").length,
      );
      assert.equal(pin, 2);
    } finally {
      await chiudi();
    }
  });

  test("the editor's obsolete rows: a saved one keeps its date and offers a copy, one made now can be undone, a long value wraps", async () => {
    const { pagina, chiudi } = await apriDettaglio();
    try {
      await pagina.getByRole("button", { name: "Azioni su pin" }).click();
      await pagina.getByRole("menuitem", { name: "Dichiara obsoleto…" }).click();
      await pagina
        .getByRole("dialog", { name: "«pin» obsoleto" })
        .getByRole("button", { name: "Dichiara obsoleto" })
        .click();
      await pagina.getByRole("status").getByText("«pin» è ora obsoleto.").waitFor();

      await pagina.evaluate(() => (location.hash = "#/login/r1/modifica"));
      await pagina.getByRole("button", { name: "Opzioni dell'elemento utente" }).click();
      await pagina.getByRole("menuitem", { name: "Dichiara obsoleto…" }).click();
      await pagina
        .getByRole("dialog", { name: "«utente» obsoleto" })
        .getByRole("button", { name: "Dichiara obsoleto" })
        .click();
      await pagina.getByText("2 elementi obsoleti").click();
      const riga = (id) => pagina.locator(`.editor__obsoleto[data-id="${id}"]`);
      const [pin, utente] = await pagina.evaluate(() =>
        ["pin", "utente"].map(
          (n) => window.banco.gestore.corpo.elementi.find((e) => e.etichetta === n).id,
        ),
      );
      const titolo = (l) => l.getAttribute("title");
      assert.equal(
        await titolo(riga(pin).getByRole("button", { name: "Rimetti in uso" })),
        "Crea un elemento nuovo, in uso, con lo stesso valore; questo resta obsoleto",
      );
      assert.equal(
        await titolo(riga(pin).locator("[title^='Immutabile']")),
        "Immutabile: la data d'obsolescenza salvata non si cambia",
      );
      assert.equal(await riga(pin).locator("input").count(), 0);
      assert.equal(
        await titolo(riga(utente).getByRole("button", { name: "Annulla l'obsolescenza" })),
        "Non ancora salvato: torna in uso com'era",
      );
      assert.equal(await riga(utente).locator("input[type=datetime-local]").count(), 1);
      // A long value (the bench's user name) wraps inside its row rather than widening the form.
      await pagina.setViewportSize({ width: 390, height: 900 });
      const [dentro, largo] = await pagina
        .locator("form.modulo--login")
        .evaluate((f) => [f.clientWidth, f.scrollWidth]);
      assert.ok(largo <= dentro, `${largo} > ${dentro}`);
    } finally {
      await chiudi();
    }
  });

  test("the login declared obsolete says since when; with the date emptied, since an unknown time", async () => {
    const { pagina, chiudi } = await apriDettaglio();
    try {
      await pagina.getByRole("button", { name: "Altre azioni" }).click();
      await pagina.getByRole("menuitem", { name: "Dichiara il login obsoleto…" }).click();
      const dialogo = pagina.getByRole("dialog", { name: "Login obsoleto" });
      await dialogo.getByLabel("obsoleto dal").fill("");
      await dialogo.getByRole("button", { name: "Dichiara obsoleto" }).click();
      await pagina
        .getByRole("status")
        .getByText(/«Banca» è ora obsoleto/)
        .waitFor();
      const obsoleto = await pagina.evaluate(() => window.banco.gestore.testata.obsoleto);
      assert.equal(obsoleto.dal, undefined);
      assert.ok(obsoleto.dichiarato);

      await pagina.getByRole("button", { name: "Altre azioni" }).click();
      await pagina.getByRole("menuitem", { name: "Di nuovo in uso (non più obsoleto)" }).click();
      await pagina.getByRole("status").getByText("«Banca» è di nuovo in uso.").waitFor();
      assert.equal(await pagina.evaluate(() => window.banco.gestore.testata.obsoleto), undefined);
    } finally {
      await chiudi();
    }
  });

  test("screenshots of the detail with its menus, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const larghezza of [360, 1280]) {
        const { pagina, chiudi } = await apriDettaglio({ tema, larghezza });
        try {
          const nome = (n) => resolve(SCHERMATE, `dettaglio-${n}-${tema}-${larghezza}.png`);
          await pagina.getByRole("button", { name: "Altre azioni" }).click();
          await pagina.getByRole("menuitem", { name: "Cronologia" }).waitFor();
          await pagina.screenshot({ path: nome("altre-azioni") });
          await pagina.keyboard.press("Escape");
          await pagina.getByRole("button", { name: "Azioni su password" }).click();
          await pagina.getByRole("menuitem", { name: "Dichiara obsoleto…" }).waitFor();
          await pagina.screenshot({ path: nome("elemento") });
          await pagina.keyboard.press("Escape");
          await pagina.getByRole("button", { name: "Modifica utente (persona)" }).click();
          await pagina.screenshot({ path: nome("modifica") });
          await pagina.keyboard.press("Escape");
          await pagina.getByRole("button", { name: "Azioni su password" }).click();
          await pagina
            .getByRole("menuitem", { name: "Sostituisci (il valore attuale diventa obsoleto)" })
            .click();
          await pagina.getByRole("dialog", { name: "Sostituisci «password»" }).waitFor();
          await pagina.screenshot({ path: nome("sostituisci"), animations: "disabled" });
          await pagina.keyboard.press("Escape");
          await pagina.evaluate(() => {
            const g = window.banco.gestore;
            return g.salva(
              "r1",
              { ...g.testata, attr: { ...g.testata.attr, organizzazione: { v: "", t: "" } } },
              g.corpo,
            );
          });
          await pagina.evaluate(() => window.banco.ui.ridisegna());
          await pagina.getByRole("button", { name: "Storia di descrizione" }).waitFor();
          await pagina.evaluate(() => {
            const g = window.banco.gestore;
            return g.salva(
              "r1",
              {
                ...g.testata,
                attr: {
                  ...g.testata.attr,
                  organizzazione: { v: "Banca Nuova", t: new Date().toISOString() },
                },
              },
              g.corpo,
            );
          });
          await pagina.evaluate(() => window.banco.ui.ridisegna());
          await pagina.getByRole("button", { name: "Storia di organizzazione" }).click();
          await pagina.getByRole("dialog", { name: "Storia di «organizzazione»" }).waitFor();
          await pagina.screenshot({ path: nome("storia"), animations: "disabled" });
        } finally {
          await chiudi();
        }
      }
    }
  });
});
