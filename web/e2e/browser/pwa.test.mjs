// The installable web app: both manifests as the browser reads them, and
// the service worker, registered and answering with the network gone.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const ICONE = [
  { src: "icona.svg", sizes: "any", purpose: "any" },
  { src: "icona-192.png", sizes: "192x192" },
  { src: "icona-512.png", sizes: "512x512", purpose: "any" },
  { src: "icona-maskable-512.png", sizes: "512x512", purpose: "maskable" },
];

const MANIFESTI = {
  "manifest.webmanifest": {
    name: "morvel",
    short_name: "morvel",
    description: "Le tue chiavi, tutte in un mazzo: login cifrati dove vuoi tu, senza server.",
    start_url: "./",
    scope: "./",
    display: "standalone",
    background_color: "#f4fbfa",
    theme_color: "#006a6a",
    icons: ICONE,
  },
  "morvlini/manifest.webmanifest": {
    name: "morvlini",
    short_name: "morvlini",
    description:
      "La chiave in tasca: i tuoi login nel telefono, con una copia al sicuro nel tuo Google Drive.",
    start_url: "../",
    scope: "../",
    display: "standalone",
    background_color: "#fff8f5",
    theme_color: "#8b5000",
    icons: ICONE,
  },
};

describe("the installable web app", () => {
  test("both manifests read back as fixed, and every icon they name is served as an image", async () => {
    const server = await avviaServer();
    const browser = await avviaChromium();
    try {
      const pagina = await browser.newPage();
      await pagina.goto(server.url);
      const letto = await pagina.evaluate(async (nomi) => {
        const esito = {};
        for (const nome of nomi) {
          const risposta = await fetch(`./${nome}`);
          const manifesto = await risposta.json();
          const icone = [];
          for (const icona of manifesto.icons) {
            const r = await fetch(new URL(icona.src, risposta.url));
            icone.push([r.status, r.headers.get("Content-Type")]);
          }
          esito[nome] = { manifesto, icone };
        }
        esito.collegato = document.querySelector('link[rel="manifest"]').href;
        return esito;
      }, Object.keys(MANIFESTI));
      for (const [nome, atteso] of Object.entries(MANIFESTI)) {
        assert.deepEqual(letto[nome].manifesto, atteso, nome);
        assert.deepEqual(letto[nome].icone, [
          [200, "image/svg+xml"],
          [200, "image/png"],
          [200, "image/png"],
          [200, "image/png"],
        ]);
      }
      // The page links its own identity only.
      assert.equal(letto.collegato, `${server.url}manifest.webmanifest`);
    } finally {
      await browser.close();
      await server.chiudi();
    }
  });

  test("the service worker takes control, and offline a new page opens from the cache while a missing script fails", async () => {
    const server = await avviaServer();
    const browser = await avviaChromium();
    try {
      const contesto = await browser.newContext();
      const pagina = await contesto.newPage();
      await pagina.goto(server.url);
      // The boot registers only over https; 127.0.0.1 is a secure context,
      // so the test registers the same file itself.
      await pagina.evaluate(async () => {
        await navigator.serviceWorker.register("./sw.js");
        await navigator.serviceWorker.ready;
      });
      await pagina.waitForFunction(() => navigator.serviceWorker.controller !== null);
      // A load under the worker's control puts the page and its files in the cache.
      await pagina.reload();
      await pagina.waitForFunction(async () => {
        const cache = await caches.open("morvel-v1");
        const percorsi = (await cache.keys()).map((r) => new URL(r.url).pathname);
        return ["/", "/assets/index-", "/assets/core-", ".css"].every((p) =>
          percorsi.some((x) => (p === "/" ? x === "/" : x.includes(p))),
        );
      });
      assert.deepEqual(await pagina.evaluate(() => caches.keys()), ["morvel-v1"]);

      await server.chiudi();

      const offline = await contesto.newPage();
      await offline.goto(`${server.url}mai-visto?x=1`);
      // The root page came from the cache, and its module ran from the cache too.
      assert.equal(await offline.title(), "morvel");
      await offline.waitForFunction(
        () => document.getElementById("app")?.textContent !== "morvel ha bisogno di JavaScript.",
      );
      const esiti = await offline.evaluate(async () => {
        const prova = (url) =>
          fetch(url).then(
            async (r) => `${r.status} ${r.headers.get("Content-Type")}`,
            () => "rete",
          );
        const css = document.querySelector('link[rel="stylesheet"]').href;
        return { mancante: await prova("./assets/mancante.js"), css: await prova(css) };
      });
      assert.equal(esiti.mancante, "rete");
      assert.match(esiti.css, /^200 text\/css/);
    } finally {
      await browser.close();
      await server.chiudi().catch(() => undefined);
    }
  });
});
