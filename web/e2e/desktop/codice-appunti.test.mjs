// A one-time code copied from a login's detail in the real host: the system
// clipboard, read from outside the app with xclip, holds exactly the code
// (the one oathtool gives for that moment), keeps it for the delay chosen in
// the settings and no longer holds it after. That what the user copied in the
// meantime is left alone is checked once, for any secret, in appunti.test.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { apriEditorNuovo, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";

// The shortest delay the settings offer.
const RITARDO_S = 15;
const SEME = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

let schermo;
let cartelle;
let app;
before(async () => {
  schermo = await avviaXvfb();
  cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
});
after(async () => {
  await app?.chiudi();
  await cartelle?.pulisci();
  await schermo?.chiudi();
});

/** The clipboard's text as another program reads it; "" when it holds none. */
function leggiDaFuori() {
  return new Promise((ok) => {
    execFile(
      "xclip",
      ["-selection", "clipboard", "-o"],
      { env: { ...process.env, DISPLAY: schermo.display }, timeout: 5000 },
      (errore, uscita) => ok(errore ? "" : uscita),
    );
  });
}

const oathtool = (secondi) =>
  execFileSync("oathtool", ["--totp", "-b", SEME, "-N", `@${secondi}`], {
    encoding: "utf8",
  }).trim();

test("a code copied from the detail leaves the clipboard after the chosen delay", async () => {
  await prepara(app);
  await creaBunch(app, "Tramonto-viola-sul-lago-42!");
  await apriEditorNuovo(app);
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), "Esempio");
     __prova.scrivi(f.querySelectorAll(".elemento__etichetta-input")[0], "2FA");
     __prova.scrivi(f.querySelectorAll(".elemento__valore-input")[0], arguments[0]);
     f.requestSubmit();
     return true;`,
    SEME,
  );
  const dettaglio = await finché(
    () =>
      app.esegui(
        `return document.querySelector(".totp__codice") != null && location.hash.startsWith("#/login/") ? location.hash : null;`,
      ),
    20_000,
    "dettaglio con il codice",
  );

  // The delay is chosen as a user does, on the settings screen.
  await app.esegui(`location.hash = "#/impostazioni"; return true;`);
  await finché(
    () =>
      app.esegui(
        `const g = document.querySelector('[role="group"][aria-label="Svuota gli appunti"]');
         const b = g && [...g.querySelectorAll("button")].find((x) => x.textContent.trim() === arguments[0]);
         if (!b) return false;
         b.click();
         return true;`,
        `${RITARDO_S} s`,
      ),
    10_000,
    "scelta del ritardo",
  );
  assert.equal(
    await app.esegui(
      `return JSON.parse(localStorage.getItem("morvel.impostazioni")).appuntiSecondi;`,
    ),
    RITARDO_S,
  );
  await app.esegui(`location.hash = arguments[0]; return true;`, dettaglio);

  // Copied away from a period's edge, so the code is the one of that moment.
  await finché(
    () =>
      app.esegui(
        `const s = parseInt(document.querySelector(".totp__secondi")?.textContent ?? "", 10);
         return s > 5;`,
      ),
    30_000,
    "codice lontano dalla fine del periodo",
  );
  const prima = Date.now();
  await app.esegui(
    `document.querySelector('.totp button[aria-label="Copia il codice 2FA"]').click(); return true;`,
  );
  const atteso = oathtool(Math.floor(prima / 1000));
  const copiato = await finché(
    async () => ((await leggiDaFuori()) === atteso ? true : null),
    5_000,
    "codice negli appunti",
  );
  assert.equal(copiato, true);

  // Still there well inside the delay…
  await attendi(Math.max(0, prima + (RITARDO_S - 5) * 1000 - Date.now()));
  assert.equal(await leggiDaFuori(), atteso, "svuotati prima del ritardo scelto");

  // …and gone soon after it.
  await finché(
    async () => (await leggiDaFuori()) === "",
    15_000,
    "appunti svuotati dopo il ritardo",
  );
  assert.ok(
    Date.now() - prima >= RITARDO_S * 1000,
    `svuotati dopo ${Date.now() - prima} ms, prima dei ${RITARDO_S} s scelti`,
  );
});
