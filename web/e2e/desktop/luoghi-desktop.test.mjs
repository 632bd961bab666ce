// The desktop application offers disk places only. Its web view's user
// agent reads like Safari's, and the page has the browser's storage calls,
// so a page that asked the browser what it can do would offer the
// browser's private storage (and warn about Safari) inside the app. The
// create and add dialogs of the real host must offer the disk (and Drive,
// when configured), never a kind that keeps the Bunch inside the web view.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { finché, prepara } from "../comune/pagina-app.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
// Kinds that live in the browser: none belongs in the desktop app.
const TIPI_BROWSER = ["cartella", "browser", "aprisalva"];

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

// The kinds the open place dialog offers, with their visible texts.
const SCELTE = `
  window.__prova.scelte = function () {
    const d = this.dialogo();
    const b = d ? [...d.querySelectorAll(".scelta[data-tipo]")] : [];
    return b.length ? { tipi: b.map((x) => x.dataset.tipo), testo: d.textContent } : null;
  };
  return true;`;

function soloDisco(offerte, dialogo) {
  assert.ok(offerte.tipi.includes("disco"), `${dialogo}: manca il disco (${offerte.tipi})`);
  for (const t of offerte.tipi) {
    assert.ok(["disco", "drive"].includes(t), `${dialogo}: offre «${t}»`);
  }
  for (const t of TIPI_BROWSER) assert.ok(!offerte.tipi.includes(t), `${dialogo}: offre «${t}»`);
  assert.doesNotMatch(offerte.testo, /Archivio di questo browser|Safari|apri e salva/);
}

async function annulla(app) {
  await app.esegui(`return __prova.clicca("Annulla", __prova.dialogo());`);
  await finché(() => app.esegui(`return __prova.dialogo() === null;`), 10_000, "dialogo chiuso");
}

test("the create and add dialogs of the desktop app offer disk places only", async () => {
  const cartelle = await cartelleTemporanee();
  const app = await avviaApp({ schermo, cartelle });
  try {
    await prepara(app, SCELTE);

    // Create: the form first, then the place dialog.
    await finché(
      () => app.esegui(`return __prova.clicca("Crea un Bunch");`),
      20_000,
      "pulsante Crea",
    );
    await finché(
      () => app.esegui(`return __prova.dialogo()?.querySelector('[name="password"]') != null;`),
      10_000,
      "modulo",
    );
    await app.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('[name="password"]'), arguments[0]);
       __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[0]);
       const c = d.querySelector('[name="capito"]'); c.checked = true; c.dispatchEvent(new Event("change"));
       d.querySelector("form").requestSubmit();
       return true;`,
      PASSWORD,
    );
    const crea = await finché(() => app.esegui(`return __prova.scelte();`), 10_000, "scelta crea");
    soloDisco(crea, "crea");
    await annulla(app);

    // Add an existing replica: the place dialog straight away.
    await finché(
      () => app.esegui(`return __prova.clicca("Aggiungi una replica esistente");`),
      10_000,
      "pulsante Aggiungi",
    );
    const aggiungi = await finché(
      () => app.esegui(`return __prova.scelte();`),
      10_000,
      "scelta aggiungi",
    );
    soloDisco(aggiungi, "aggiungi");
    await annulla(app);
  } finally {
    await app.chiudi();
    await cartelle.pulisci();
  }
});
