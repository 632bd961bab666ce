// The built page and its files, as the host embeds them and a web server
// serves them: names under assets/, the elements of index.html, the font
// faces, the icons that the manifests name.
import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile, readdir, stat } from "node:fs/promises";
import { join, resolve } from "node:path";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const dist = resolve(import.meta.dirname, "../../../dist");
const SOTTOINSIEMI = ["cyrillic-ext", "cyrillic", "greek", "vietnamese", "latin-ext", "latin"];
const ICONE = [
  "favicon.svg",
  "icona.svg",
  "icona-32.png",
  "icona-192.png",
  "icona-512.png",
  "icona-maskable-512.png",
];
const HASH = "[A-Za-z0-9_-]{8}";

const POLITICA_PAGINA = {
  "default-src": ["'self'"],
  "script-src": ["'self'", "'wasm-unsafe-eval'", "https://accounts.google.com/gsi/client"],
  "style-src": ["'self'", "'unsafe-inline'", "https://accounts.google.com/gsi/style"],
  "font-src": ["'self'", "data:"],
  "img-src": ["'self'", "data:"],
  "connect-src": [
    "'self'",
    "ipc:",
    "ipc://localhost",
    "https://www.googleapis.com",
    "https://accounts.google.com/gsi/",
    "https://api.pwnedpasswords.com",
  ],
  "frame-src": ["https://accounts.google.com/gsi/"],
  "object-src": ["'none'"],
  "base-uri": ["'none'"],
  "form-action": ["'none'"],
  "frame-ancestors": ["'none'"],
};

function leggiPolitica(testo) {
  const direttive = {};
  for (const parte of testo.split(";")) {
    const [nome, ...valori] = parte.trim().split(/\s+/);
    assert.ok(!(nome in direttive), `directive ${nome} given twice`);
    direttive[nome] = valori;
  }
  return direttive;
}

/** Width and height from a PNG's header chunk. */
async function latoPng(percorso) {
  const byte = await readFile(percorso);
  assert.equal(byte.subarray(1, 4).toString("latin1"), "PNG", `${percorso} is not a PNG`);
  return `${byte.readUInt32BE(16)}x${byte.readUInt32BE(20)}`;
}

describe("the built files", () => {
  test("assets hold exactly the application, command and dialog modules, the key-derivation and append workers, one style sheet and the twelve fonts", async () => {
    const nomi = await readdir(join(dist, "assets"));
    const js = nomi
      .filter((n) => n.endsWith(".js"))
      .map((n) => n.replace(new RegExp(`-${HASH}\\.js$`), ""));
    assert.deepEqual(js.sort(), [
      "accoda-sincrono.worker",
      "core",
      "derivazione.worker",
      "dist-js",
      "index",
    ]);
    assert.deepEqual(
      nomi
        .filter((n) => n.endsWith(".css"))
        .map((n) => n.replace(new RegExp(`-${HASH}\\.css$`), "")),
      ["index"],
    );
    const fonti = nomi
      .filter((n) => n.endsWith(".woff2"))
      .map((n) => n.replace(new RegExp(`-${HASH}\\.woff2$`), ""));
    const attese = ["roboto-flex", "roboto-mono"].flatMap((f) =>
      SOTTOINSIEMI.map((s) => `${f}-${s}-wght-normal`),
    );
    assert.deepEqual(fonti.sort(), attese.sort());
    assert.equal(nomi.length, 5 + 1 + 12, `unexpected files in assets/: ${nomi.join(", ")}`);
  });

  test("the icons, both manifests and the service worker sit where the page and the manifests name them", async () => {
    for (const cartella of ["", "morvlini"]) {
      for (const nome of [...ICONE, "manifest.webmanifest"]) {
        assert.ok((await stat(join(dist, cartella, nome))).size > 0, `${cartella}/${nome}`);
      }
      const manifesto = JSON.parse(
        await readFile(join(dist, cartella, "manifest.webmanifest"), "utf8"),
      );
      for (const icona of manifesto.icons) {
        if (icona.sizes === "any") continue;
        assert.equal(
          await latoPng(join(dist, cartella, icona.src)),
          icona.sizes,
          `${cartella}/${icona.src}`,
        );
      }
      assert.equal(await latoPng(join(dist, cartella, "icona-32.png")), "32x32");
    }
    const sw = await readFile(join(dist, "sw.js"), "utf8");
    assert.match(sw, /morvel-v1/);
    // A classic script: the page registers it without the module option.
    assert.doesNotMatch(sw, /^\s*(import|export)\s/m);
  });

  test("the style sheet declares each face once, with its weights, swap and the variable format", async () => {
    const [css] = (await readdir(join(dist, "assets"))).filter((n) => n.endsWith(".css"));
    const testo = await readFile(join(dist, "assets", css), "utf8");
    const facce = testo.match(/@font-face\s*{[^}]*}/g) ?? [];
    assert.equal(facce.length, 12);
    const viste = new Set();
    for (const faccia of facce) {
      const famiglia = /font-family:\s*["']?([^;"']+)/.exec(faccia)[1];
      const pesi = /font-weight:\s*([^;}]+)/.exec(faccia)[1].trim();
      const file = /url\(\.\/([^)]+)\)/.exec(faccia)[1];
      assert.equal(pesi, famiglia === "Roboto Flex Variable" ? "100 1000" : "100 700", faccia);
      assert.match(faccia, /font-style:\s*normal/);
      assert.match(faccia, /font-display:\s*swap/);
      assert.match(faccia, /format\(["']woff2-variations["']\)/);
      assert.match(faccia, /unicode-range:/);
      assert.ok((await stat(join(dist, "assets", file))).isFile(), file);
      viste.add(`${famiglia}/${file.replace(new RegExp(`-${HASH}\\.woff2$`), "")}`);
    }
    assert.equal(viste.size, 12);
  });
});

describe("index.html as parsed, without scripts", () => {
  let server;
  let browser;
  let testa;

  before(async () => {
    server = await avviaServer();
    browser = await avviaChromium();
    const contesto = await browser.newContext({ javaScriptEnabled: false });
    const pagina = await contesto.newPage();
    await pagina.goto(server.url);
    testa = await pagina.evaluate(() => {
      const meta = (sel) =>
        [...document.querySelectorAll(sel)].map((e) =>
          Object.fromEntries([...e.attributes].map((a) => [a.name, a.value])),
        );
      return {
        lingua: document.documentElement.lang,
        charset: document.characterSet,
        titolo: document.title,
        meta: meta("head meta"),
        link: meta("head link"),
        script: meta("script"),
        corpo: [...document.body.children].map((e) => ({
          tag: e.tagName,
          id: e.id,
          testo: e.textContent,
        })),
        testoVisibile: document.body.innerText.trim(),
      };
    });
  });

  after(async () => {
    await browser?.close();
    await server?.chiudi();
  });

  test("language, character set, title and the named meta elements", () => {
    assert.equal(testa.lingua, "it");
    assert.equal(testa.charset, "UTF-8");
    assert.equal(testa.titolo, "morvel");
    const per = (nome) => testa.meta.filter((m) => m.name === nome);
    assert.deepEqual(
      per("viewport").map((m) => m.content),
      ["width=device-width, initial-scale=1, viewport-fit=cover"],
    );
    assert.deepEqual(
      per("description").map((m) => m.content),
      [
        "morvel — le tue chiavi, tutte in un mazzo: i tuoi login cifrati, nei posti che scegli tu, sempre allineati.",
      ],
    );
    assert.deepEqual(
      per("color-scheme").map((m) => m.content),
      ["light dark"],
    );
    assert.deepEqual(
      per("theme-color").map((m) => [m.media, m.content]),
      [
        ["(prefers-color-scheme: light)", "#f4fbfa"],
        ["(prefers-color-scheme: dark)", "#0e1514"],
      ],
    );
    assert.deepEqual(
      per("referrer").map((m) => m.content),
      ["no-referrer"],
    );
  });

  test("the page's content-security policy, directive by directive", () => {
    const politiche = testa.meta.filter((m) => m["http-equiv"] === "Content-Security-Policy");
    assert.equal(politiche.length, 1);
    assert.deepEqual(leggiPolitica(politiche[0].content), POLITICA_PAGINA);
    // The policy must come before anything it governs.
    assert.ok(testa.meta.indexOf(politiche[0]) < testa.meta.length);
  });

  test("icons, manifest, the module, its preload and the style sheet", () => {
    const link = testa.link.map(({ rel, href, type, sizes }) => ({ rel, href, type, sizes }));
    const pulisci = (l) => Object.fromEntries(Object.entries(l).filter(([, v]) => v !== undefined));
    const visti = link
      .map(pulisci)
      .map((l) => ({ ...l, href: l.href.replace(new RegExp(`-${HASH}\\.(js|css)$`), "-#.$1") }));
    assert.deepEqual(visti, [
      { rel: "icon", href: "./favicon.svg", type: "image/svg+xml" },
      { rel: "icon", href: "./icona-32.png", type: "image/png", sizes: "32x32" },
      { rel: "manifest", href: "./manifest.webmanifest" },
      { rel: "apple-touch-icon", href: "./icona-192.png" },
      { rel: "modulepreload", href: "./assets/core-#.js" },
      { rel: "stylesheet", href: "./assets/index-#.css" },
    ]);
    assert.deepEqual(
      testa.script.map((s) => [s.type, s.src.replace(new RegExp(`-${HASH}\\.js$`), "-#.js")]),
      [["module", "./assets/index-#.js"]],
    );
  });

  test("the body holds only the app element with its no-script text", () => {
    assert.deepEqual(testa.corpo, [
      { tag: "DIV", id: "app", testo: "morvel ha bisogno di JavaScript." },
    ]);
    assert.equal(testa.testoVisibile, "morvel ha bisogno di JavaScript.");
  });
});
