// The layout at the widths people use, over the shell's test bench
// (web/e2e/banco): a field reached by Tab in the editor shows clear of the
// save bar (and of the phone's navigation under it); a snackbar does not
// cover the synchronisation panel; the Bunch panel's button sits on no card;
// the login table needs no horizontal scroll bar on a 1920-pixel screen; the
// search box's placeholder shows whole in the list's column. Then pictures
// of these screens at 390, 420, 900, 1280 and 1920 pixels, both themes and
// both languages, into artefatti/schermate.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { SYNC_PARZIALE, avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");

let server;
let browser;

before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function apri([larghezza, altezza], { lingua = "it", tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: lingua === "it" ? "it-IT" : "en-GB",
    viewport: { width: larghezza, height: altezza },
  });
  await contesto.addInitScript(
    ([l, t]) => localStorage.setItem("morvel.impostazioni", JSON.stringify({ lingua: l, tema: t })),
    [lingua, tema],
  );
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(String(e)));
  await pagina.goto(server.url + "?completo#/cassaforti");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => document.fonts.ready);
  return { pagina, errori, chiudi: () => contesto.close() };
}

const unFotogramma = (pagina) =>
  pagina.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));

/** The editor of the bench's login, with a note of several lines. */
async function editor(pagina) {
  await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
  await pagina.evaluate(() => (location.hash = "#/login/r1/modifica"));
  const nota = pagina.locator('form.modulo--login textarea[name="note"]');
  await nota.fill("Prima riga\nseconda riga\nterza riga\nquarta riga\nquinta riga");
  await pagina.evaluate(() => window.scrollTo(0, 0));
}

/** A synchronisation with one replica out of reach, shown in the panel, and a long snackbar. */
async function pannelloEAvviso(pagina) {
  await pagina.evaluate(() => window.banco.pannelloRepliche());
  await pagina.evaluate((r) => window.banco.sincronia(r, 3000), SYNC_PARZIALE);
  await pagina.locator(".pannello-sync .sync__copia").first().waitFor();
  await pagina.evaluate(() =>
    window.banco.ui.avviso(
      "«Casa»: una replica non si raggiunge. Le modifiche restano nelle altre e la raggiungono appena torna.",
      { testo: "Dettagli", fai: () => {} },
    ),
  );
  await unFotogramma(pagina);
}

const interseca = (a, b) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe("layout at the widths in use", () => {
  for (const finestra of [
    [390, 700],
    [1280, 760],
  ]) {
    test(`every field reached by Tab in the editor shows clear of the save bar at ${finestra.join("×")}`, async () => {
      const { pagina, errori, chiudi } = await apri(finestra);
      try {
        await editor(pagina);
        await pagina.locator('form.modulo--login input[name="descrizione"]').focus();
        await pagina.evaluate(() => window.scrollTo(0, 0));
        const coperti = [];
        let note = false;
        for (let i = 0; i < 40; i++) {
          await pagina.keyboard.press("Tab");
          await unFotogramma(pagina);
          const f = await pagina.evaluate(() => {
            const a = document.activeElement;
            const barra = document.querySelector(".editor__barra");
            if (!a?.closest("form.modulo--login") || barra.contains(a)) return null;
            const r = a.getBoundingClientRect();
            const sopra = document.querySelector(".top").getBoundingClientRect().bottom;
            const sotto = barra.getBoundingClientRect().top;
            return {
              nome: a.name || a.getAttribute("aria-label") || a.tagName,
              visibile: r.top >= sopra - 1 && r.bottom <= sotto + 1,
            };
          });
          if (f === null) continue;
          if (f.nome === "note") note = true;
          if (!f.visibile) coperti.push(f.nome);
        }
        assert.ok(note, "the walk reached the notes");
        assert.deepEqual(coperti, []);
        assert.deepEqual(errori, []);
      } finally {
        await chiudi();
      }
    });
  }

  for (const finestra of [
    [390, 844],
    [1280, 800],
  ]) {
    test(`a snackbar does not cover the synchronisation panel at ${finestra.join("×")}`, async () => {
      const { pagina, errori, chiudi } = await apri(finestra);
      try {
        await pannelloEAvviso(pagina);
        const { avviso, pannello, coperte } = await pagina.evaluate(() => {
          const p = document.querySelector(".pannello-sync");
          const coperte = [...p.querySelectorAll(".sync__copia")].filter((c) => {
            const r = c.getBoundingClientRect();
            return !p.contains(
              document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2),
            );
          }).length;
          return {
            avviso: document.querySelector(".snackbar").getBoundingClientRect().toJSON(),
            pannello: p.getBoundingClientRect().toJSON(),
            coperte,
          };
        });
        assert.equal(interseca(avviso, pannello), false, JSON.stringify({ avviso, pannello }));
        assert.equal(coperte, 0, "every replica line of the panel shows");
        assert.ok(avviso.top >= 0, "the snackbar stays in the window");
        // The panel closed, the snackbar goes back to its place: centred, as low as before or lower.
        await pagina.locator(".pannello-sync").getByRole("button", { name: "Chiudi" }).click();
        await unFotogramma(pagina);
        const dopo = await pagina.evaluate(() =>
          document.querySelector(".snackbar").getBoundingClientRect().toJSON(),
        );
        const centro = (dopo.left + dopo.right) / 2;
        assert.ok(Math.abs(centro - finestra[0] / 2) <= 1, `centred again (${centro})`);
        assert.ok(dopo.bottom >= avviso.bottom, "not raised any more");
        assert.deepEqual(errori, []);
      } finally {
        await chiudi();
      }
    });
  }

  test("the Bunch panel's button sits on no card at 420 pixels", async () => {
    const { pagina, errori, chiudi } = await apri([420, 800]);
    try {
      await pagina.evaluate(() => window.banco.pannelloRepliche());
      await pagina.locator(".card--bunch .banner").first().waitFor();
      const sovrapposte = await pagina.evaluate(async () => {
        const fab = document.querySelector(".fab");
        const fuori = new Set();
        const fine = document.scrollingElement.scrollHeight - innerHeight;
        for (let y = 0; y <= fine + 100; y += 100) {
          window.scrollTo(0, Math.min(y, fine));
          await new Promise((r) => requestAnimationFrame(r));
          const f = fab.getBoundingClientRect();
          for (const el of document.querySelectorAll(".card--bunch .banner, .card--bunch button")) {
            const r = el.getBoundingClientRect();
            if (r.left < f.right && f.left < r.right && r.top < f.bottom && f.top < r.bottom)
              fuori.add(el.textContent.trim().slice(0, 40));
          }
        }
        return [...fuori];
      });
      assert.deepEqual(sovrapposte, []);
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("the login table needs no horizontal scroll bar at 1920 pixels", async () => {
    const { pagina, errori, chiudi } = await apri([1920, 1080]);
    try {
      await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
      await pagina.evaluate(() => (location.hash = "#/login"));
      await pagina.getByRole("button", { name: "Tabella" }).click();
      await pagina.waitForSelector(".tabella__dati tbody tr[data-indice]");
      const { larga, vista } = await pagina.evaluate(() => {
        const s = document.querySelector(".tabella__scatola");
        return { larga: s.scrollWidth, vista: s.clientWidth };
      });
      assert.ok(larga <= vista, `the table (${larga} px) fits its box (${vista} px)`);
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  for (const lingua of ["it", "en"]) {
    test(`the search placeholder shows whole from 900 to 1280 pixels (${lingua})`, async () => {
      const { pagina, errori, chiudi } = await apri([900, 800], { lingua });
      try {
        await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
        await pagina.evaluate(() => (location.hash = "#/login"));
        await pagina.locator("#ricerca").waitFor();
        const campo = pagina.locator("#ricerca");
        await campo.evaluate((i) => i.blur());
        // The box drawn with its placeholder, and with the placeholder less
        // its last character: they differ only where that character shows.
        const disegno = async (togli) => {
          await campo.evaluate((i, t) => {
            i.dataset.intero ??= i.placeholder;
            i.placeholder = t ? i.dataset.intero.slice(0, -1) : i.dataset.intero;
          }, togli);
          return (await campo.screenshot()).toString("base64");
        };
        for (const larghezza of [900, 1100, 1280]) {
          await pagina.setViewportSize({ width: larghezza, height: 800 });
          await unFotogramma(pagina);
          const intero = await disegno(false);
          const accorciato = await disegno(true);
          assert.notEqual(
            intero,
            accorciato,
            `${larghezza} px: the placeholder's last character shows`,
          );
        }
        await disegno(false);
        assert.deepEqual(errori, []);
      } finally {
        await chiudi();
      }
    });
  }
});

describe("screenshots", () => {
  test("these screens at 390, 420, 900, 1280 and 1920 pixels, both themes and languages", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const lingua of ["it", "en"]) {
        for (const finestra of [
          [390, 844],
          [420, 800],
          [900, 800],
          [1280, 800],
          [1920, 1080],
        ]) {
          const { pagina, errori, chiudi } = await apri(finestra, { lingua, tema });
          const foto = async (nome) => {
            await pagina.waitForTimeout(250);
            const file = `${nome}-${finestra[0]}-${tema}-${lingua}.png`;
            await pagina.screenshot({ path: resolve(SCHERMATE, file) });
          };
          try {
            await pannelloEAvviso(pagina);
            await foto("larghezze-pannello-avviso");
            await pagina.evaluate(() => window.banco.sincronia(null));
            await pagina.evaluate(() => document.querySelector(".snackbar")?.remove());
            await foto("larghezze-pannello");

            await editor(pagina);
            await pagina.locator('form.modulo--login input[name="paroleChiave"]').focus();
            await pagina.keyboard.press("Tab");
            await unFotogramma(pagina);
            await foto("larghezze-editor-note");

            await pagina.evaluate(() => (location.hash = "#/login"));
            await pagina
              .getByRole("button", {
                name: lingua === "it" ? "Esci senza salvare" : "Leave without saving",
              })
              .click();
            await pagina.locator("#ricerca").waitFor();
            await foto("larghezze-elenco");
            await pagina
              .getByRole("button", { name: lingua === "it" ? "Tabella" : "Table", exact: true })
              .click();
            await pagina.waitForSelector(".tabella__dati tbody tr[data-indice]");
            await foto("larghezze-tabella");
            await pagina
              .getByRole("button", { name: lingua === "it" ? "Elenco" : "List", exact: true })
              .click();
            assert.deepEqual(errori, []);
          } finally {
            await chiudi();
          }
        }
      }
    }
  });
});
