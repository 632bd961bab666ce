// The system clipboard of the real host, seen from outside the app with
// xclip: a copied secret is emptied only while the clipboard still holds it,
// whichever program holds it by then; it carries the hint that keeps it out
// of clipboard histories; locking the Bunch empties it at once.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import {
  apriConPassword,
  blocca,
  creaBunch,
  finché,
  nuovoLoginEditor,
  prepara,
} from "../comune/pagina-app.mjs";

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
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
});
after(async () => {
  await app?.chiudi();
  await cartelle?.pulisci();
  await schermo?.chiudi();
});

const SEGRETO = "pässwörd-42 🔑";

/** The clipboard's text as another program reads it; "" when it holds none. */
function leggiDaFuori(formato = null) {
  return new Promise((ok) => {
    execFile(
      "xclip",
      ["-selection", "clipboard", ...(formato ? ["-t", formato] : []), "-o"],
      { env: { ...process.env, DISPLAY: schermo.display }, timeout: 5000 },
      (errore, uscita) => ok(errore ? "" : uscita),
    );
  });
}

/** The formats the clipboard's owner offers, as a clipboard manager asks for them. */
const formati = async () => (await leggiDaFuori("TARGETS")).split("\n").filter(Boolean);
const SUGGERIMENTO = "x-kde-passwordManagerHint";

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

test("a secret is offered with the hint that keeps it out of clipboard histories; a plain copy is not", async () => {
  await chiama("plugin:clipboard|scrivi", "indirizzo qualunque");
  assert.ok(!(await formati()).includes(SUGGERIMENTO));
  assert.equal(
    (await app.invoca("plugin:clipboard|scrivi", { testo: SEGRETO, segreto: true })).stato,
    200,
  );
  assert.ok((await formati()).includes(SUGGERIMENTO));
  assert.equal(await leggiDaFuori(SUGGERIMENTO), "secret");
  assert.equal(await leggiDaFuori(), SEGRETO);
  await chiama("plugin:clipboard|svuota_se", SEGRETO);
});

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const PASSWORD_LOGIN = "Seconda-Chiave-77";

/** Presses the copy button of the detail's element `etichetta`. */
async function copiaElemento(etichetta) {
  await finché(
    () =>
      app.esegui(
        `const b = document.querySelector('.elemento button[aria-label="Copia ' + arguments[0] + '"]');
         if (!b) return false; b.click(); return true;`,
        etichetta,
      ),
    20_000,
    `copia di «${etichetta}»`,
  );
}

test("locking empties a copied secret at once, and leaves what the user copied since", async () => {
  await prepara(app);
  await creaBunch(app, PASSWORD);
  const dettaglio = await nuovoLoginEditor(app, "Posta", ["anna.rossi", PASSWORD_LOGIN]);

  // The delay of the settings (30 s) is far away: only the lock can empty it now.
  await copiaElemento("password");
  await finché(async () => (await leggiDaFuori()) === PASSWORD_LOGIN, 5_000, "segreto copiato");
  assert.ok((await formati()).includes(SUGGERIMENTO));
  const bloccato = Date.now();
  await blocca(app);
  await finché(async () => (await leggiDaFuori()) === "", 5_000, "appunti svuotati al blocco");
  assert.ok(Date.now() - bloccato < 10_000);

  // Something else copied after the secret stays through the lock.
  await apriConPassword(app, PASSWORD);
  await finché(() => app.esegui(`return location.hash === "#/login";`), 30_000, "Bunch aperto");
  await app.esegui(`location.hash = arguments[0]; return true;`, dettaglio);
  await copiaElemento("password");
  await finché(async () => (await leggiDaFuori()) === PASSWORD_LOGIN, 5_000, "segreto copiato");
  const fine = await copiaDaFuori("indirizzo copiato dopo");
  try {
    await blocca(app);
    await attendi(1_500);
    assert.equal(await leggiDaFuori(), "indirizzo copiato dopo");
  } finally {
    await fine();
  }
});
