// Appending a 1 KiB block to a single-file replica in the browser's private
// storage, in Chromium: into a file of 1, 10 and 50 MB against into an
// empty one, through the replica's own `FileBrowser.accoda` (size check,
// then the worker's sync access handle). Beside it, the same append through
// the writable stream the replica falls back to where there is no worker,
// and a bare sync access handle in a worker (the floor).
//   node bench/accoda-browser.mjs [rounds]
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { appendFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "esbuild";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";

const giri = Number(process.argv[2] ?? 7);
const luoghi = resolve(import.meta.dirname, "../web/engine/luoghi");
const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-"));
const MB = 1024 * 1024;
const DIMENSIONI = [0, 1 * MB, 10 * MB, 50 * MB];

const lavoratore = `
onmessage = async ({ data: { nome, giri } }) => {
  const radice = await navigator.storage.getDirectory();
  const h = await radice.getFileHandle(nome);
  const blocco = new Uint8Array(1024).fill(7);
  const tempi = [];
  for (let i = 0; i < giri; i++) {
    const t = performance.now();
    const a = await h.createSyncAccessHandle();
    a.write(blocco, { at: a.getSize() });
    a.flush();
    a.close();
    tempi.push(performance.now() - t);
  }
  postMessage(tempi);
};`;

const pagina = `
import { FileBrowser } from "./file-browser";
const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
async function riempi(radice, nome, n) {
  await radice.removeEntry(nome).catch(() => undefined);
  const h = await radice.getFileHandle(nome, { create: true });
  const w = await h.createWritable();
  const pezzo = new Uint8Array(Math.min(n, ${MB})).fill(1);
  for (let fatto = 0; fatto < n; fatto += pezzo.length) await w.write(pezzo);
  await w.close();
  return h;
}
function nelLavoratore(nome, giri) {
  const w = new Worker(URL.createObjectURL(new Blob([${JSON.stringify(lavoratore)}], { type: "text/javascript" })));
  return new Promise((ok, ko) => {
    w.onmessage = ({ data }) => { w.terminate(); ok(data); };
    w.onerror = (e) => { w.terminate(); ko(new Error(e.message)); };
    w.postMessage({ nome, giri });
  });
}
window.misura = async (dimensioni, giri) => {
  const radice = await navigator.storage.getDirectory();
  const blocco = new Uint8Array(1024).fill(9);
  const esiti = [];
  for (const n of dimensioni) {
    const nome = "bench-" + n + ".morvel";
    const h = await riempi(radice, nome, n);
    let lunghezza = n;
    const misuraCon = async (f) => {
      const tempi = [];
      for (let i = 0; i < giri; i++) {
        const t = performance.now();
        if (!(await f.accoda(lunghezza, blocco, lunghezza))) throw new Error("append refused");
        tempi.push(performance.now() - t);
        lunghezza += blocco.length;
      }
      return mediana(tempi);
    };
    const replica = await misuraCon(new FileBrowser("browser", h, nome));
    const flusso = await misuraCon(new FileBrowser("browser", h, nome, { accodaSincrono: async () => null }));
    const dimensione = (await h.getFile()).size;
    if (dimensione !== n + 2 * giri * 1024) throw new Error("wrong size " + dimensione);
    const sincrono = await nelLavoratore(nome, giri);
    await radice.removeEntry(nome);
    esiti.push({ n, replica, flusso, sincrono: mediana(sincrono) });
  }
  return esiti;
};`;

await build({
  stdin: { contents: pagina, resolveDir: luoghi, loader: "ts", sourcefile: "pagina.ts" },
  bundle: true,
  format: "esm",
  target: "es2022",
  outdir: cartella,
  entryNames: "pagina",
  logLevel: "error",
});
// The replica's worker, built beside the page under the name the page asks for.
await build({
  entryPoints: [join(luoghi, "accoda-sincrono.worker.ts")],
  bundle: true,
  format: "esm",
  target: "es2022",
  outfile: join(cartella, "accoda-sincrono.worker.js"),
  logLevel: "error",
});
const js = join(cartella, "pagina.js");
const codice = await readFile(js, "utf8");
if (!codice.includes("./accoda-sincrono.worker.ts")) throw new Error("worker URL not found");
await writeFile(
  js,
  codice.replaceAll("./accoda-sincrono.worker.ts", "./accoda-sincrono.worker.js"),
);
await writeFile(
  join(cartella, "index.html"),
  `<!doctype html><html><head><meta charset="utf-8"></head><body><script type="module" src="pagina.js"></script></body></html>`,
);

const server = await avviaServer(cartella);
const browser = await avviaChromium();
let esiti;
try {
  const contesto = await browser.newContext();
  const p = await contesto.newPage();
  await p.goto(server.url);
  await p.waitForFunction(() => typeof window.misura === "function");
  esiti = await p.evaluate(([d, g]) => window.misura(d, g), [DIMENSIONI, giri]);
  await contesto.close();
} finally {
  await browser.close();
  await server.chiudi();
  await rm(cartella, { recursive: true, force: true });
}

const risultati =
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl");
const vuoto = esiti.find((e) => e.n === 0);
const ms = (x) => x.toFixed(1).padStart(7) + " ms";
console.log(`1 KiB appended to a private-storage replica, median of ${giri}:`);
console.log(`  size     replica     writable stream (fallback)   bare sync access handle`);
for (const e of esiti) {
  const nome = e.n === 0 ? "empty" : `${e.n / MB} MB`;
  console.log(
    `  ${nome.padEnd(8)} ${ms(e.replica)}  ${ms(e.flusso)}                   ${ms(e.sincrono)}`,
  );
  if (e.n === 0) continue;
  appendFileSync(
    risultati,
    JSON.stringify({
      cosa: `1 KiB appended to a private-storage replica of ${nome}`,
      nostro: e.replica,
      riferimento: "the same into an empty one",
      riferimentoMs: vuoto.replica,
      obiettivo: 2,
    }) + "\n",
  );
}
