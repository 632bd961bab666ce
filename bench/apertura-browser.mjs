// Opening a Bunch of 10,000 logins, each its own segment, from a
// single-file replica in the browser's private storage, against the same
// bytes in a file in memory, in Chromium. The key derivation is left out
// (the same for both); each round opens a fresh replica, so the whole file
// is read and parsed.
//   node bench/apertura-browser.mjs [rounds]
import { appendFileSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "esbuild";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";

const giri = Number(process.argv[2] ?? 3);
const motore = resolve(import.meta.dirname, "../web/engine");
const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-"));
const NUMERO = 10_000;

const pagina = `
import { Cassaforte } from "./cassaforte";
import { sodioPronto } from "./cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "./formato";
import { FileBrowser, FileMemoria, FileReplica, LuogoMemoria } from "./luoghi";
const password = "Cavallo-Batteria-Graffetta-42";
function login(i) {
  const testata = testataVuota();
  testata.codice = String(i);
  testata.attr.descrizione.v = "Login numero " + i;
  testata.attr.urlAccesso.v = "https://esempio-" + i + ".it/accesso";
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("utente", "persona" + i + "@esempio.it"));
  corpo.elementi.push(nuovoElemento("password", "segreta-" + i, { segreto: true }));
  return { testata, corpo };
}
const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
async function apri(file, chiave, numero) {
  const t = performance.now();
  const replica = new FileReplica(file);
  const testata = await Cassaforte.leggiTestata(replica);
  const c = new Cassaforte(testata, replica, chiave.slice(), "benchbbb");
  await c.ricarica();
  const n = c.elenco().length;
  const ms = performance.now() - t;
  c.chiudi();
  if (n !== numero) throw new Error("attesi " + numero + " login, letti " + n);
  return ms;
}
window.misura = async (numero, giri) => {
  await sodioPronto();
  const memoria = new LuogoMemoria();
  const s = await Cassaforte.crea(memoria, { etichetta: "Prova", password, dispositivo: "benchaaa", kdf: { ops: 1, mem: 8192 } });
  for (let i = 1; i <= numero; i++) {
    const { testata, corpo } = login(i);
    await s.scriviOperazioni([s.preparaOp(null, testata, corpo)]);
  }
  s.chiudi();
  const inMemoria = new FileMemoria({ nome: "Prova.morvel" });
  await new FileReplica(inMemoria).scriviMolti([...memoria.file].map(([nome, dati]) => ({ nome, dati })));
  const byte = inMemoria.dati;
  const radice = await navigator.storage.getDirectory();
  await radice.removeEntry("Prova.morvel").catch(() => undefined);
  const h = await radice.getFileHandle("Prova.morvel", { create: true });
  const w = await h.createWritable();
  await w.write(byte);
  await w.close();
  const testata = await Cassaforte.leggiTestata(new FileReplica(new FileMemoria({ dati: byte })));
  const chiave = await Cassaforte.sblocca(testata, password);
  const browser = [], mem = [];
  for (let i = 0; i < giri; i++) {
    mem.push(await apri(new FileMemoria({ dati: byte }), chiave, numero));
    browser.push(await apri(new FileBrowser("browser", h, "Prova.morvel"), chiave, numero));
  }
  await radice.removeEntry("Prova.morvel");
  return { mb: byte.length / 1048576, browser: mediana(browser), memoria: mediana(mem) };
};`;

await build({
  stdin: { contents: pagina, resolveDir: motore, loader: "ts", sourcefile: "pagina.ts" },
  bundle: true,
  format: "esm",
  target: "es2022",
  outdir: cartella,
  entryNames: "pagina",
  logLevel: "error",
});
await writeFile(
  join(cartella, "index.html"),
  `<!doctype html><html><head><meta charset="utf-8"></head><body><script type="module" src="pagina.js"></script></body></html>`,
);

const server = await avviaServer(cartella);
const browser = await avviaChromium();
let esito;
try {
  const contesto = await browser.newContext();
  const p = await contesto.newPage();
  p.setDefaultTimeout(0);
  await p.goto(server.url);
  await p.waitForFunction(() => typeof window.misura === "function");
  esito = await p.evaluate(([n, g]) => window.misura(n, g), [NUMERO, giri]);
  await contesto.close();
} finally {
  await browser.close();
  await server.chiudi();
  await rm(cartella, { recursive: true, force: true });
}

console.log(`opening ${NUMERO} segments (${esito.mb.toFixed(1)} MB), median of ${giri}:`);
console.log(`  from private storage: ${esito.browser.toFixed(0)} ms`);
console.log(`  from a file in memory: ${esito.memoria.toFixed(0)} ms`);
console.log(`  ratio: ${(esito.browser / esito.memoria).toFixed(2)}× (target ≤ 1.5×)`);
appendFileSync(
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl"),
  JSON.stringify({
    cosa: `opening ${NUMERO} segments from private storage`,
    nostro: esito.browser,
    riferimento: "the same bytes in a file in memory",
    riferimentoMs: esito.memoria,
    obiettivo: 1.5,
  }) + "\n",
);
