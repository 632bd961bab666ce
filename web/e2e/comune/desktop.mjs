// Drives the real desktop host (the test build, `make app-prova`) under Xvfb
// through WebKitWebDriver.
//
//   const schermo = await avviaXvfb();
//   const cartelle = await cartelleTemporanee();      // HOME and XDG folders
//   const app = await avviaApp({ schermo, cartelle }); // driver + session + app
//   await app.esegui("return document.title");
//   await app.chiudi();                                // ends session and app
//   const di_nuovo = await avviaApp({ schermo, cartelle }); // same data folder
//   await cartelle.pulisci(); await schermo.chiudi();
//
// Every wait has a client-side time-out: a driver that never answers (no
// display, automation not allowed) fails the test instead of hanging it.

import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { chmod, chown, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";

export const BINARIO_PROVA = resolve(
  process.env.MORVEL_PROVA ?? join(import.meta.dirname, "../../../build-prova/morvel"),
);
const DRIVER = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

const TEMPO_RICHIESTA_MS = 30_000;
const TEMPO_SESSIONE_MS = 40_000;
const TEMPO_AVVIO_MS = 15_000;

/** Starts Xvfb on a display that is free (Xvfb picks it). */
export async function avviaXvfb() {
  const processo = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] },
  );
  let errore = "";
  processo.stderr.on("data", (d) => (errore += d));
  const numero = await conTempo(
    new Promise((ok, ko) => {
      let letto = "";
      processo.stdio[3].on("data", (d) => {
        letto += d;
        if (letto.includes("\n")) ok(letto.trim());
      });
      processo.on("exit", (codice) => ko(new Error(`Xvfb è uscito (${codice}): ${errore}`)));
    }),
    TEMPO_AVVIO_MS,
    "Xvfb non è partito",
  );
  return {
    display: `:${numero}`,
    async chiudi() {
      await termina(processo);
    },
  };
}

/**
 * The user without privileges that a test runs the app as when a case needs
 * the system's permissions to hold (a file of mode 000 that cannot be read):
 * "nobody" when the tests run as root, since root reads any file whatever
 * its mode; none otherwise, since the tests' own user already has no
 * privileges. Root without a "nobody" is an error, not a skip.
 */
export function utenteSenzaPrivilegi() {
  if (process.getuid?.() !== 0) return undefined;
  const numero = (opzione) =>
    Number(execFileSync("id", [opzione, "nobody"], { encoding: "utf8" }).trim());
  return { nome: "nobody", uid: numero("-u"), gid: numero("-g") };
}

/** Gives `cartella` and everything in it to `utente` ({uid, gid}). */
export async function cedi(cartella, utente) {
  await chown(cartella, utente.uid, utente.gid);
  for (const voce of await readdir(cartella, { recursive: true })) {
    await chown(join(cartella, voce), utente.uid, utente.gid);
  }
}

/**
 * A temporary HOME with its own XDG folders: one data folder per test. With
 * `utente` ({uid, gid}, from `utenteSenzaPrivilegi`) the folders are that
 * user's, for an app started with the same `utente`.
 */
export async function cartelleTemporanee({ utente } = {}) {
  const radice = await mkdtemp(join(tmpdir(), "morvel-desktop-"));
  const cartelle = {
    radice,
    home: join(radice, "home"),
    dati: join(radice, "home/.local/share"),
    cache: join(radice, "home/.cache"),
    config: join(radice, "home/.config"),
    runtime: join(radice, "runtime"),
    async pulisci() {
      // WebKit's helper processes can still be writing their caches for a
      // moment after the app has ended.
      await rm(radice, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
  for (const c of [cartelle.dati, cartelle.cache, cartelle.config, cartelle.runtime]) {
    await mkdir(c, { recursive: true, mode: 0o700 });
  }
  await chmod(cartelle.runtime, 0o700);
  if (utente) await cedi(radice, utente);
  return cartelle;
}

/** The environment of the app for `schermo` and `cartelle`. */
export function ambiente(schermo, cartelle, extra = {}) {
  const env = { ...process.env };
  for (const k of Object.keys(env)) {
    if (k.startsWith("XDG_") || k === "WAYLAND_DISPLAY" || k === "WEBKIT_INSPECTOR_SERVER") {
      delete env[k];
    }
  }
  return {
    ...env,
    DISPLAY: schermo.display,
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    HOME: cartelle.home,
    XDG_DATA_HOME: cartelle.dati,
    XDG_CACHE_HOME: cartelle.cache,
    XDG_CONFIG_HOME: cartelle.config,
    XDG_RUNTIME_DIR: cartelle.runtime,
    ...extra,
  };
}

/**
 * Starts a driver and a session: the driver starts the app. The app runs
 * through a small wrapper that records its process id and its exit code, so
 * tests can check how it ended and nothing outlives the test. With `utente`
 * ({uid, gid}) the app runs as that user (the wrapper stays the driver's, so
 * it can still record and end the app).
 *
 * `lanciaDriver(argomenti, env, lavoro)`, when given, starts the driver in
 * its own way (as another user, say): it answers {processo, chiudi}, and may
 * prepare `lavoro` (the wrapper's folder) for that user first.
 */
export async function avviaApp({
  schermo,
  cartelle,
  env = {},
  binario = BINARIO_PROVA,
  utente,
  lanciaDriver,
}) {
  const lavoro = await mkdtemp(join(cartelle.radice, "app-"));
  const fileEsito = join(lavoro, "esito");
  const filePid = join(lavoro, "pid");
  const involucro = join(lavoro, "morvel");
  await writeFile(
    involucro,
    [
      "#!/bin/sh",
      utente
        ? `setpriv --reuid=${utente.uid} --regid=${utente.gid} --clear-groups -- "${binario}" "$@" &`
        : `"${binario}" "$@" &`,
      "figlio=$!",
      `echo "$figlio" > "${filePid}"`,
      'wait "$figlio"',
      `echo "$?" > "${fileEsito}"`,
      "",
    ].join("\n"),
    { mode: 0o755 },
  );

  const porta = await portaLibera();
  const argomenti = [`--port=${porta}`, "--host=127.0.0.1"];
  const lanciato = lanciaDriver
    ? await lanciaDriver([DRIVER, ...argomenti], ambiente(schermo, cartelle, env), lavoro)
    : null;
  const driver =
    lanciato?.processo ??
    spawn(DRIVER, argomenti, {
      env: ambiente(schermo, cartelle, env),
      stdio: ["ignore", "ignore", "pipe"],
    });
  let erroriDriver = "";
  driver.stderr?.on("data", (d) => (erroriDriver += d));
  const base = `http://127.0.0.1:${porta}`;

  const chiudiTutto = async () => {
    const pid = await leggiPid(filePid);
    if (pid !== undefined) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already ended
      }
    }
    if (lanciato) await lanciato.chiudi();
    else await termina(driver);
  };

  try {
    await conTempo(
      (async () => {
        for (;;) {
          if (driver.exitCode !== null) throw new Error(`il driver è uscito (${driver.exitCode})`);
          try {
            const r = await fetch(`${base}/status`, { signal: AbortSignal.timeout(1000) });
            if (r.ok) return;
          } catch {
            // not listening yet
          }
          await attendi(50);
        }
      })(),
      TEMPO_AVVIO_MS,
      "WebKitWebDriver non risponde",
    );
    const sessione = await richiesta(
      base,
      "POST",
      "/session",
      {
        capabilities: {
          alwaysMatch: { "webkitgtk:browserOptions": { binary: involucro, args: [] } },
        },
      },
      TEMPO_SESSIONE_MS,
    );
    const id = sessione.sessionId;
    return new AppDesktop(base, id, chiudiTutto, fileEsito, filePid, () => erroriDriver);
  } catch (e) {
    await chiudiTutto();
    throw new Error(`${e.message}\n${erroriDriver}`, { cause: e });
  }
}

class AppDesktop {
  #base;
  #id;
  #chiudiTutto;
  #fileEsito;
  #filePid;
  #errori;

  constructor(base, id, chiudiTutto, fileEsito, filePid, errori) {
    this.#base = base;
    this.#id = id;
    this.#chiudiTutto = chiudiTutto;
    this.#fileEsito = fileEsito;
    this.#filePid = filePid;
    this.#errori = errori;
  }

  /**
   * A command of the session on the app's window. A lock puts a new web view
   * in the window in place of the old one (so that the page's heap goes with
   * the old one's process): the driver then sees a new browsing context, and
   * the command goes there.
   */
  async #nellaFinestra(metodo, percorso, corpo) {
    try {
      return await richiesta(this.#base, metodo, `/session/${this.#id}${percorso}`, corpo);
    } catch (e) {
      if (!String(e.message).includes("no such window")) throw e;
      const maniglie = await richiesta(this.#base, "GET", `/session/${this.#id}/window/handles`);
      if (maniglie.length === 0) throw e;
      await richiesta(this.#base, "POST", `/session/${this.#id}/window`, {
        handle: maniglie.at(-1),
      });
      return richiesta(this.#base, metodo, `/session/${this.#id}${percorso}`, corpo);
    }
  }

  /** Runs `script` (a function body) in the page and answers its value. */
  esegui(script, ...args) {
    return this.#nellaFinestra("POST", "/execute/sync", { script, args });
  }

  /**
   * Runs `script` in the page; it ends by calling `arguments[arguments.length
   * - 1]` with the value.
   */
  eseguiAsync(script, ...args) {
    return this.#nellaFinestra("POST", "/execute/async", { script, args });
  }

  /**
   * Calls a command on the host's channel from the page. Answers
   * {stato, tipo, valore} for JSON, {stato, tipo, byte, somma} for bytes
   * (length and a sum of the bytes), {stato, tipo, testo} otherwise.
   */
  invoca(nome, argomenti = {}) {
    return this.eseguiAsync(
      `const [nome, argomenti, fatto] = arguments;
       (async () => {
         const r = await fetch("ipc://localhost/" + encodeURIComponent(nome), {
           method: "POST",
           headers: { "Content-Type": "application/json" },
           body: JSON.stringify(argomenti),
         });
         const tipo = r.headers.get("Content-Type") ?? "";
         if (tipo.startsWith("application/octet-stream")) {
           const b = await r.arrayBuffer();
           const v = new Uint8Array(b);
           let somma = 0;
           for (let i = 0; i < v.length; i++) somma = (somma + v[i] * ((i % 7) + 1)) % 1000000007;
           return { stato: r.status, tipo, arrayBuffer: b instanceof ArrayBuffer, byte: v.length, somma };
         }
         if (tipo.startsWith("application/json")) return { stato: r.status, tipo, valore: await r.json() };
         return { stato: r.status, tipo, testo: await r.text() };
       })().then(fatto, (e) => fatto({ errore: String(e) }));`,
      nome,
      argomenti,
    );
  }

  /** Waits two animation frames so the picture is current, then a PNG. */
  async schermata() {
    await this.eseguiAsync(
      "const f = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => f(null)));",
    );
    const b64 = await this.#nellaFinestra("GET", "/screenshot");
    return Buffer.from(b64, "base64");
  }

  /** The app's process id. */
  pid() {
    return leggiPid(this.#filePid);
  }

  /** The app's exit code once it has ended, waiting up to `ms`. */
  async esito(ms = 10_000) {
    const fine = Date.now() + ms;
    while (Date.now() < fine) {
      try {
        const testo = await readFile(this.#fileEsito, "utf8");
        if (testo.trim() !== "") return Number(testo.trim());
      } catch {
        // not ended yet
      }
      await attendi(50);
    }
    return undefined;
  }

  /** What the driver wrote on standard error (for failure messages). */
  erroriDriver() {
    return this.#errori();
  }

  /**
   * Ends the session (the driver closes the view and the app ends), then the
   * driver. Whatever is still running afterwards is killed.
   */
  async chiudi() {
    try {
      await richiesta(this.#base, "DELETE", `/session/${this.#id}`, undefined, 10_000);
    } catch {
      // the app may be gone already
    }
    await this.esito(5_000);
    await this.#chiudiTutto();
  }
}

async function richiesta(base, metodo, percorso, corpo, ms = TEMPO_RICHIESTA_MS) {
  const r = await fetch(base + percorso, {
    method: metodo,
    headers: corpo === undefined ? {} : { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
    signal: AbortSignal.timeout(ms),
  });
  const testo = await r.text();
  let dati;
  try {
    dati = JSON.parse(testo);
  } catch {
    throw new Error(`${metodo} ${percorso}: risposta non JSON (${r.status}): ${testo}`);
  }
  if (!r.ok) {
    const v = dati.value ?? {};
    throw new Error(`${metodo} ${percorso}: ${r.status} ${v.error ?? ""}: ${v.message ?? testo}`);
  }
  return dati.value;
}

async function portaLibera() {
  const server = createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

async function leggiPid(file) {
  try {
    const n = Number((await readFile(file, "utf8")).trim());
    return Number.isInteger(n) && n > 0 ? n : undefined;
  } catch {
    return undefined;
  }
}

async function termina(processo) {
  if (processo.exitCode !== null || processo.signalCode !== null) return;
  processo.kill("SIGTERM");
  const finito = once(processo, "exit");
  const esito = await Promise.race([finito.then(() => true), attendi(3000).then(() => false)]);
  if (!esito) {
    processo.kill("SIGKILL");
    await finito;
  }
}

function conTempo(promessa, ms, testo) {
  let timer;
  return Promise.race([
    promessa.finally(() => clearTimeout(timer)),
    new Promise((_, ko) => {
      timer = setTimeout(() => ko(new Error(`${testo} (dopo ${ms} ms)`)), ms);
    }),
  ]);
}

/** Runs `processo` to its end; answers its exit code (for a second start). */
export async function eseguiFinoAllaFine(binario, env, ms = 15_000) {
  const processo = spawn(binario, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let errore = "";
  processo.stderr.on("data", (d) => (errore += d));
  try {
    const [codice] = await conTempo(once(processo, "exit"), ms, "il processo non è finito");
    return { codice, errore };
  } catch (e) {
    processo.kill("SIGKILL");
    throw e;
  }
}
