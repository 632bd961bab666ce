// The interface inside the real desktop host: the boot draws the first
// route, a close with nothing pending ends the app at once, and the user's
// settings survive a restart.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile, mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
let schermo;
before(async () => {
  schermo = await avviaXvfb();
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await schermo?.chiudi();
});

async function finché(condizione, ms = 10_000) {
  const fine = Date.now() + ms;
  while (Date.now() < fine) {
    const v = await condizione().catch(() => undefined);
    if (v) return v;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return undefined;
}

/**
 * The web view's helper processes may still be writing their caches for a
 * moment after the app ends: removing the folders is tried a few times.
 */
async function pulisci(cartelle) {
  for (let i = 0; ; i++) {
    try {
      return await cartelle.pulisci();
    } catch (e) {
      if (i === 10) throw e;
      await new Promise((ok) => setTimeout(ok, 200));
    }
  }
}

const testoPrincipale = (app) =>
  app.esegui(
    `const m = document.querySelector("#app .shell main#contenuto"); return m ? m.innerText : null;`,
  );

test("the boot draws the first route and names the app edition", async () => {
  const cartelle = await cartelleTemporanee();
  const app = await avviaApp({ schermo, cartelle });
  try {
    const testo = await finché(() => testoPrincipale(app));
    assert.match(testo ?? "", /Bunch/);
    await writeFile(resolve(SCHERMATE, "desktop-app-bunch.png"), await app.schermata());
    await app.esegui(`location.hash = "#/impostazioni";`);
    const impostazioni = await finché(async () => {
      const t = await testoPrincipale(app);
      return t && /morvel \d+\.\d+\.\d+ · (app desktop|desktop app)/.test(t) ? t : undefined;
    });
    assert.ok(impostazioni, "the settings name the desktop app");
  } finally {
    await app.chiudi();
    await pulisci(cartelle);
  }
});

test("a close with nothing pending ends the app at once with code 0", async () => {
  const cartelle = await cartelleTemporanee();
  const app = await avviaApp({ schermo, cartelle });
  try {
    await finché(() => testoPrincipale(app));
    // The host holds the close while its flag is false; the page, with
    // nothing pending, answers the held close by ending the app.
    await app.invoca("imposta_puo_uscire", { valore: false });
    await app
      .esegui(
        `fetch("ipc://localhost/prova%3Achiudi", { method: "POST", body: "{}" }).catch(() => {});`,
      )
      .catch(() => {});
    assert.equal(await app.esito(), 0);
  } finally {
    await app.chiudi();
    await pulisci(cartelle);
  }
});

test("the settings survive a restart", async () => {
  const cartelle = await cartelleTemporanee();
  try {
    const prima = await avviaApp({ schermo, cartelle });
    try {
      await finché(() => testoPrincipale(prima));
      await prima.esegui(`location.hash = "#/impostazioni";`);
      const scelto = await finché(() =>
        prima.esegui(`
          const b = [...document.querySelectorAll('[role="group"] button')].find((x) => /Scuro|Dark/.test(x.textContent));
          if (!b) return false;
          b.click();
          return document.documentElement.dataset.tema === "scuro";`),
      );
      assert.ok(scelto, "dark theme chosen");
    } finally {
      await prima.chiudi();
    }
    const dopo = await avviaApp({ schermo, cartelle });
    try {
      const tema = await finché(async () => {
        if ((await testoPrincipale(dopo)) === null) return undefined;
        return dopo.esegui(`return document.documentElement.dataset.tema ?? "nessuno";`);
      });
      assert.equal(tema, "scuro");
      await writeFile(resolve(SCHERMATE, "desktop-app-scuro.png"), await dopo.schermata());
    } finally {
      await dopo.chiudi();
    }
  } finally {
    await pulisci(cartelle);
  }
});
