// The device registry in the real host: stored in the page's IndexedDB under
// the app's own origin, it keeps the device id, its name and the Bunches
// across a restart of the application.
//
// The interface does not load the registry by itself yet, so the test bundles
// the registry modules and runs them in the page.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { build } from "esbuild";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";

const MOTORE = resolve(import.meta.dirname, "../../engine");

let schermo;
let modulo;
before(async () => {
  schermo = await avviaXvfb();
  const r = await build({
    stdin: {
      contents: `import { ArchivioRegistro, Registro } from "./registro";
        globalThis.__registroProva = { Registro, ArchivioRegistro };`,
      resolveDir: MOTORE,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    target: "es2022",
    write: false,
  });
  modulo = r.outputFiles[0].text;
});
after(async () => {
  await schermo?.chiudi();
});

// Loads the registry in the page, applies the changes given, and answers it.
const USA_REGISTRO = `const [cambia, fatto] = arguments;
  const { Registro, ArchivioRegistro } = globalThis.__registroProva;
  const casuali = (n) => crypto.getRandomValues(new Uint8Array(n));
  (async () => {
    const r = await Registro.carica(new ArchivioRegistro(), casuali);
    if (cambia) {
      await r.impostaNomeDispositivo("Portatile di prova");
      await r.aggiungiCopia(
        { id: "AAAAAAAAAAAAAAAAAAAAAA", etichetta: "Casa" },
        { tipo: "disco", descrizione: "/home/prova/Casa.morvel", rif: "/home/prova/Casa.morvel", formato: "file" },
      );
    }
    return {
      dispositivo: r.dispositivo,
      nome: r.nomeDispositivo,
      bunch: r.cassaforti().map((v) => [v.id, v.etichetta, v.copie.map((c) => c.rif)]),
    };
  })().then(fatto, (e) => fatto({ errore: String(e) }));`;

async function conRegistro(app, cambia) {
  await app.esegui(modulo);
  return app.eseguiAsync(USA_REGISTRO, cambia);
}

async function bootFinito(app) {
  const fine = Date.now() + 20_000;
  while (Date.now() < fine) {
    const pronto = await app
      .esegui(`return document.querySelector("#app main#contenuto") !== null;`)
      .catch(() => false);
    if (pronto) return;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error("the interface did not finish booting");
}

test("the registry keeps the device id, its name and the Bunches across a restart", async () => {
  const cartelle = await cartelleTemporanee();
  try {
    let prima;
    const app = await avviaApp({ schermo, cartelle });
    try {
      // The interface's own boot creates and names the device on a first
      // run; let it finish, or its naming could land after the test's.
      await bootFinito(app);
      prima = await conRegistro(app, true);
      assert.equal(prima.errore, undefined);
      assert.match(prima.dispositivo, /^[a-z0-9]{8}$/);
      await app
        .esegui(
          `fetch("ipc://localhost/prova%3Achiudi", { method: "POST", body: "{}" }).catch(() => {});`,
        )
        .catch(() => {});
      assert.equal(await app.esito(), 0);
    } finally {
      await app.chiudi();
    }

    const dopo = await avviaApp({ schermo, cartelle });
    try {
      const letto = await conRegistro(dopo, false);
      assert.deepEqual(letto, {
        dispositivo: prima.dispositivo,
        nome: "Portatile di prova",
        bunch: [["AAAAAAAAAAAAAAAAAAAAAA", "Casa", ["/home/prova/Casa.morvel"]]],
      });
    } finally {
      await dopo.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});
