import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "vite";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const LUOGHI = resolve(import.meta.dirname, "../../engine/luoghi/index.ts");
const CRIPTO = resolve(import.meta.dirname, "../../engine/cripto/index.ts");
const FORMATO = resolve(import.meta.dirname, "../../engine/formato/index.ts");

// The browser places over Chromium's real private file system: what the
// unit tests' small fake cannot prove is that the browser's handles, streams
// and web locks behave as the places expect.
const ENTRATA = `
import * as L from ${JSON.stringify(LUOGHI)};
import { codificaUtf8, decodificaUtf8, sodioPronto } from ${JSON.stringify(CRIPTO)};
import { leggiContenitore } from ${JSON.stringify(FORMATO)};
const byte = (s) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: byte('{"formato":"morvel/1"}\\n') };
const seg = (n) => ({ nome: "seg/" + n + ".kz", dati: byte(n) });
async function prova() {
  await sodioPronto();
  const r = {};
  const fabbrica = new L.Fabbrica();

  // A folder replica in private storage.
  await L.cartellaBrowser("abc", true);
  r.cartelle = await L.cartelleBrowser();
  const luogo = await fabbrica.apri({ tipo: "browser", rif: "abc", descrizione: "Archivio" });
  r.scritto = [await luogo.scriviSeNonEsiste("seg/a.kz", byte("uno")),
               await luogo.scriviSeNonEsiste("seg/a.kz", byte("due"))];
  r.letto = decodificaUtf8(await luogo.leggi("seg/a.kz"));
  r.elenco = await luogo.elenca("seg");
  r.assente = [await luogo.elenca("dep"), await luogo.leggi("dep/x.kz")];
  await luogo.distruggi();
  r.dopoDistruggi = await L.cartelleBrowser();
  try { await fabbrica.apri({ tipo: "browser", rif: "abc" }); } catch (e) { r.rifiuto = e.message; }

  // A single-file replica at the root, written by two places at once.
  await L.fileBrowser("Personale.morvel", true);
  const copia = { tipo: "browser", rif: "Personale.morvel", formato: "file", descrizione: "Personale.morvel" };
  const a = await fabbrica.apriFile(copia);
  await a.scriviMolti([testata]);
  const b = await fabbrica.apriFile(copia);
  await Promise.all([a.scriviMolti([seg("a")]), b.scriviMolti([seg("b")])]);
  const dati = await a.file.leggi();
  r.firma = decodificaUtf8(dati.subarray(0, 10));
  r.blocchi = leggiContenitore(dati).blocchi.map((x) => x.nome).sort();
  r.accodaVecchia = await a.file.accoda(10, byte("x"), 10);
  r.lunghezzaUguale = (await a.file.leggi()).length === dati.length;
  r.elencoFile = await L.fileBrowserElenco();
  await a.distruggi();
  r.dopoFile = await L.fileBrowserElenco();

  // A handle kept as a picked file: its permission is asked of the browser.
  const preso = await (await navigator.storage.getDirectory()).getFileHandle("Preso.morvel", { create: true });
  const picked = await fabbrica.apriFile({ tipo: "cartella", rif: preso, formato: "file", descrizione: "Preso" });
  await picked.scriviMolti([testata]);
  r.preso = leggiContenitore(await picked.file.leggi()).blocchi.map((x) => x.nome);
  r.stessaVoce = await L.stessaVoceDi(preso, [await L.fileBrowser("Preso.morvel", false)]);

  // Open-and-save: the store keeps the file in the browser's database.
  const rif = await L.registraApriSalva("Casa.morvel", null);
  const casa = await fabbrica.apriFile({ tipo: "cartella", rif, formato: "file", descrizione: "Casa" });
  await casa.scriviMolti([testata, seg("c")]);
  r.persistente = L.apriSalvaPersistente();
  r.daSalvare = L.daSalvareApriSalva().map((v) => v.nome);
  localStorage.setItem("rif", rif);
  return r;
}
async function dopo() {
  await sodioPronto();
  const rif = localStorage.getItem("rif");
  await L.caricaApriSalva();
  const v = await L.leggiApriSalva(L.chiaveApriSalva(rif));
  return { nome: v.nome, daSalvare: v.daSalvare, blocchi: leggiContenitore(v.dati).blocchi.map((x) => x.nome) };
}
(localStorage.getItem("rif") ? dopo() : prova()).then((r) => { globalThis.esito = r; }, (e) => { globalThis.esito = { guasto: String(e && e.stack || e) }; });
`;

test("browser places over the real private file system", async () => {
  const cartella = await mkdtemp(join(tmpdir(), "morvel-archivio-"));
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
      define: { __MORVEL_PROVA__: "false", __MORVEL_GOOGLE_CLIENT_WEB__: '""' },
      build: { outDir: join(cartella, "dist"), target: "es2022" },
      worker: { format: "es" },
    });
    const pagina = await browser.newPage();
    await pagina.goto(server.url);
    await pagina.waitForFunction(() => globalThis.esito !== undefined, null, { timeout: 30000 });
    const esito = await pagina.evaluate(() => globalThis.esito);
    assert.deepEqual(esito, {
      cartelle: ["abc"],
      scritto: [true, false],
      letto: "uno",
      elenco: ["a.kz"],
      assente: [[], null],
      dopoDistruggi: [],
      rifiuto: "Replica non più presente nell'archivio del browser.",
      firma: "MORVEL-F1\n",
      blocchi: ["morvel.json", "seg/a.kz", "seg/b.kz"],
      accodaVecchia: false,
      lunghezzaUguale: true,
      elencoFile: ["Personale.morvel"],
      dopoFile: [],
      preso: ["morvel.json"],
      stessaVoce: true,
      persistente: true,
      daSalvare: ["Casa.morvel"],
    });
    // The next page finds the open-and-save copy in the database.
    await pagina.reload();
    await pagina.waitForFunction(() => globalThis.esito !== undefined, null, { timeout: 30000 });
    assert.deepEqual(await pagina.evaluate(() => globalThis.esito), {
      nome: "Casa.morvel",
      daSalvare: true,
      blocchi: ["morvel.json", "seg/c.kz"],
    });
  } finally {
    await browser.close();
    await server.chiudi();
    await rm(cartella, { recursive: true, force: true });
  }
});
