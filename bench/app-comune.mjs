// What the benchmarks of the real application (the test build under Xvfb,
// driven through WebKitWebDriver) share: the median, the resident memory of
// the app's process tree, and the lock and unlock through the interface,
// timed in the page from the password submitted to the list drawn.
import { readFile } from "node:fs/promises";
import { setTimeout as attendi } from "node:timers/promises";
import { dialogoApri, finché } from "../web/e2e/comune/pagina-app.mjs";
import { processiAlbero } from "./processi.mjs";

export const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

export { processiAlbero };

/** The resident memory of `pid` and of every process below it, in bytes. */
export async function rssAlbero(pid) {
  let totale = 0;
  for (const p of await processiAlbero(pid)) {
    try {
      const stato = await readFile(`/proc/${p}/status`, "utf8");
      const kb = /^VmRSS:\s+(\d+) kB/m.exec(stato);
      if (kb) totale += Number(kb[1]) * 1024;
    } catch {
      // ended meanwhile
    }
  }
  return totale;
}

// Runs `avvia` (a script body that starts something in the page and sets
// `inizio`), then waits in the page for `fatto` (an expression), lets the
// next frame paint, and answers the time since `inizio`. The page keeps the
// figure until asked, so a wait longer than one automation request is fine.
export async function cronometra(app, avvia, fatto, ms, testo, ...args) {
  await app.esegui(
    `window.__misura = null;
     let inizio = performance.now();
     ${avvia}
     const guarda = () => {
       if (!(${fatto})) return void setTimeout(guarda, 2);
       requestAnimationFrame(() => setTimeout(() => { window.__misura = performance.now() - inizio; }, 0));
     };
     guarda();
     return true;`,
    ...args,
  );
  return finché(() => app.esegui(`return window.__misura;`), ms, testo);
}

export const LISTA_DISEGNATA = `location.hash.startsWith("#/login") && __prova.dialogo() == null &&
  document.querySelector(".elenco a.voce, tbody tr[data-indice]") != null`;

/**
 * Opens the locked Bunch from its card with `password`: the time from the
 * password submitted to the list drawn. `digitazioneMs` is how long the
 * dialog stays open before the password is sent, as a person types it.
 */
export async function sblocca(app, password, digitazioneMs = 0) {
  await dialogoApri(app, 20_000);
  if (digitazioneMs > 0) await attendi(digitazioneMs);
  return cronometra(
    app,
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('input[type="password"]'), arguments[0]);
     inizio = performance.now();
     d.querySelector("form").requestSubmit();`,
    LISTA_DISEGNATA,
    600_000,
    "Bunch aperto",
    password,
  );
}

/**
 * The first part of the last unlock, from the page's own marks: the form
 * submitted to the manager's opening done (the header read, the key
 * derivation, the engine's opening). The rest, up to the list drawn, is the
 * route change and the list's first draw.
 */
export function aperturaNelSblocco(app) {
  return app.esegui(
    `const [i] = performance.getEntriesByName("morvel:sblocco:invio", "mark");
     const [a] = performance.getEntriesByName("morvel:sblocco:aperto", "mark");
     return i && a ? a.startTime - i.startTime : null;`,
  );
}

/**
 * Where the last unlock's key came from, by the page's own marks: `chiave`,
 * the form submitted to the derived key at the page, and `derivazione`, the
 * time the derivation itself took in the worker (null when not marked).
 */
export async function chiaveNelSblocco(app) {
  const letta = await app.esegui(
    `const [i] = performance.getEntriesByName("morvel:sblocco:invio", "mark");
     const [c] = performance.getEntriesByName("morvel:sblocco:chiave", "mark");
     if (!i || !c || c.startTime < i.startTime) return null;
     return { chiave: c.startTime - i.startTime, derivazione: c.detail?.derivazioneMs ?? null };`,
  );
  return letta ?? { chiave: null, derivazione: null };
}

/**
 * Prints the unlocks (`sblocchi`) and the first part of each (`aperture`,
 * the form submitted to the opening done), as medians and each figure.
 */
export function stampaSblocchi({ sblocchi, aperture, chiavi = [], proprie = [] }) {
  const ms = (x) => `${x.toFixed(0)} ms`;
  console.log(
    `  unlock (submit → list drawn): ${ms(mediana(sblocchi))} [${sblocchi.map(ms).join(", ")}]`,
  );
  console.log(
    `    of which submit → opened: ${ms(mediana(aperture))}, opened → list drawn: ${ms(
      mediana(sblocchi.map((s, i) => s - (aperture[i] ?? s))),
    )}`,
  );
  if (chiavi.length === 0 || chiavi.some((c) => !Number.isFinite(c))) return;
  const dopo = sblocchi.map((s, i) => s - chiavi[i]);
  console.log(
    `    submit → key at the page: ${ms(mediana(chiavi))} [${chiavi.map(ms).join(", ")}]; key → list drawn: ${ms(mediana(dopo))} [${dopo.map(ms).join(", ")}]`,
  );
  if (proprie.length === 0 || proprie.some((d) => !Number.isFinite(d))) return;
  console.log(
    `    the unlock's own derivation, in its worker: ${ms(mediana(proprie))} [${proprie.map(ms).join(", ")}]`,
  );
}
