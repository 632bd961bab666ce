// The interface as built, in Chromium, with no Bunch open: theme, language,
// routing, shortcuts, menus, the manual and the layout at each width.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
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

/** A fresh page with the given settings already stored, the browser language and system scheme. */
async function apri(
  hash = "",
  { impostazioni, locale = "it-IT", schema = "light", larghezza = 1280 } = {},
) {
  const contesto = await browser.newContext({
    locale,
    colorScheme: schema,
    viewport: { width: larghezza, height: 800 },
  });
  if (impostazioni) {
    await contesto.addInitScript(
      (testo) => localStorage.setItem("morvel.impostazioni", testo),
      JSON.stringify(impostazioni),
    );
  }
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url + hash);
  await pagina.waitForSelector(".shell main#contenuto > *");
  return { pagina, errori, chiudi: () => contesto.close() };
}

const sfondo = (p) => p.evaluate(() => getComputedStyle(document.body).backgroundColor);
const CHIARO = "rgb(244, 251, 250)";
const SCURO = "rgb(14, 21, 20)";

describe("theme", () => {
  for (const [nome, tema, schema, atteso] of [
    ["dark from the settings on a light system", "scuro", "light", SCURO],
    ["light from the settings on a dark system", "chiaro", "dark", CHIARO],
    ["automatic follows a dark system", "auto", "dark", SCURO],
    ["automatic follows a light system", "auto", "light", CHIARO],
  ]) {
    test(nome, async () => {
      const { pagina, chiudi } = await apri("", { impostazioni: { tema }, schema });
      assert.equal(await sfondo(pagina), atteso);
      await chiudi();
    });
  }

  test("choosing a theme in the settings applies and keeps it", async () => {
    const { pagina, chiudi } = await apri("#/impostazioni");
    await pagina
      .getByRole("group", { name: "Tema" })
      .getByRole("button", { name: "Scuro" })
      .click();
    assert.equal(await sfondo(pagina), SCURO);
    await pagina.reload();
    await pagina.waitForSelector(".shell");
    assert.equal(await pagina.getAttribute("html", "data-tema"), "scuro");
    await chiudi();
  });
});

describe("language", () => {
  for (const [locale, lingua, voce] of [
    ["it-IT", "it", "Impostazioni"],
    ["fr-FR", "en", "Settings"],
  ]) {
    test(`a first run in a ${locale} browser shows the interface in ${lingua}`, async () => {
      const { pagina, chiudi } = await apri("", { locale });
      assert.equal(await pagina.getAttribute("html", "lang"), lingua);
      await pagina.getByRole("link", { name: voce }).waitFor();
      await chiudi();
    });
  }

  for (const [lingua, crea, nome] of [
    ["it", "Crea un Bunch", "Personale"],
    ["en", "Create a Bunch", "Personal"],
  ]) {
    test(`the first Bunch's name starts as «${nome}» in ${lingua}`, async () => {
      const { pagina, chiudi } = await apri("#/cassaforti", { impostazioni: { lingua } });
      await pagina.getByRole("button", { name: crea }).first().click();
      assert.equal(await pagina.locator("dialog[open] input[name=nome]").inputValue(), nome);
      await chiudi();
    });
  }

  test("switching to English redraws the interface and the manual", async () => {
    const { pagina, chiudi } = await apri("#/impostazioni");
    await pagina.getByRole("button", { name: "English" }).click();
    await pagina.getByRole("heading", { name: "Settings" }).waitFor();
    await pagina.getByRole("link", { name: "Help" }).click();
    await pagina.getByRole("heading", { name: "The morvel manual" }).waitFor();
    await chiudi();
  });
});

describe("routing without an open Bunch", () => {
  for (const [hash, finale] of [
    ["#/login/abc", "#/cassaforti"],
    ["#/login/nuovo", "#/cassaforti"],
    ["#/qualcosa", "#/qualcosa"],
    ["#/aiuto/100%", "#/cassaforti"],
  ]) {
    test(`${hash} shows the Bunch panel`, async () => {
      const { pagina, errori, chiudi } = await apri(hash);
      await pagina.getByRole("heading", { name: "Nessun Bunch su questo dispositivo" }).waitFor();
      assert.equal(new URL(pagina.url()).hash, finale);
      assert.deepEqual(errori, []);
      await chiudi();
    });
  }

  test("the navigation marks the current view and follows links", async () => {
    const { pagina, chiudi } = await apri();
    const nav = pagina.getByRole("navigation", { name: "Navigazione principale" });
    assert.equal(
      await nav.getByRole("link", { name: "Bunch" }).getAttribute("aria-current"),
      "page",
    );
    assert.equal(await nav.getByRole("link", { name: "Login" }).count(), 0);
    await nav.getByRole("link", { name: "Impostazioni" }).click();
    await pagina.getByRole("heading", { name: "Impostazioni", level: 1 }).waitFor();
    assert.equal(
      await nav.getByRole("link", { name: "Impostazioni" }).getAttribute("aria-current"),
      "page",
    );
    assert.match(
      await pagina.getByText("Questo dispositivo").locator("..").innerText(),
      /: [a-z0-9]{8}$/,
    );
    await chiudi();
  });
});

describe("keyboard", () => {
  test("? shows the shortcuts, Escape closes them; letters without an open Bunch do nothing", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.keyboard.press("n");
    assert.equal(new URL(pagina.url()).hash, "");
    await pagina.keyboard.press("?");
    const dialogo = pagina.getByRole("dialog", { name: "Scorciatoie da tastiera" });
    await dialogo.waitFor();
    assert.match(await dialogo.innerText(), /Ctrl\/⌘ L\s+Blocca il Bunch/);
    await pagina.keyboard.press("Escape");
    await dialogo.waitFor({ state: "detached" });
    await chiudi();
  });

  test("a long dialog on a phone opens at its top, the focus on its button", async () => {
    const { pagina, chiudi } = await apri("", { larghezza: 360 });
    await pagina.setViewportSize({ width: 360, height: 480 });
    await pagina.keyboard.press("?");
    const dialogo = pagina.getByRole("dialog", { name: "Scorciatoie da tastiera" });
    await dialogo.waitFor();
    const { alto, scorre } = await dialogo.evaluate((d) => ({
      alto: d.scrollTop,
      scorre: d.scrollHeight > d.clientHeight,
    }));
    assert.equal(scorre, true, "the dialog must be taller than the screen for this case");
    assert.equal(alto, 0);
    assert.equal(await pagina.evaluate(() => document.activeElement?.textContent), "Chiudi");
    await chiudi();
  });

  test("the menu: focus on the first item, arrows wrap, Escape gives the focus back", async () => {
    const { pagina, chiudi } = await apri();
    const pulsante = pagina.getByRole("button", { name: "Menu" });
    await pulsante.click();
    const voci = pagina.getByRole("menuitem");
    const attivo = () => pagina.evaluate(() => document.activeElement?.textContent);
    // The menu moves the focus to its first item once it is drawn.
    const menuAperto = () =>
      pagina.waitForFunction(() => document.activeElement?.getAttribute("role") === "menuitem");
    await menuAperto();
    // With no Bunch open the fixed order starts at the empty sheet.
    const primo = "Scarica il foglio per importare…";
    assert.equal(await attivo(), primo);
    // Screens add their own items: the arrows go through whatever is there, in order.
    const testi = await voci.allTextContents();
    assert.equal(testi.at(-1), "Impostazioni");
    assert.ok(testi.includes("Aggiungi una replica esistente"));
    for (const testo of testi.slice(1)) {
      await pagina.keyboard.press("ArrowDown");
      assert.equal(await attivo(), testo);
    }
    await pagina.keyboard.press("ArrowDown");
    assert.equal(await attivo(), primo);
    await pagina.keyboard.press("ArrowUp");
    assert.equal(await attivo(), "Impostazioni");
    await pagina.keyboard.press("Escape");
    assert.equal(await voci.count(), 0);
    assert.equal(
      await pagina.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      "Menu",
    );
    await pulsante.click();
    await menuAperto();
    await pagina.keyboard.press("Escape");
    // A key pressed in the same turn as the opening already moves in the menu.
    assert.equal(
      await pagina.evaluate(() => {
        document.querySelector('[aria-label="Menu"]').click();
        document.activeElement.dispatchEvent(
          new KeyboardEvent("keydown", { key: "ArrowUp", bubbles: true }),
        );
        return document.activeElement?.textContent;
      }),
      "Impostazioni",
    );
    await pagina.keyboard.press("Enter");
    await pagina.getByRole("heading", { name: "Impostazioni", level: 1 }).waitFor();
    await chiudi();
  });
});

describe("manual", () => {
  const inVista = (p, id) =>
    p.evaluate((id) => {
      const r = document.getElementById(id)?.getBoundingClientRect();
      return r !== undefined && r.top >= 0 && r.top < 200;
    }, id);

  test("opens at the anchor of the fragment", async () => {
    const { pagina, chiudi } = await apri("#/aiuto/416-codici-a-due-fattori");
    assert.equal(await inVista(pagina, "m-416-codici-a-due-fattori"), true);
    await chiudi();
  });

  test("an Italian anchor opens the same section of the English manual", async () => {
    const { pagina, chiudi } = await apri("#/aiuto/416-codici-a-due-fattori", {
      impostazioni: { lingua: "en" },
    });
    assert.equal(await inVista(pagina, "m-416-two-factor-codes"), true);
    await chiudi();
  });

  test("the panel's link opens the introduction; a link to the anchor already shown scrolls back to it", async () => {
    const { pagina, chiudi } = await apri();
    await pagina
      .getByRole("link", { name: "Come funziona: leggi l'introduzione del manuale" })
      .click();
    await pagina.waitForFunction(() => location.hash === "#/aiuto/1-introduzione");
    assert.equal(await inVista(pagina, "m-1-introduzione"), true);
    await pagina.evaluate(() => window.scrollTo(0, 0));
    await pagina.evaluate(() => window.scrollBy(0, 3000));
    await pagina.locator('.manuale a[href="#/aiuto/1-introduzione"]').evaluate((a) => a.click());
    assert.equal(await inVista(pagina, "m-1-introduzione"), true);
    await chiudi();
  });
});

describe("layout by width", () => {
  for (const [larghezza, forma] of [
    [599, "barra"],
    [600, "rail"],
    [839, "rail"],
    [840, "rail"],
    [1199, "rail"],
    [1200, "drawer"],
  ]) {
    test(`${larghezza} px: ${forma}`, async () => {
      const { pagina, chiudi } = await apri("", { larghezza });
      const nav = await pagina.locator("nav.nav").boundingBox();
      const marchio = await pagina.locator(".nav__marchio").isVisible();
      if (forma === "barra") {
        assert.equal(nav.width, larghezza);
        assert.equal(nav.y + nav.height, 800);
        assert.equal(marchio, false);
        assert.equal(await pagina.locator(".top .solo-telefono").isVisible(), true);
      } else {
        assert.equal(nav.x, 0);
        assert.equal(nav.width, forma === "rail" ? 80 : 280);
        assert.equal(marchio, true);
        assert.equal(await pagina.locator(".top .solo-telefono").isVisible(), false);
      }
      await chiudi();
    });
  }

  test("the new-Bunch dialog: the whole window on a phone, as tall as its form from 600 px", async () => {
    for (const [larghezza, intero] of [
      [390, true],
      [600, false],
      [1280, false],
    ]) {
      const { pagina, chiudi } = await apri("#/cassaforti", { larghezza });
      await pagina.getByRole("button", { name: "Crea un Bunch" }).first().click();
      const dialogo = pagina.locator("dialog[open]");
      await dialogo.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
      const d = await dialogo.boundingBox();
      const corpo = await pagina.locator("dialog[open] .dialogo__corpo").boundingBox();
      if (intero) {
        assert.deepEqual([d.width, d.height], [larghezza, 800]);
      } else {
        assert.ok(d.width <= 560, `${larghezza}: ${d.width} px wide`);
        assert.ok(d.height <= corpo.height + 2, `${larghezza}: ${d.height} px for ${corpo.height}`);
      }
      await chiudi();
    }
  });

  test("list and detail: one at a time under 840 px, both from 840 px", async () => {
    for (const [larghezza, elenco, dettaglio] of [
      [839, false, true],
      [840, true, true],
    ]) {
      const { pagina, chiudi } = await apri("", { larghezza });
      await pagina.evaluate(() => {
        const ed = document.createElement("div");
        ed.className = "ed";
        ed.dataset.dettaglio = "";
        ed.innerHTML =
          '<div class="ed__elenco">elenco</div><div class="ed__dettaglio">dettaglio</div>';
        document.getElementById("contenuto").replaceChildren(ed);
      });
      assert.equal(await pagina.locator(".ed__elenco").isVisible(), elenco, `${larghezza}: elenco`);
      assert.equal(
        await pagina.locator(".ed__dettaglio").isVisible(),
        dettaglio,
        `${larghezza}: dettaglio`,
      );
      await chiudi();
    }
  });
});

test("screenshots of the main views, both themes, phone and desktop", async () => {
  for (const tema of ["chiaro", "scuro"]) {
    for (const [forma, larghezza] of [
      ["telefono", 390],
      ["desktop", 1280],
    ]) {
      for (const [vista, hash] of [
        ["bunch", "#/cassaforti"],
        ["impostazioni", "#/impostazioni"],
        ["aiuto", "#/aiuto"],
      ]) {
        const { pagina, chiudi } = await apri(hash, { impostazioni: { tema }, larghezza });
        await pagina.screenshot({ path: resolve(SCHERMATE, `${vista}-${tema}-${forma}.png`) });
        await chiudi();
      }
    }
  }
});
