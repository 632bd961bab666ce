import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "vite";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const MOTORE = resolve(import.meta.dirname, "../../engine");

// An opening of a Bunch with many logins opens their headers in a pool of
// workers. A small page built like the application's opens the same Bunch
// with the pool and then, with workers taken away, without it: the lists
// must be the same, a damaged header counted unreadable in both, and the
// pool's workers must have been started (and ended).
const ENTRATA = `
import { Cassaforte } from ${JSON.stringify(MOTORE + "/cassaforte/index.ts")};
import { aBase64url, byteCasuali, sodioPronto } from ${JSON.stringify(MOTORE + "/cripto/index.ts")};
import { corpoVuoto, testataVuota } from ${JSON.stringify(MOTORE + "/formato/index.ts")};
import { LuogoMemoria } from ${JSON.stringify(MOTORE + "/luoghi/index.ts")};
const password = "Cavallo-Batteria-Graffetta-42";
const Originale = globalThis.Worker;
const avviati = [];
const terminati = [];
globalThis.Worker = class extends Originale {
  constructor(url, opzioni) {
    super(url, opzioni);
    this.nome = String(url);
    avviati.push(this.nome);
  }
  terminate() {
    terminati.push(this.nome);
    super.terminate();
  }
};
async function prova() {
  await sodioPronto();
  const luogo = new LuogoMemoria();
  const c = await Cassaforte.crea(luogo, { etichetta: "Casa", password, dispositivo: "dispaaaa", kdf: { ops: 1, mem: 8192 } });
  const ops = [];
  for (let i = 0; i < 400; i++) {
    const t = testataVuota();
    t.codice = String(i % 390);
    t.attr.descrizione.v = (i % 2 ? "Città " : "citta ") + (i % 37);
    ops.push(c.preparaOp(null, t, corpoVuoto()));
  }
  await c.scriviOperazioni(ops);
  const op = c.trovaOp(c.elenco()[5].rec);
  await c.scriviOperazioni([{ ...op, id: "AAAAAAAAAAAAAAAA", hlc: c.orologio.avanza(), base: op.id, testata: aBase64url(byteCasuali(60)) }]);
  c.chiudi();
  const descrivi = (b) => JSON.stringify({ voci: b.elenco(true), illeggibili: [...b.illeggibili].sort() });
  const conPool = await Cassaforte.apri(luogo, password, "dispaaaa");
  // kept ahead by the pool, before the list is asked for: all but the damaged one
  const tenute = conPool.cacheTestate.size;
  const inParallelo = descrivi(conPool);
  await new Promise((r) => setTimeout(r, 0));
  const pool = avviati.filter((n) => n.includes("decifra-annidati"));
  const finiti = terminati.filter((n) => n.includes("decifra-annidati")).length;
  globalThis.Worker = undefined;
  const sola = await Cassaforte.apri(luogo, password, "dispaaaa");
  return { uguali: inParallelo === descrivi(sola), illeggibili: sola.illeggibili.size, voci: sola.elenco(true).length, pool: pool.length, finiti, tenute };
}
prova().then((r) => { globalThis.esito = r; }, (e) => { globalThis.esito = { guasto: String(e) }; });
`;

test("the headers opened by the pool give the list opened in place", async () => {
  const cartella = await mkdtemp(join(tmpdir(), "morvel-testate-"));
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
      define: { __MORVEL_PROVA__: "true", __MORVEL_GOOGLE_CLIENT_WEB__: '""' },
    });
    const file = await readdir(join(cartella, "dist", "assets"));
    assert.ok(
      file.some((f) => f.startsWith("decifra-annidati.worker")),
      "worker bundled: " + file.join(", "),
    );
    const pagina = await browser.newPage();
    await pagina.goto(server.url);
    await pagina.waitForFunction(() => globalThis.esito !== undefined, null, { timeout: 60000 });
    const esito = await pagina.evaluate(() => globalThis.esito);
    assert.equal(esito.guasto, undefined);
    assert.ok(esito.pool >= 1, "the pool started");
    assert.equal(esito.finiti, esito.pool, "every worker of the pool ended with the opening");
    assert.equal(esito.tenute, 399, "the pool opened the headers");
    assert.deepEqual(
      { uguali: esito.uguali, illeggibili: esito.illeggibili, voci: esito.voci },
      { uguali: true, illeggibili: 1, voci: 399 },
    );
  } finally {
    await browser.close();
    await server.chiudi();
    await rm(cartella, { recursive: true, force: true });
  }
});
