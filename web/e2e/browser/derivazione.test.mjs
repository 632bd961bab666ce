import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "vite";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const MOTORE = resolve(import.meta.dirname, "../../engine/cripto/index.ts");

// The page derives keys in a worker so that Argon2id does not freeze it. A
// small page built like the application's checks that the worker is bundled,
// starts, and gives the same key as the page's own derivation and as native
// libsodium. The first derivation runs before the page's library is ready:
// only the worker can answer it.
const ENTRATA = `
import { derivaChiave, derivaChiaveAsincrona, inHex, sodioPronto } from ${JSON.stringify(MOTORE)};
const sale = Uint8Array.from({ length: 16 }, (_, i) => i);
const password = "correct horse battery staple — è";
async function prova() {
  const nelLavoratore = inHex(await derivaChiaveAsincrona(password, sale, 2, 65536));
  await sodioPronto();
  const inPagina = inHex(derivaChiave(password, sale, 2, 65536));
  let errore = "";
  try { await derivaChiaveAsincrona("x", sale, 0, 8192); } catch (e) { errore = e.message; }
  return { nelLavoratore, inPagina, errore };
}
prova().then((r) => { globalThis.esito = r; }, (e) => { globalThis.esito = { guasto: String(e) }; });
`;

test("keys derived in the page's worker equal those derived in place", async () => {
  const cartella = await mkdtemp(join(tmpdir(), "morvel-derivazione-"));
  const server = await avviaServer(join(cartella, "dist"));
  const browser = await avviaChromium();
  try {
    await writeFile(
      join(cartella, "index.html"),
      '<!doctype html><script type="module" src="./entrata.ts"></script>',
    );
    await writeFile(join(cartella, "entrata.ts"), ENTRATA);
    await build({
      root: cartella,
      configFile: false,
      logLevel: "silent",
      base: "./",
      build: { outDir: join(cartella, "dist"), target: "es2022" },
      worker: { format: "es" },
    });
    const file = await readdir(join(cartella, "dist", "assets"));
    assert.ok(
      file.some((f) => f.startsWith("derivazione.worker")),
      "worker bundled: " + file.join(", "),
    );
    const pagina = await browser.newPage();
    await pagina.goto(server.url);
    await pagina.waitForFunction(() => globalThis.esito !== undefined, null, { timeout: 30000 });
    const esito = await pagina.evaluate(() => globalThis.esito);
    const nativo = "9243e5af20c9f7d8dde51ea8feb379bda899327fe4d09d7d5b4c67bdfb647511";
    assert.deepEqual(esito, {
      nelLavoratore: nativo,
      inPagina: nativo,
      errore: "Parametri Argon2id troppo deboli.",
    });
  } finally {
    await browser.close();
    await server.chiudi();
    await rm(cartella, { recursive: true, force: true });
  }
});
