// The engine inside the real host, for the desktop tests: engine modules are
// bundled into one script that the test runs in the host's own page, so the
// engine reaches the disk through the native commands exactly as the app's
// interface does. Nothing here is part of a build.
//
//   const motore = await moduloMotore(`export { Cassaforte } from "./cassaforte";`);
//   await caricaMotore(app, motore);               // once per start of the app
//   const v = await nelMotore(app, `return m.Cassaforte.name;`);
//
// Also reads a ".morvel" container in node, frame by frame.

import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { build } from "esbuild";
import sodium from "libsodium-wrappers-sumo";

const MOTORE = resolve(import.meta.dirname, "../../engine");

/** Bundles `sorgente` (an ES module in the engine's folder; the Google code is "../integrations") into a page script. */
export async function moduloMotore(sorgente) {
  const r = await build({
    stdin: {
      contents: `export { sodioPronto } from "./cripto";\n${sorgente}`,
      resolveDir: MOTORE,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    globalName: "__motoreProva",
    target: "es2022",
    // As the interface's test build: a fake Google named by the test host counts.
    define: { __MORVEL_PROVA__: "true", __MORVEL_GOOGLE_CLIENT_WEB__: '""' },
    write: false,
    logLevel: "silent",
  });
  return r.outputFiles[0].text;
}

/** Runs the bundle in the page and waits for the cryptographic library. */
export async function caricaMotore(app, modulo) {
  await app.esegui(`${modulo}\n;globalThis.__motoreProva = __motoreProva;`);
  const pronto = await nelMotore(app, `await m.sodioPronto(); return true;`);
  if (pronto !== true) throw new Error("il motore non è pronto nella pagina");
}

/**
 * Runs `corpo` (the body of an async function of `m`, the bundle's exports,
 * `s`, a state kept across calls, and `args`) in the page and answers its
 * value; a failure in the page becomes a failure here, with its message.
 */
export async function nelMotore(app, corpo, ...args) {
  const r = await app.eseguiAsync(
    `const fatto = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     const m = globalThis.__motoreProva;
     const s = (globalThis.__statoProva ??= {});
     (async () => { ${corpo} })().then(
       (valore) => fatto({ valore: valore === undefined ? null : valore }),
       (e) => fatto({ errore: String(e && e.message ? e.message : e) }),
     );`,
    ...args,
  );
  if (r.errore !== undefined) throw new Error(`nella pagina: ${r.errore}`);
  return r.valore;
}

/** Closes the window as its close button would, and waits for the app's exit code. */
export async function chiudiFinestra(app) {
  await app
    .esegui(
      `fetch("ipc://localhost/prova%3Achiudi", { method: "POST", body: "{}" }).catch(() => {});`,
    )
    .catch(() => {});
  return app.esito();
}

const FIRMA = Buffer.from("MORVEL-F1\n");

/**
 * The frames of a container, parsed strictly: the signature, then frames of
 * a 4-byte big-endian header length, a JSON header {n, l, h} and `l` bytes
 * of data, up to the very end of the file. Throws on anything else.
 */
export function corniciDi(byte) {
  if (!byte.subarray(0, FIRMA.length).equals(FIRMA)) throw new Error("firma mancante");
  const cornici = [];
  let p = FIRMA.length;
  while (p < byte.length) {
    if (byte.length - p < 4) throw new Error(`cornice troncata a ${p}`);
    const h = byte.readUInt32BE(p);
    if (p + 4 + h > byte.length) throw new Error(`intestazione troncata a ${p}`);
    const intestazione = JSON.parse(byte.subarray(p + 4, p + 4 + h).toString("utf8"));
    const inizio = p + 4 + h;
    if (!Number.isInteger(intestazione.l) || inizio + intestazione.l > byte.length) {
      throw new Error(`dati troncati a ${p}`);
    }
    cornici.push({
      nome: intestazione.n,
      h: intestazione.h,
      dati: byte.subarray(inizio, inizio + intestazione.l),
    });
    p = inizio + intestazione.l;
  }
  return cornici;
}

/** The Bunch id in the header of the replica file `percorso`. */
export async function idNelFile(percorso) {
  const testata = corniciDi(await readFile(percorso)).find((c) => c.nome === "morvel.json");
  return JSON.parse(testata.dati.toString("utf8")).id;
}

/** The 32 hex of the BLAKE2b-128 of `dati`. */
export async function impronta(dati) {
  await sodium.ready;
  return sodium.to_hex(sodium.crypto_generichash(16, dati));
}
