// The browser bridge from a real Chromium: a tiny unpacked extension, whose
// key gives an identifier of our own, calls `chrome.runtime.sendNativeMessage`;
// Chromium finds the bridge host through a manifest written here for that
// identifier and starts it (`morvel chrome-extension://<id>/`). With the
// application stopped the host answers that the application is closed; with
// it running under Xvfb the status comes back. Then the extension pairs (the
// test clicks "Collega" in the application's dialog) and, with a Bunch open,
// saves a login and gets it back for the page: every message a host of its
// own, as Chromium starts one per `sendNativeMessage`.
//
// If this Chromium cannot load an unpacked extension the test says why and is
// skipped: it never passes without the round trip having happened.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createHash, generateKeyPairSync } from "node:crypto";
import { access, mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { chromium } from "playwright-core";
import {
  BINARIO_PROVA,
  ambiente,
  avviaApp,
  avviaXvfb,
  cartelleTemporanee,
} from "../comune/desktop.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";

const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";
const NOME_HOST = "app.morvel";
const PASSWORD_BUNCH = "Tramonto-viola-sul-lago-42!";
const PAGINA = "https://posta.example.org/accesso";

/**
 * The identifier Chromium gives an extension with public key `der` (SPKI,
 * DER): the first 32 hex digits of its SHA-256, each digit 0–f written as
 * a letter a–p.
 */
function idEstensione(der) {
  return [...createHash("sha256").update(der).digest("hex").slice(0, 32)]
    .map((c) => String.fromCharCode(97 + parseInt(c, 16)))
    .join("");
}

/** Writes the extension into `cartella` and answers its identifier. */
async function scriviEstensione(cartella) {
  const { publicKey } = generateKeyPairSync("rsa", { modulusLength: 2048 });
  const der = publicKey.export({ type: "spki", format: "der" });
  await mkdir(cartella, { recursive: true });
  await writeFile(
    join(cartella, "manifest.json"),
    JSON.stringify({
      manifest_version: 3,
      name: "morvel prova del ponte",
      version: "1.0",
      key: der.toString("base64"),
      permissions: ["nativeMessaging"],
      background: { service_worker: "sfondo.js" },
    }),
  );
  // The worker only keeps the extension alive and visible to the test.
  await writeFile(join(cartella, "sfondo.js"), "self.addEventListener('install', () => {});\n");
  await writeFile(
    join(cartella, "pagina.html"),
    '<!doctype html><meta charset="utf-8"><title>ponte</title>\n',
  );
  return idEstensione(der);
}

/**
 * The host's manifest for `id`, in the per-user folder Chromium on Linux
 * reads: `<user-data-dir>/NativeMessagingHosts`.
 */
async function scriviManifestoHost(datiUtente, id) {
  const cartella = join(datiUtente, "NativeMessagingHosts");
  await mkdir(cartella, { recursive: true });
  await writeFile(
    join(cartella, `${NOME_HOST}.json`),
    JSON.stringify({
      name: NOME_HOST,
      description: "morvel (prova)",
      path: BINARIO_PROVA,
      type: "stdio",
      allowed_origins: [`chrome-extension://${id}/`],
    }),
  );
}

/**
 * Starts Chromium with the extension loaded and answers the context and a
 * page of the extension, or the reason the extension could not be loaded.
 */
async function avviaChromium({ env, datiUtente, estensione, id }) {
  const contesto = await chromium.launchPersistentContext(datiUtente, {
    executablePath: CHROMIUM,
    headless: false,
    env,
    ignoreDefaultArgs: ["--disable-extensions"],
    args: [
      `--disable-extensions-except=${estensione}`,
      `--load-extension=${estensione}`,
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
    ],
    timeout: 60_000,
  });
  try {
    let lavoratore = contesto.serviceWorkers().find((w) => w.url().includes(id));
    lavoratore ??= await contesto
      .waitForEvent("serviceworker", {
        predicate: (w) => w.url().includes(id),
        timeout: 20_000,
      })
      .catch(() => undefined);
    if (lavoratore === undefined) {
      await contesto.close();
      return { perché: "il service worker dell'estensione non è partito" };
    }
    const pagina = await contesto.newPage();
    await pagina.goto(`chrome-extension://${id}/pagina.html`);
    return { contesto, pagina };
  } catch (errore) {
    await contesto.close();
    return { perché: String(errore?.message ?? errore) };
  }
}

/** Sends `messaggio` to the bridge host from the extension's page. */
function manda(pagina, messaggio) {
  return pagina.evaluate(
    ([nome, m]) =>
      new Promise((ok) =>
        chrome.runtime.sendNativeMessage(nome, m, (risposta) =>
          ok(risposta ?? { erroreChromium: chrome.runtime.lastError?.message }),
        ),
      ),
    [NOME_HOST, messaggio],
  );
}

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

test("Chromium's extension reaches the bridge host, pairs, then saves and fills a login", async (t) => {
  try {
    await access(CHROMIUM);
  } catch {
    t.skip(`CHROMIUM ASSENTE: ${CHROMIUM} non esiste, il ponte con Chromium non è provato`);
    return;
  }
  const cartelle = await cartelleTemporanee();
  const datiUtente = join(cartelle.radice, "chromium");
  const estensione = join(cartelle.radice, "estensione");
  let app;
  let avvio;
  try {
    const id = await scriviEstensione(estensione);
    await scriviManifestoHost(datiUtente, id);
    // The test build's file dialog answers with this folder: the Bunch lands here.
    const dove = join(cartelle.radice, "bunch");
    await mkdir(dove, { recursive: true });
    const extra = { MORVEL_PROVA_DIALOGHI: dove };
    const env = ambiente(schermo, cartelle, extra);
    avvio = await avviaChromium({ env, datiUtente, estensione, id });
    if (avvio.perché !== undefined) {
      const motivo = `CHROMIUM NON CARICA L'ESTENSIONE: ${avvio.perché}`;
      process.stderr.write(`\n*** ${motivo} — prova del ponte con Chromium SALTATA ***\n\n`);
      t.skip(motivo);
      return;
    }

    // The application is not running: the host is started but finds no one.
    const chiusa = await manda(avvio.pagina, { tipo: "stato", n: 1 });
    assert.equal(chiusa.errore, "chiusa", JSON.stringify(chiusa));
    assert.equal(chiusa.n, 1);

    app = await avviaApp({ schermo, cartelle, env: extra });
    await prepara(app);
    assert.deepEqual(await manda(avvio.pagina, { tipo: "stato", n: 2 }), {
      abbinato: false,
      aperto: false,
      bunch: "",
      n: 2,
    });

    // Pairing: the host waits for the person, who sees the four digits and
    // clicks "Collega"; the answer carries the extension's token.
    const abbinamento = manda(avvio.pagina, {
      tipo: "abbina",
      codice: "3917",
      browser: "Chromium",
      n: 3,
    });
    const cifre = await finché(
      () =>
        app.esegui(`return __prova.dialogo()?.querySelector(".codice-abbinamento")?.textContent;`),
      20_000,
      "dialogo di abbinamento",
    );
    assert.equal(cifre, "3917");
    assert.equal(await app.esegui(`return __prova.clicca("Collega", __prova.dialogo());`), true);
    const abbinato = await abbinamento;
    const { gettone } = abbinato;
    assert.equal(typeof gettone, "string", JSON.stringify(abbinato));
    assert.equal(abbinato.n, 3);

    assert.deepEqual(await manda(avvio.pagina, { tipo: "cerca", gettone, url: PAGINA, n: 4 }), {
      errore: "bloccato",
      n: 4,
    });

    await creaBunch(app, PASSWORD_BUNCH);
    assert.deepEqual(await manda(avvio.pagina, { tipo: "stato", gettone, n: 5 }), {
      abbinato: true,
      aperto: true,
      bunch: "Personale",
      n: 5,
    });

    const credenziali = { utente: "anna@example.org", password: "Zx9!dal-vero-chromium" };
    assert.deepEqual(
      await manda(avvio.pagina, { tipo: "salva", gettone, url: PAGINA, ...credenziali, n: 6 }),
      { esito: "creato", nome: "posta.example.org", n: 6 },
    );
    const trovate = await manda(avvio.pagina, { tipo: "cerca", gettone, url: PAGINA, n: 7 });
    assert.equal(trovate.voci?.length, 1, JSON.stringify(trovate));
    assert.equal(trovate.voci[0].nome, "posta.example.org");
    assert.deepEqual(
      await manda(avvio.pagina, {
        tipo: "valori",
        gettone,
        url: PAGINA,
        rec: trovate.voci[0].rec,
        n: 8,
      }),
      { ...credenziali, n: 8 },
    );
  } finally {
    await avvio?.contesto?.close();
    await app?.chiudi();
    await cartelle.pulisci();
  }
});
