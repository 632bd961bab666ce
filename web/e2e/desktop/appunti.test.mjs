// The system clipboard of the real host, seen from outside the app with
// xclip: a copied secret is emptied only while the clipboard still holds it,
// whichever program holds it by then.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";

let schermo;
let cartelle;
let app;
before(async () => {
  const [codice] = await once(spawn("xclip", ["-version"], { stdio: "ignore" }), "close").catch(
    () => [-1],
  );
  assert.equal(codice, 0, "xclip is missing: run strumenti/dipendenze.sh");
  schermo = await avviaXvfb();
  cartelle = await cartelleTemporanee();
  app = await avviaApp({ schermo, cartelle });
});
after(async () => {
  await app?.chiudi();
  await cartelle?.pulisci();
  await schermo?.chiudi();
});

const SEGRETO = "pässwörd-42 🔑";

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

/**
 * Another program copies `testo` and holds the clipboard until it loses it
 * (or the returned function ends it).
 */
async function copiaDaFuori(testo) {
  const xclip = spawn("xclip", ["-selection", "clipboard", "-i", "-quiet"], {
    env: { ...process.env, DISPLAY: schermo.display },
    stdio: ["pipe", "ignore", "ignore"],
  });
  xclip.stdin.end(testo);
  const fine = Date.now() + 5000;
  while ((await leggiDaFuori()) !== testo) {
    assert.ok(Date.now() < fine, "xclip did not take the clipboard");
    await new Promise((ok) => setTimeout(ok, 50));
  }
  return async () => {
    if (xclip.exitCode !== null || xclip.signalCode !== null) return;
    xclip.kill();
    await once(xclip, "exit");
  };
}

async function chiama(nome, testo) {
  const r = await app.invoca(nome, { testo });
  assert.equal(r.stato, 200, JSON.stringify(r));
  return r.valore;
}

test("a copied secret reaches the system clipboard and is emptied while it is still there", async () => {
  assert.equal(await chiama("plugin:clipboard|scrivi", SEGRETO), null);
  assert.equal(await leggiDaFuori(), SEGRETO);
  assert.equal(await chiama("plugin:clipboard|svuota_se", SEGRETO), true);
  assert.equal(await leggiDaFuori(), "");
});

test("what the user copied since is left alone", async () => {
  await chiama("plugin:clipboard|scrivi", SEGRETO);
  const fine = await copiaDaFuori("indirizzo copiato dopo");
  try {
    assert.equal(await chiama("plugin:clipboard|svuota_se", SEGRETO), false);
    assert.equal(await leggiDaFuori(), "indirizzo copiato dopo");
  } finally {
    await fine();
  }
});

test("the secret is emptied also when another program holds it (a clipboard manager)", async () => {
  // The web view would read this as empty; the host reads the real text.
  await chiama("plugin:clipboard|scrivi", SEGRETO);
  const fine = await copiaDaFuori(SEGRETO);
  try {
    assert.equal(await chiama("plugin:clipboard|svuota_se", SEGRETO), true);
    assert.equal(await leggiDaFuori(), "");
  } finally {
    await fine();
  }
});

test("an empty clipboard, or a missing text, is answered and changes nothing", async () => {
  assert.equal(await chiama("plugin:clipboard|svuota_se", SEGRETO), false);
  const r = await app.invoca("plugin:clipboard|scrivi", {});
  assert.equal(r.stato, 400);
  assert.equal(r.testo, "command plugin:clipboard|scrivi missing required key testo");
});
