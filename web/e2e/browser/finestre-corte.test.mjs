// Menus and dialogs in short windows, in Chromium on a Bunch in the
// browser's private storage: the default window on a 768-pixel screen
// (1200×760) and a phone (390×600). The card's menu of an open Bunch is about
// 700 pixels tall: every item of it, and of the top bar's menu, can be seen
// and pressed, by the mouse and by the keyboard, over a snackbar too; a
// dialog taller than the window keeps its actions in view and brings each
// field reached by Tab clear of them; the wheel over a dialog or its
// backdrop never scrolls the page behind it.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaServer } from "../comune/server-statico.mjs";
import { creaBunchNelBrowser } from "../comune/bunch-nel-browser.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const FINESTRE = [
  [1200, 760],
  [390, 600],
];

let server;
let browser;
let contesto;
let pagina;
const errori = [];

before(async () => {
  server = await avviaServer();
  browser = await avviaChromium();
  contesto = await browser.newContext({ locale: "it-IT", viewport: { width: 1200, height: 760 } });
  await contesto.addInitScript(() => {
    if (localStorage.getItem("morvel.impostazioni") === null)
      localStorage.setItem("morvel.impostazioni", JSON.stringify({ lingua: "it" }));
  });
  pagina = await contesto.newPage();
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url);
  await pagina.waitForSelector("#app main#contenuto");
  await creaBunchNelBrowser(pagina, PASSWORD);
});
after(async () => {
  await contesto?.close();
  await browser?.close();
  await server?.chiudi();
});

/** The Bunch panel at this size, scrolled to its top, with no snackbar. */
async function pannello([larghezza, altezza]) {
  await pagina.setViewportSize({ width: larghezza, height: altezza });
  await pagina.evaluate(() => (location.hash = "#/cassaforti"));
  await pagina.locator(".card--bunch").waitFor();
  await pagina.evaluate(() => {
    document.querySelector(".snackbar")?.remove();
    window.scrollTo(0, 0);
  });
}

/**
 * The items of the open menu that cannot be pressed: each is brought into
 * view inside the menu as the keyboard would bring it, then must lie inside
 * the window and be what a press at its centre reaches.
 */
const vociIrraggiungibili = () =>
  pagina.evaluate(() => {
    const fuori = [];
    for (const v of document.querySelectorAll('.menu [role="menuitem"]')) {
      v.scrollIntoView({ block: "nearest" });
      const r = v.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const dentro = r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
      if (!dentro || !v.contains(document.elementFromPoint(x, y))) fuori.push(v.textContent);
    }
    return fuori;
  });

/** Whether the element focused now lies inside the window and on top. */
const fuocoVisibile = () =>
  pagina.evaluate(() => {
    const a = document.activeElement;
    // Past the last field of a modal dialog the focus leaves the page.
    if (a === document.body) return { testo: "", visibile: true };
    const r = a.getBoundingClientRect();
    const su = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {
      testo: a.textContent.trim() || a.getAttribute("aria-label") || a.name || a.tagName,
      visibile: r.top >= 0 && r.bottom <= innerHeight && a.contains(su),
    };
  });

const MENU = [
  {
    nome: "the card's menu of the open Bunch",
    pulsante: () => pagina.getByRole("button", { name: "Altre azioni per Personale" }),
    ultima: "Cancella il Bunch…",
    dopo: async () => {
      const d = pagina.getByRole("dialog", { name: "Cancellare il Bunch «Personale»?" });
      await d.waitFor();
      await pagina.keyboard.press("Escape");
      await d.waitFor({ state: "detached" });
    },
  },
  {
    nome: "the top bar's menu",
    pulsante: () => pagina.getByRole("button", { name: "Menu", exact: true }),
    ultima: "Impostazioni",
    dopo: () => pagina.waitForFunction(() => location.hash === "#/impostazioni"),
  },
];

describe("in a short window", () => {
  for (const finestra of FINESTRE) {
    for (const m of MENU) {
      test(`${m.nome}: every item can be reached at ${finestra.join("×")}`, async () => {
        await pannello(finestra);
        // A snackbar stands at the foot of the window: it must not hide an item.
        await pagina.getByRole("button", { name: /^Modalità riservata/ }).click();
        await pagina.locator(".snackbar").waitFor();
        await m.pulsante().click();
        await pagina.getByRole("menuitem").first().waitFor();
        assert.deepEqual(await vociIrraggiungibili(), []);

        // The arrows wrap around, and the item they reach is in view.
        await pagina.getByRole("menuitem").first().focus();
        await pagina.keyboard.press("ArrowUp");
        assert.deepEqual(await fuocoVisibile(), { testo: m.ultima, visibile: true });
        await pagina.keyboard.press("ArrowDown");
        assert.equal((await fuocoVisibile()).visibile, true);
        await pagina.keyboard.press("Escape");
        assert.equal(await pagina.locator(".menu").count(), 0);

        await m.pulsante().click();
        await pagina.getByRole("menuitem", { name: m.ultima }).click();
        await m.dopo();
        // Private mode goes back off.
        await pannello(finestra);
        await pagina.getByRole("button", { name: /^Modalità riservata/ }).click();
      });
    }

    test(`a dialog taller than the window keeps its actions in view at ${finestra.join("×")}`, async () => {
      await pannello(finestra);
      await pagina.getByRole("button", { name: "Altre azioni per Personale" }).click();
      await pagina.getByRole("menuitem", { name: "Cambia la password…" }).click();
      const d = pagina.locator("dialog[open]");
      await d.getByRole("button", { name: "Annulla" }).waitFor();
      const alto = await d.evaluate((x) => x.scrollHeight > x.clientHeight + 20);
      assert.ok(alto, "the dialog is taller than the window");
      const azioniInVista = () =>
        d.evaluate((x) =>
          [...x.querySelectorAll(".dialogo__azioni button")].every((b) => {
            const r = b.getBoundingClientRect();
            const su = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return r.bottom <= innerHeight && b.contains(su);
          }),
        );
      assert.equal(await azioniInVista(), true, "actions in view with the dialog at its top");

      // Every field reached by Tab shows clear of the actions stuck over the foot.
      const coperti = [];
      for (let i = 0; i < 12; i++) {
        await pagina.keyboard.press("Tab");
        await pagina.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))),
        );
        const f = await fuocoVisibile();
        if (!f.visibile) coperti.push(f.testo);
      }
      assert.deepEqual(coperti, []);
      await d.evaluate((x) => x.scrollTo(0, x.scrollHeight));
      assert.equal(await azioniInVista(), true, "actions in view with the dialog at its end");
      await d.getByRole("button", { name: "Annulla" }).click();
      await d.waitFor({ state: "detached" });
    });
  }

  test("the wheel over a dialog or its backdrop never scrolls the page behind it", async () => {
    await pannello([390, 600]);
    const pagine = await pagina.evaluate(() => document.scrollingElement.scrollHeight);
    assert.ok(pagine > 900, `the panel is longer than the window (${pagine})`);
    const ruota = async (x, y) => {
      await pagina.mouse.move(x, y);
      for (let i = 0; i < 4; i++) await pagina.mouse.wheel(0, 300);
      await pagina.evaluate(() => new Promise((r) => setTimeout(r, 300)));
    };

    // A short dialog: nothing to scroll in it, and the page stays.
    await pagina.getByRole("button", { name: "Altre azioni per Personale" }).click();
    await pagina.getByRole("menuitem", { name: "Rinomina" }).click();
    const breve = pagina.getByRole("dialog", { name: "Rinomina" });
    const box = await breve.boundingBox();
    await ruota(box.x + box.width / 2, box.y + box.height / 2);
    await ruota(box.x + box.width / 2, Math.max(4, box.y - 20));
    assert.equal(await pagina.evaluate(() => scrollY), 0, "the page behind did not move");
    await pagina.keyboard.press("Escape");

    // A tall dialog scrolls itself, and only itself.
    await pagina.getByRole("button", { name: "Altre azioni per Personale" }).click();
    await pagina.getByRole("menuitem", { name: "Cambia la password…" }).click();
    const alto = pagina.locator("dialog[open]");
    await alto.getByRole("button", { name: "Annulla" }).waitFor();
    const b = await alto.boundingBox();
    await ruota(b.x + b.width / 2, b.y + 100);
    assert.ok((await alto.evaluate((x) => x.scrollTop)) > 0, "the dialog scrolled");
    assert.equal(await pagina.evaluate(() => scrollY), 0, "the page behind did not move");
    await alto.getByRole("button", { name: "Annulla" }).click();
    assert.deepEqual(errori, []);
  });
});
