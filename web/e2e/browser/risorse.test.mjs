// The page in a browser: it reaches nothing outside its own origin, its
// fonts load from its own files, and its own policy is in force.
import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

describe("the page's resources", () => {
  let server;
  let browser;
  let pagina;
  const richieste = [];
  const fuori = [];

  before(async () => {
    server = await avviaServer();
    browser = await avviaChromium();
    const contesto = await browser.newContext();
    const origine = new URL(server.url).origin;
    // Whatever would leave the origin is recorded and stopped here.
    await contesto.route("**/*", (route) => {
      const url = route.request().url();
      if (new URL(url).origin === origine) return route.continue();
      fuori.push(url);
      return route.abort();
    });
    await contesto.addInitScript(() => {
      window.__violazioni = [];
      document.addEventListener("securitypolicyviolation", (e) =>
        window.__violazioni.push(`${e.effectiveDirective} ${e.blockedURI}`),
      );
    });
    pagina = await contesto.newPage();
    pagina.on("request", (r) => richieste.push(r.url()));
    await pagina.goto(server.url, { waitUntil: "networkidle" });
  });

  after(async () => {
    await browser?.close();
    await server?.chiudi();
  });

  test("loads the module, its preload, the style sheet and the icons, all from its own origin", async () => {
    const origine = new URL(server.url).origin;
    const percorsi = richieste
      .map((u) => new URL(u))
      .filter((u) => u.origin === origine)
      .map((u) => u.pathname);
    for (const atteso of [
      /^\/$/,
      /^\/assets\/index-.*\.js$/,
      /^\/assets\/core-.*\.js$/,
      /^\/assets\/index-.*\.css$/,
    ]) {
      assert.ok(
        percorsi.some((p) => atteso.test(p)),
        `no request for ${atteso}: ${percorsi.join(" ")}`,
      );
    }
    // The dialog module waits for its first use.
    assert.ok(!percorsi.some((p) => p.includes("/dist-js-")), "the dialog module loaded at start");
    assert.deepEqual(fuori, []);
    assert.deepEqual(
      richieste.filter((u) => new URL(u).origin !== origine),
      [],
    );
    assert.deepEqual(await pagina.evaluate(() => window.__violazioni), []);
  });

  test("Latin text loads the Latin face of each family and no other subset", async () => {
    const stato = await pagina.evaluate(async () => {
      await document.fonts.load('400 16px "Roboto Flex Variable"', "morvel Bunch àèé");
      await document.fonts.load('400 16px "Roboto Mono Variable"', "ab12-CD");
      const facce = [...document.fonts].map((f) => ({
        famiglia: f.family.replace(/"/g, ""),
        latino: f.unicodeRange.startsWith("U+0000-00FF") || f.unicodeRange.startsWith("U+0-FF"),
        stato: f.status,
      }));
      return {
        caricate: facce.filter((f) => f.stato === "loaded"),
        flex: document.fonts.check('400 16px "Roboto Flex Variable"', "morvel"),
        mono: document.fonts.check('700 16px "Roboto Mono Variable"', "morvel"),
        totale: facce.length,
      };
    });
    assert.equal(stato.totale, 12);
    assert.deepEqual(stato.caricate.map((f) => [f.famiglia, f.latino]).sort(), [
      ["Roboto Flex Variable", true],
      ["Roboto Mono Variable", true],
    ]);
    assert.ok(stato.flex && stato.mono);
    assert.ok(richieste.some((u) => /\/assets\/roboto-flex-latin-wght-normal-.*\.woff2$/.test(u)));
    assert.ok(richieste.some((u) => /\/assets\/roboto-mono-latin-wght-normal-.*\.woff2$/.test(u)));
    assert.deepEqual(fuori, []);
  });

  test("the page's policy lets WebAssembly compile but refuses eval, inline scripts and hosts it does not name", async () => {
    const esito = await pagina.evaluate(async () => {
      // The smallest valid module: the magic number and version 1.
      const wasm = await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))
        .then(() => "compilato")
        .catch((e) => String(e));
      let valutato;
      try {
        valutato = eval("1 + 1");
      } catch (e) {
        valutato = e.name;
      }
      const inline = document.createElement("script");
      inline.textContent = "window.__inline = true;";
      document.body.append(inline);
      const prova = (url) =>
        fetch(url, { method: "POST" }).then(
          () => "raggiunto",
          () => "rifiutato",
        );
      // Google's token host is for the host alone: the page never names it.
      const esterno = [
        await prova("https://example.com/"),
        await prova("https://oauth2.googleapis.com/token"),
      ];
      await new Promise((ok) => setTimeout(ok, 50));
      inline.remove();
      return {
        wasm,
        valutato,
        inline: window.__inline === true,
        esterno,
        violazioni: window.__violazioni,
      };
    });
    assert.equal(esito.wasm, "compilato");
    assert.equal(esito.valutato, "EvalError");
    assert.equal(esito.inline, false);
    assert.deepEqual(esito.esterno, ["rifiutato", "rifiutato"]);
    for (const host of ["https://example.com", "https://oauth2.googleapis.com"]) {
      assert.ok(
        esito.violazioni.some((v) => v.startsWith(`connect-src ${host}`)),
        esito.violazioni.join("; "),
      );
    }
    // Refused by the policy before any request was made.
    assert.deepEqual(fuori, []);
  });
});
