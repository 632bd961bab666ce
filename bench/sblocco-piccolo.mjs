// The unlock of a small Bunch in the real application (the test build,
// `make app-prova`, under Xvfb), against the key derivation alone in a warm
// worker, in the same run.
//   node bench/sblocco-piccolo.mjs [rounds] [typing ms]   # 5 2000 unless given
//
// Unlock: the Bunch holds one login; each round locks it (Ctrl+L), opens its
// card's Open dialog, leaves the dialog open for the time a person takes to
// type the password, sends it, and times in the page from the password
// submitted to the list drawn (the first frame painted after its row is in
// the document). The dialog readies the derivation worker, and the page's
// own cryptography, while it is open. Each unlock is also split where the
// derived key reaches the page: before it, the derivation (to set against
// the reference); after it, the work the unlock adds to the derivation.
//
// Reference: the app's own derivation worker (its file from the interface
// the test build embeds), started in the same page, one derivation at the
// default parameters left untimed (the heap grown, the code run once), then
// one timed derivation per round: what an unlock cannot do without.
// The goal: the unlock within 60 ms of it.
//
// Memory: the resident memory of the app's processes with the Bunch locked,
// with the Open dialog left open (the worker readied), and once the dialog
// has been closed without an unlock (the readied worker's memory given back).
import { mkdir, readdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../web/e2e/comune/desktop.mjs";
import { blocca, creaBunch, dialogoApri, finché, prepara } from "../web/e2e/comune/pagina-app.mjs";
import { caricaMotoreSemina, seminaLogin } from "../web/e2e/comune/semina.mjs";
import {
  aperturaNelSblocco,
  chiaveNelSblocco,
  mediana,
  rssAlbero,
  sblocca,
  stampaSblocchi,
} from "./app-comune.mjs";
import { registra } from "./registra-riga.mjs";

const VOLTE = Number(process.argv[2] ?? 5);
const DIGITAZIONE_MS = Number(process.argv[3] ?? 2000);
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const MARGINE_MS = 60;
const MIB = 1024 * 1024;
const ms = (x) => `${x.toFixed(0)} ms`;
const mib = (x) => `${(x / MIB).toFixed(0)} MiB`;

/** The derivation worker's file in the interface the test build embeds. */
async function fileLavoratore() {
  const cartella = resolve(import.meta.dirname, "../dist-prova/assets");
  const nome = (await readdir(cartella)).find((f) => /^derivazione\.worker.*\.js$/.test(f));
  if (nome === undefined) throw new Error(`nessun lavoratore di derivazione in ${cartella}`);
  return `assets/${nome}`;
}

/** Starts the app's derivation worker in the page and derives once, untimed. */
async function avviaRiferimento(app, file) {
  await app.esegui(
    `const [file] = arguments;
     const w = new Worker(file, { type: "module" });
     let id = 0;
     window.__deriva = () => new Promise((ok, ko) => {
       const mio = ++id;
       const t = performance.now();
       const sale = new Uint8Array(16).fill(7);
       const f = (ev) => {
         if (ev.data.id !== mio) return;
         w.removeEventListener("message", f);
         if (ev.data.errore) return ko(new Error(ev.data.errore));
         ev.data.chiave.fill(0);
         ok(performance.now() - t);
       };
       w.addEventListener("message", f);
       w.postMessage({ id: mio, password: "una password di prova", sale, ops: 3, mem: 134217728 });
     });
     window.__chiudiRiferimento = () => w.terminate();
     window.__derivata = null;
     window.__deriva().then((d) => (window.__derivata = d));
     return true;`,
    file,
  );
  await finché(() => app.esegui(`return window.__derivata;`), 120_000, "prima derivazione");
}

/** One derivation in the warm reference worker: milliseconds. */
async function derivazioneCalda(app) {
  await app.esegui(
    `window.__derivata = null; window.__deriva().then((d) => (window.__derivata = d)); return true;`,
  );
  return finché(() => app.esegui(`return window.__derivata;`), 120_000, "derivazione");
}

const schermo = await avviaXvfb();
const cartelle = await cartelleTemporanee();
const dove = join(cartelle.radice, "bunch");
const esito = { sblocchi: [], aperture: [], chiavi: [], proprie: [], derivazioni: [] };
let memoria = null;
let app;
try {
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
  await prepara(app);
  await creaBunch(app, PASSWORD);
  await caricaMotoreSemina(app);
  await seminaLogin(app, join(dove, "Personale.morvel"), PASSWORD, 1);
  // A first unlock untimed: the file in the system's cache, the page warm.
  await blocca(app);
  await sblocca(app, PASSWORD, DIGITAZIONE_MS);
  const lavoratore = await fileLavoratore();

  for (let i = 0; i < VOLTE; i++) {
    await blocca(app);
    // The worker that derived in the last unlock is replaced a few seconds
    // after it: an unlock a minute later finds the fresh one, as a user does.
    await attendi(6000);
    esito.sblocchi.push(await sblocca(app, PASSWORD, DIGITAZIONE_MS));
    esito.aperture.push((await aperturaNelSblocco(app)) ?? NaN);
    const { chiave, derivazione } = await chiaveNelSblocco(app);
    esito.chiavi.push(chiave ?? NaN);
    esito.proprie.push(derivazione ?? NaN);
    // A lock loads the interface afresh, so the reference worker is started
    // in each page, after its unlock has been timed.
    await avviaRiferimento(app, lavoratore);
    esito.derivazioni.push(await derivazioneCalda(app));
    await app.esegui(`window.__chiudiRiferimento(); return true;`);
    console.error(
      `  round ${i + 1} of ${VOLTE}: unlock ${ms(esito.sblocchi.at(-1))} (opened after ${ms(esito.aperture.at(-1))}), derivation ${ms(esito.derivazioni.at(-1))}`,
    );
  }

  // The memory the readied worker takes while the dialog is open, and gives back.
  const pid = await app.pid();
  await blocca(app);
  await attendi(6000);
  const chiuso = await rssAlbero(pid);
  await dialogoApri(app, 20_000);
  await attendi(Math.max(DIGITAZIONE_MS, 3000));
  const aperto = await rssAlbero(pid);
  await app.esegui(
    `document.querySelector("dialog[open]").dispatchEvent(new Event("cancel", { cancelable: true })); return true;`,
  );
  await finché(() => app.esegui(`return __prova.dialogo() == null;`), 10_000, "dialogo chiuso");
  await attendi(2000);
  memoria = { chiuso, aperto, dopo: await rssAlbero(pid) };
} finally {
  await app?.chiudi();
  await cartelle.pulisci();
  await schermo.chiudi();
}

const sblocco = mediana(esito.sblocchi);
const derivazione = mediana(esito.derivazioni);
console.log(
  `1 login, in the app, the dialog open ${DIGITAZIONE_MS} ms before the password is sent; medians of ${VOLTE}:`,
);
stampaSblocchi(esito);
console.log(
  `  key derivation alone in a warm worker: ${ms(derivazione)} [${esito.derivazioni.map(ms).join(", ")}]`,
);
console.log(
  `  unlock over the derivation: ${ms(sblocco - derivazione)} (goal: at most ${MARGINE_MS} ms)`,
);
// On the machine measured, a derivation ran at one of two speeds (about 330
// or about 460 ms at the defaults), mostly the same for a worker's life. The
// speed belongs to the processor the worker's thread runs on, not to the
// worker: the same derivation pinned to each processor in turn ran at about
// 340 on some and 400–500 on others, and which ones changed between passes
// minutes apart (a virtual machine sharing its host). The unlock's worker
// and the reference's are two draws, which moves the difference of the
// medians by more than the goal. The unlock against its own derivation,
// round by round, is free of that, though most likely not of the page's own
// work landing on a slow processor.
const oltre = esito.sblocchi.map((s, i) => s - esito.proprie[i]);
if (oltre.every(Number.isFinite)) {
  console.log(
    `  unlock over its own derivation, round by round: ${ms(mediana(oltre))} [${oltre.map(ms).join(", ")}] (goal: at most ${MARGINE_MS} ms)`,
  );
}
if (memoria !== null) {
  console.log(
    `  memory of the app's processes: locked ${mib(memoria.chiuso)}, Open dialog open ${mib(memoria.aperto)}, closed without unlocking ${mib(memoria.dopo)}`,
  );
}
if (oltre.every(Number.isFinite)) {
  registra({
    cosa: "unlock in the app, 1 login, over its own derivation",
    nostro: mediana(oltre),
    riferimento: `${MARGINE_MS} ms`,
    riferimentoMs: MARGINE_MS,
    obiettivo: 1,
  });
}
registra({
  cosa: "unlock in the app, 1 login (submit → list drawn)",
  nostro: sblocco,
  riferimento: `derivation in a warm worker + ${MARGINE_MS} ms`,
  riferimentoMs: derivazione + MARGINE_MS,
  obiettivo: 1,
});
