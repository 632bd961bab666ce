// After a lock, no process of the application holds a secret opened before
// it: the host, the page's web process and the network process are searched
// page by page (their resident memory, read through /proc) for the Bunch's
// password and for a login's password that crossed every path the app has
// for it: typed in by the browser extension through the bridge, handed back
// to it, shown in the login's detail and copied to the clipboard.
//
// The secrets are made inside the page from a seed, and the test never reads
// them back: what the automation driver carries (in the host's process) is
// the seed only, so a copy found is the application's own. The login's
// password comes from the extension's side (a bridge host the test starts,
// outside the app's processes), as it would in real use.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import {
  BINARIO_PROVA,
  ambiente,
  avviaApp,
  avviaXvfb,
  cartelleTemporanee,
} from "../comune/desktop.mjs";
import { cercaNeiProcessi, nomeProcesso, processiDi } from "../comune/memoria-processi.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";

const ESTENSIONE = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
const PAGINA = "https://posta.example.org/accesso";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

// The same derivation here and in the page: the seed, reversed, with a tail.
const deriva = (seme, coda) => [...seme].reverse().join("") + coda;
const DERIVA_NELLA_PAGINA = `const deriva = (seme, coda) => [...seme].reverse().join("") + coda;`;

/** One message through a real bridge host process, as the browser sends it. */
async function alPonte(env, messaggio) {
  const host = spawn(BINARIO_PROVA, [ESTENSIONE], { env, stdio: ["pipe", "pipe", "ignore"] });
  const corpo = Buffer.from(JSON.stringify(messaggio), "utf8");
  const testa = Buffer.alloc(4);
  testa.writeUInt32LE(corpo.length, 0);
  let ricevuto = Buffer.alloc(0);
  const risposta = new Promise((ok, ko) => {
    host.stdout.on("data", (d) => {
      ricevuto = Buffer.concat([ricevuto, d]);
      if (ricevuto.length >= 4 && ricevuto.length >= 4 + ricevuto.readUInt32LE(0)) {
        ok(JSON.parse(ricevuto.subarray(4, 4 + ricevuto.readUInt32LE(0)).toString("utf8")));
      }
    });
    host.on("exit", () => ko(new Error(`nessuna risposta a ${messaggio.tipo}`)));
  });
  host.stdin.write(Buffer.concat([testa, corpo]));
  try {
    const { n: _n, ...resto } = await risposta;
    return resto;
  } finally {
    host.stdin.end();
  }
}

test("after a lock no process of the app holds the Bunch's password or a login's", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const env = { MORVEL_PROVA_DIALOGHI: dove };
  const seme = randomBytes(12).toString("hex");
  const segreti = {
    "password del Bunch": deriva(seme, "-Bunch!7q"),
    "password del login": deriva(seme, "-Login#4z"),
  };
  let app;
  try {
    app = await avviaApp({ schermo, cartelle, env });
    await prepara(app);
    const envPonte = ambiente(schermo, cartelle, env);

    // The Bunch, with its password typed inside the page.
    await creaBunch(app, "segnaposto", (app) =>
      app.esegui(
        `${DERIVA_NELLA_PAGINA}
         const pw = deriva(arguments[0], "-Bunch!7q");
         const d = __prova.dialogo();
         __prova.scrivi(d.querySelector('[name="password"]'), pw);
         __prova.scrivi(d.querySelector('[name="ripeti"]'), pw);
         return true;`,
        seme,
      ),
    );

    // The extension pairs, saves a login with the password it typed, and
    // gets it back. The bridge host is the test's own process, not the
    // app's: the password it carries is the extension's, as in real use.
    const abbinamento = alPonte(envPonte, { tipo: "abbina", codice: "4821", browser: "Prova" });
    await finché(() => app.esegui(`return __prova.clicca("Collega", __prova.dialogo());`), 20_000);
    const { gettone } = await abbinamento;
    assert.equal(typeof gettone, "string");

    const salvato = await alPonte(envPonte, {
      tipo: "salva",
      gettone,
      url: PAGINA,
      utente: "anna@example.org",
      password: segreti["password del login"],
    });
    assert.deepEqual(salvato, { esito: "creato", nome: "posta.example.org" });
    const { voci } = await alPonte(envPonte, { tipo: "cerca", gettone, url: PAGINA });
    const valori = await alPonte(envPonte, {
      tipo: "valori",
      gettone,
      url: PAGINA,
      rec: voci[0].rec,
    });
    assert.equal(valori.utente, "anna@example.org");

    // Shown and copied in the login's detail.
    await app.esegui(
      `location.hash = "#/login/" + encodeURIComponent(arguments[0]); return true;`,
      voci[0].rec,
    );
    await finché(
      () =>
        app.esegui(
          `const m = document.querySelector('button[aria-label="Mostra"]');
           const c = document.querySelector('button[aria-label="Copia password"]');
           if (!m || !c) return false;
           m.click(); c.click();
           return true;`,
        ),
      20_000,
      "dettaglio del login",
    );
    await finché(
      () =>
        app.esegui(`return document.querySelector(".snackbar")?.textContent.includes("Copiato");`),
      10_000,
      "copiato",
    );

    const pid = await app.pid();
    const webPrima = [];
    for (const p of await processiDi(pid)) {
      if ((await nomeProcesso(p)) === "WebKitWebProcess") webPrima.push(p);
    }
    assert.ok(webPrima.length > 0, "il processo web della pagina");

    // The lock: the Bunch closes and the page comes back in a new process.
    // The button is pressed once the script has answered, which the ending
    // page could otherwise swallow.
    await app.esegui(
      `const b = document.querySelector('button[aria-label="Blocca il Bunch (Ctrl+L)"]');
       setTimeout(() => b.click());
       return true;`,
    );
    await finché(
      async () => {
        const pids = await processiDi(pid);
        for (const p of webPrima) if (pids.includes(p)) return false;
        return true;
      },
      30_000,
      "processo web nuovo",
    );
    await prepara(app);
    assert.equal(await app.esegui(`return location.hash;`), "#/cassaforti");
    // The new page listens to the extension again.
    assert.deepEqual(await alPonte(envPonte, { tipo: "stato", gettone }), {
      abbinato: true,
      aperto: false,
      bunch: "",
    });
    await attendi(3000);

    const pids = await processiDi(pid);
    const nomi = await Promise.all(pids.map(nomeProcesso));
    // A process that is exiting has no command line left, and its short name
    // is cut to 15 characters.
    assert.ok(
      nomi.some((n) => n.length >= 15 && "WebKitWebProcess".startsWith(n)),
      nomi.join(", "),
    );
    const trovati = await cercaNeiProcessi(pids, segreti);
    assert.deepEqual(
      trovati.map((t) => `${t.segreto} in ${t.nome} (${t.forma}, ${t.mappa}): ${t.intorno}`),
      [],
    );
  } finally {
    await app?.chiudi();
    await cartelle.pulisci();
  }
});
