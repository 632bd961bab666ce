// The real host, driven through WebKitWebDriver under Xvfb: the command
// channel, host events and exit control, the content-security policies, the
// page's storage across a restart, and the single instance.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import {
  BINARIO_PROVA,
  ambiente,
  avviaApp,
  avviaXvfb,
  cartelleTemporanee,
  eseguiFinoAllaFine,
} from "../comune/desktop.mjs";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

/** Runs `fn` with a fresh app over fresh folders; always cleans up. */
async function conApp(fn, env = {}) {
  const cartelle = await cartelleTemporanee();
  let app;
  try {
    app = await avviaApp({ schermo, cartelle, env });
    await fn(app, cartelle);
  } finally {
    await app?.chiudi();
    await cartelle.pulisci();
  }
}

/** Listens to a host event in the page; the events pile up in a list. */
const ASCOLTA = `const nome = arguments[0];
  window.__ricevuti ??= [];
  window.__MORVEL_OSPITE__.ascolta(nome, (dati) => window.__ricevuti.push([nome, dati]));`;

const ricevuti = (app) => app.esegui("return window.__ricevuti ?? [];");

/**
 * Calls a command that may end the app, without waiting for its answer: the
 * driver's call may fail once the window is gone, and that is expected.
 */
async function chiamaESenzaAttendere(app, nome) {
  await app
    .esegui(
      `fetch("ipc://localhost/" + encodeURIComponent(arguments[0]), { method: "POST", body: "{}" })
         .catch(() => {});`,
      nome,
    )
    .catch(() => {});
}

async function finché(condizione, ms = 5000) {
  const fine = Date.now() + ms;
  while (Date.now() < fine) {
    if (await condizione()) return true;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  return false;
}

describe("command channel", () => {
  test("answers every kind of call exactly as the page expects", async () => {
    const cartellaDialoghi = join(await cartelleTemporanee().then((c) => c.radice), "scelta");
    await mkdir(cartellaDialoghi, { recursive: true });
    await writeFile(join(cartellaDialoghi, "uno.morvel"), "x");
    await writeFile(join(cartellaDialoghi, "due.txt"), "x");
    await conApp(
      async (app) => {
        const casi = [
          {
            nome: "a value round trip",
            chiamata: ["google_rinnovo_disponibile", { qualsiasi: 1 }],
            atteso: { stato: 200, tipo: "application/json", valore: true },
          },
          {
            nome: "an unknown name",
            chiamata: ["Esci", {}],
            atteso: {
              stato: 400,
              tipo: "text/plain; charset=utf-8",
              testo: "Command Esci not found",
            },
          },
          {
            nome: "a missing key",
            chiamata: ["imposta_puo_uscire", {}],
            atteso: {
              stato: 400,
              tipo: "text/plain; charset=utf-8",
              testo: "command imposta_puo_uscire missing required key valore",
            },
          },
          {
            nome: "an invalid argument",
            chiamata: ["autoprova_fine", { esito: "x", superata: "true" }],
            atteso: {
              stato: 400,
              tipo: "text/plain; charset=utf-8",
              testo:
                'invalid args `superata` for command `autoprova_fine`: invalid type: string "true", expected a boolean',
            },
          },
          {
            nome: "a folder dialog (answered by the test build)",
            chiamata: ["plugin:dialog|open", { options: { title: "Cartella", directory: true } }],
            atteso: { stato: 200, tipo: "application/json", valore: cartellaDialoghi },
          },
          {
            nome: "a file dialog with a filter",
            chiamata: [
              "plugin:dialog|open",
              { options: { filters: [{ name: "Bunch morvel", extensions: ["morvel"] }] } },
            ],
            atteso: {
              stato: 200,
              tipo: "application/json",
              valore: join(cartellaDialoghi, "uno.morvel"),
            },
          },
          {
            nome: "a dialog option of the wrong type",
            chiamata: ["plugin:dialog|save", { options: { title: 3 } }],
            atteso: {
              stato: 400,
              tipo: "text/plain; charset=utf-8",
              testo:
                "invalid args `title` for command `plugin:dialog|save`: invalid type: integer `3`, expected a string",
            },
          },
          {
            nome: "the window focus",
            chiamata: ["plugin:window|focus", {}],
            atteso: { stato: 200, tipo: "application/json", valore: null },
          },
        ];
        for (const caso of casi) {
          assert.deepEqual(await app.invoca(...caso.chiamata), caso.atteso, caso.nome);
        }
      },
      { MORVEL_PROVA_DIALOGHI: cartellaDialoghi },
    );
  });

  test("file bytes arrive as an ArrayBuffer; a broken body still gets its answer", async () => {
    await conApp(async (app, cartelle) => {
      const file = join(cartelle.radice, "replica.morvel");
      await writeFile(file, Buffer.from([0, 1, 2, 255]));
      assert.deepEqual(await app.invoca("file_leggi", { percorso: file }), {
        stato: 200,
        tipo: "application/octet-stream",
        arrayBuffer: true,
        byte: 4,
        somma: 0 * 1 + 1 * 2 + 2 * 3 + 255 * 4,
      });

      const n = 3 * 1024 * 1024 + 17;
      const atteso = await app.esegui(
        `let s = 0; for (let i = 0; i < ${n}; i++) s = (s + (i % 256) * ((i % 7) + 1)) % 1000000007; return s;`,
      );
      assert.deepEqual(await app.invoca("prova:byte", { n }), {
        stato: 200,
        tipo: "application/octet-stream",
        arrayBuffer: true,
        byte: n,
        somma: atteso,
      });

      const grezze = await app.eseguiAsync(
        `const fatto = arguments[0];
         const chiama = (corpo, tipo) =>
           fetch("ipc://localhost/google_rinnovo_disponibile", {
             method: "POST", headers: { "Content-Type": tipo }, body: corpo,
           }).then(async (r) => [r.status, await r.text()]);
         Promise.all([
           chiama("{non json", "application/json"),
           chiama(new Uint8Array([1, 2]), "application/octet-stream"),
           chiama(new Uint8Array([1, 2]), "application/octet-stream").then(() =>
             fetch("ipc://localhost/autoprova_passo", {
               method: "POST", headers: { "Content-Type": "application/octet-stream" }, body: new Uint8Array([1]),
             }).then(async (r) => [r.status, await r.text()])),
         ]).then(fatto, (e) => fatto(String(e)));`,
      );
      assert.deepEqual(grezze, [
        [400, "corpo della richiesta non valido: non è JSON"],
        [200, "true"],
        [
          400,
          "command autoprova_passo expected a value for key testo but the IPC call used a bytes payload",
        ],
      ]);
    });
  });
});

describe("events and exit control", () => {
  test("a held close tells the page each time; esci ends the process with code 0", async () => {
    await conApp(async (app) => {
      // The interface answers a held close by calling `esci` when it has
      // nothing pending; hold that call back in the page, so that what is
      // tested here is the host's side of the handshake alone.
      await app.esegui(
        `const originale = window.fetch;
         window.fetch = (url, init) =>
           String(url) === "ipc://localhost/esci" && !window.__esciConsentito
             ? new Promise(() => {})
             : originale(url, init);`,
      );
      await app.esegui(ASCOLTA, "richiesta-chiusura");
      assert.equal((await app.invoca("imposta_puo_uscire", { valore: false })).stato, 200);
      await app.invoca("prova:chiudi");
      await app.invoca("prova:chiudi");
      assert.ok(
        await finché(async () => (await ricevuti(app)).length === 2),
        "two close attempts, two events",
      );
      // An exit request from outside (SIGTERM) is held the same way.
      process.kill(await app.pid(), "SIGTERM");
      assert.ok(await finché(async () => (await ricevuti(app)).length === 3), "SIGTERM held");
      assert.deepEqual(await ricevuti(app), [
        ["richiesta-chiusura", null],
        ["richiesta-chiusura", null],
        ["richiesta-chiusura", null],
      ]);
      // Still alive: the page answers.
      assert.equal(await app.esegui("return document.title"), "morvel");

      // The page's `ascolta` returns a stop function, and the global is frozen.
      const fermato = await app.esegui(
        `const o = window.__MORVEL_OSPITE__;
         const stop = o.ascolta("x", () => {});
         let sostituito = true;
         try { window.__MORVEL_OSPITE__ = {}; } catch { }
         sostituito = window.__MORVEL_OSPITE__ !== o;
         return [typeof stop, Object.isFrozen(o), sostituito];`,
      );
      assert.deepEqual(fermato, ["function", true, false]);

      await app.esegui("window.__esciConsentito = true;");
      await chiamaESenzaAttendere(app, "esci");
      assert.equal(await app.esito(), 0);
    });
  });

  test("with exit allowed, a close ends the app with code 0; storage survives a restart", async () => {
    const cartelle = await cartelleTemporanee();
    try {
      const prima = await avviaApp({ schermo, cartelle });
      try {
        await prima.eseguiAsync(
          `const f = arguments[0];
           localStorage.setItem("morvel.prova", "resta");
           const aperta = indexedDB.open("morvel", 1);
           aperta.onupgradeneeded = () => aperta.result.createObjectStore("registro");
           aperta.onsuccess = () => {
             const t = aperta.result.transaction("registro", "readwrite");
             t.objectStore("registro").put({ dispositivo: "d1" }, "dati");
             t.oncomplete = () => { aperta.result.close(); f(null); };
           };`,
        );
        await chiamaESenzaAttendere(prima, "prova:chiudi");
        assert.equal(await prima.esito(), 0);
        assert.deepEqual(await prima.esegui("return 1").catch(() => "finita"), "finita");
      } finally {
        await prima.chiudi();
      }

      const dopo = await avviaApp({ schermo, cartelle });
      try {
        const letti = await dopo.eseguiAsync(
          `const f = arguments[0];
           const locale = localStorage.getItem("morvel.prova");
           const aperta = indexedDB.open("morvel", 1);
           aperta.onsuccess = () => {
             const r = aperta.result.transaction("registro").objectStore("registro").get("dati");
             r.onsuccess = () => f([locale, r.result]);
           };
           aperta.onerror = () => f([locale, "errore"]);`,
        );
        assert.deepEqual(letti, ["resta", { dispositivo: "d1" }]);
      } finally {
        await dopo.chiudi();
      }
    } finally {
      await cartelle.pulisci();
    }
  });
});

describe("page and policies", () => {
  test("both policies hold; WebAssembly compiles; inline scripts and outside pages do not run", async () => {
    await conApp(async (app) => {
      const esito = await app.eseguiAsync(
        `const f = arguments[0];
         const violazioni = [];
         document.addEventListener("securitypolicyviolation", (e) => violazioni.push(e.blockedURI));
         const s = document.createElement("script");
         s.textContent = "window.__inline = true";
         document.head.append(s);
         Promise.allSettled([
           fetch("https://accounts.google.com/gsi/client"),
           fetch("https://oauth2.googleapis.com/token", { method: "POST" }),
           WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])),
         ]).then((r) => setTimeout(() => f({
           wasm: r[2].status,
           inline: window.__inline === true,
           violazioni,
           metaPolitica: document.querySelector('meta[http-equiv="Content-Security-Policy"]') !== null,
         }), 200));`,
      );
      assert.equal(esito.wasm, "fulfilled");
      assert.equal(esito.inline, false);
      // The host's policy keeps out Google's accounts host, which the page's
      // own policy lets in.
      assert.ok(
        esito.violazioni.some((u) => u.startsWith("https://accounts.google.com")),
        JSON.stringify(esito.violazioni),
      );
      // The token host is allowed by the host's policy; the page's own policy
      // (its meta element) keeps it out.
      if (esito.metaPolitica) {
        assert.ok(
          esito.violazioni.some((u) => u.startsWith("https://oauth2.googleapis.com")),
          JSON.stringify(esito.violazioni),
        );
      }

      // A navigation away from the app is refused: the view stays home.
      await app.esegui(`location.href = "https://example.invalid/";`);
      await new Promise((ok) => setTimeout(ok, 300));
      assert.equal(await app.esegui("return location.href"), "morvel://localhost/index.html");
    });
  });

  test("a download lands in the Downloads folder under a name of its own", async () => {
    await conApp(async (app, cartelle) => {
      const scarica = `const a = document.createElement("a");
        a.href = URL.createObjectURL(new Blob(["ciao"], { type: "application/octet-stream" }));
        a.download = "esportazione.json";
        document.body.append(a);
        a.click();`;
      const cartella = join(cartelle.home, "Downloads");
      const elenco = async () => (await readdir(cartella).catch(() => [])).sort();
      // While a download is written the folder may also hold its temporary file,
      // so a count of entries can be met before the download is done: wait
      // for the names themselves. A loaded machine may take seconds to start
      // the second download while the first is still being written.
      const soloFinali = async (attesi) => {
        await finché(async () => JSON.stringify(await elenco()) === JSON.stringify(attesi), 15000);
        assert.deepEqual(await elenco(), attesi);
      };
      await app.esegui(scarica);
      await soloFinali(["esportazione.json"]);
      await app.esegui(scarica);
      await soloFinali(["esportazione (2).json", "esportazione.json"]);
      assert.ok(
        await finché(
          async () => (await readFile(join(cartella, "esportazione (2).json"), "utf8")) === "ciao",
        ),
      );
    });
  });
});

describe("single instance", () => {
  test("a second start over the same data folder ends quietly and leaves the first running", async () => {
    await conApp(async (app, cartelle) => {
      const { codice } = await eseguiFinoAllaFine(BINARIO_PROVA, ambiente(schermo, cartelle));
      assert.equal(codice, 0);
      assert.equal(await app.esegui("return document.title"), "morvel");
    });
  });
});
