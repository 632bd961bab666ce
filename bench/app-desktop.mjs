// Unlock, save and memory with a Bunch of many logins open in the real
// application (the test build, `make app-prova`, under Xvfb).
//   node bench/app-desktop.mjs [logins] [lock/unlock cycles]
//
// Unlock: from the password submitted in the Open dialog to the list drawn
// (the first frame painted after its rows are in the document), against the
// key derivation alone (Argon2id at the default parameters, the engine's own
// call in the same page). The target allows the derivation plus 15 ms per
// 1,000 logins (150 ms at 10,000). Medians of three.
//
// Save: one edit through the editor of an existing login, from the form
// submitted to the detail shown, against the one append such a save needs
// (a 2 KiB block appended to a file beside the Bunch through the host's
// file command). The goal is absolute, 50 ms; the row's target is the ratio
// that stands for it against this run's append. Medians of three. Three saves
// straight after the unlock, then three each made once the manager's work
// (the top bar's sync button "in-corso") has ended: the row is the second
// figure, both are printed with how many saves met that work still running.
//
// Memory: the resident memory of the app's whole process tree (the host,
// WebKit's web and network processes), idle on the start screen against the
// Bunch open and its list scrolled end to end in a fresh launch of the app
// (target: idle + 150 MiB), with the largest mappings of each process; then
// (with cycles > 0) over the lock/unlock cycles, the growth per cycle
// after the first five, as the slope of a line fitted through them (target:
// at most 1 MiB a cycle), and the highest reading over the cycles against
// the open figure plus 1 MiB a cycle.
import { readFile, writeFile, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../web/e2e/comune/desktop.mjs";
import { blocca, creaBunch, finché, prepara } from "../web/e2e/comune/pagina-app.mjs";
import { nelMotore } from "../web/e2e/comune/motore.mjs";
import { caricaMotoreSemina, seminaLogin } from "../web/e2e/comune/semina.mjs";
import { registra } from "./registra-riga.mjs";
import {
  LISTA_DISEGNATA,
  aperturaNelSblocco,
  cronometra,
  mediana,
  processiAlbero,
  rssAlbero,
  sblocca,
  stampaSblocchi,
} from "./app-comune.mjs";

const NUMERO = Number(process.argv[2] ?? 10_000);
const CICLI = Number(process.argv[3] ?? 40);
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const VOLTE = 3;
const MIB = 1024 * 1024;

// The least-squares slope of `v` against its index: the growth per cycle,
// steadier than last minus first when the collector runs at odd times.
function pendenza(v) {
  const n = v.length;
  const mx = (n - 1) / 2;
  const my = v.reduce((a, b) => a + b, 0) / n;
  let sxy = 0;
  let sxx = 0;
  v.forEach((y, x) => {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) ** 2;
  });
  return sxy / sxx;
}
const ms = (x) => `${x.toFixed(0)} ms`;
const mib = (x) => `${(x / MIB).toFixed(0)} MiB`;

/** The mappings of process `p` from smaps: size, name ("[anonima]" when none) and resident bytes. */
async function mappeDi(p) {
  const mappe = [];
  let corrente = null;
  for (const riga of (await readFile(`/proc/${p}/smaps`, "utf8")).split("\n")) {
    const testa = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(riga);
    if (testa) {
      corrente = {
        dimensione: parseInt(testa[2], 16) - parseInt(testa[1], 16),
        nome: testa[3] || "[anonima]",
        rss: 0,
      };
      mappe.push(corrente);
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(riga);
    if (rss && corrente) corrente.rss = Number(rss[1]) * 1024;
  }
  return mappe;
}

/**
 * The processes of the tree under `pid` with their resident memory and, for
 * each, the largest mappings by resident size from smaps: where the memory
 * is (a wasm memory shows as one large anonymous mapping, the collector's
 * heap as many).
 */
async function mappeAlbero(pid, quante = 6) {
  const righe = [];
  for (const p of await processiAlbero(pid)) {
    try {
      const nome = (await readFile(`/proc/${p}/comm`, "utf8")).trim();
      const mappe = await mappeDi(p);
      const totale = mappe.reduce((a, m) => a + m.rss, 0);
      const anonime = mappe.filter((m) => m.nome === "[anonima]").reduce((a, m) => a + m.rss, 0);
      const grandi = mappe
        .sort((a, b) => b.rss - a.rss)
        .slice(0, quante)
        .map((m) => `${mib(m.rss)} of ${mib(m.dimensione)} ${m.nome}`);
      righe.push(
        `    ${p} ${nome}: ${mib(totale)} (anonymous ${mib(anonime)}); ${grandi.join("; ")}`,
      );
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return righe.join("\n");
}

/**
 * One line per process of the tree: its resident memory and, apart, what its
 * large anonymous mappings hold (a wasm memory reserves one of several GiB;
 * a worker's heap left behind shows as one more of them each cycle).
 */
async function censoCiclo(pid) {
  const righe = [];
  for (const p of await processiAlbero(pid)) {
    try {
      const nome = (await readFile(`/proc/${p}/comm`, "utf8")).trim();
      const mappe = await mappeDi(p);
      const grandi = mappe.filter((m) => m.nome === "[anonima]" && m.dimensione >= 256 * MIB);
      const totale = mappe.reduce((a, m) => a + m.rss, 0);
      const rssGrandi = grandi.reduce((a, m) => a + m.rss, 0);
      righe.push(
        `${nome} ${mib(totale)} (${grandi.length} reservations of 256 MiB+ holding ${mib(rssGrandi)})`,
      );
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return righe.join("; ");
}

/** The page's element count and the list's rows in the document, as text. */
const NODI_PAGINA = `return document.getElementsByTagName("*").length + " (rows " +
  document.querySelectorAll(".elenco a.voce, tbody tr[data-indice]").length + ")";`;

/** Argon2id at the default parameters, once, in the page: milliseconds. */
function derivazione(app) {
  return nelMotore(
    app,
    `const sale = new Uint8Array(16).fill(7);
     const t = performance.now();
     const k = m.derivaChiave(args[0], sale, m.kdfPredefinito.ops, m.kdfPredefinito.mem);
     const d = performance.now() - t;
     k.fill(0);
     return d;`,
    PASSWORD,
  );
}

/**
 * Whether the manager is running a job (a synchronisation, the work after
 * the unlock, a spread), as the top bar's sync button shows it.
 */
function inLavoro(app) {
  return app.esegui(`return document.querySelector("button.sincro")?.dataset.fase === "in-corso";`);
}

/** One edit of the login at `href` through the editor: submit → detail shown. */
async function salvaDaEditor(app, href, descrizione) {
  await app.esegui(`location.hash = arguments[0] + "/modifica"; return true;`, href);
  await finché(
    () =>
      app.esegui(
        `return document.querySelector('form.modulo--login [name="descrizione"]') != null;`,
      ),
    30_000,
    "editor",
  );
  return cronometra(
    app,
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     inizio = performance.now();
     f.requestSubmit();`,
    `!/\\/modifica$/.test(location.hash) && document.querySelector(".dettaglio") != null`,
    120_000,
    "salvataggio",
    descrizione,
  );
}

/** Scrolls the list from top to bottom a screenful a frame. */
async function scorriTutto(app) {
  await cronometra(
    app,
    `const main = document.querySelector("#app main#contenuto");
     const s = [main, ...main.querySelectorAll("*")].find(
       (el) => el.scrollHeight > el.clientHeight + 100 && getComputedStyle(el).overflowY !== "visible",
     ) ?? document.scrollingElement;
     let fine = false;
     const passo = () => {
       s.scrollTop += s.clientHeight || 800;
       if (s.scrollTop + s.clientHeight >= s.scrollHeight - 1) fine = true;
       else requestAnimationFrame(passo);
     };
     passo();`,
    `fine`,
    600_000,
    "elenco scorso",
  );
}

const schermo = await avviaXvfb();
const cartelle = await cartelleTemporanee();
const dove = join(cartelle.radice, "bunch");
await mkdir(dove, { recursive: true });
const esito = {
  derivazioni: [],
  sblocchi: [],
  aperture: [],
  salvataggiSubito: { nome: "subito", totali: [], motore: [], inLavoro: [] },
  salvataggi: { nome: "a riposo", totali: [], motore: [], inLavoro: [] },
  accodamenti: [],
  cicli: [],
};
let app;
try {
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
  await prepara(app);
  const pid = await app.pid();
  await attendi(2000);
  esito.riposo = await rssAlbero(pid);
  console.error(`  idle, by process and largest mappings:\n${await mappeAlbero(pid)}`);

  await creaBunch(app, PASSWORD);
  const t0 = performance.now();
  await caricaMotoreSemina(app, `export { derivaChiave, kdfPredefinito } from "./cripto";`);
  await seminaLogin(app, join(dove, "Personale.morvel"), PASSWORD, NUMERO);
  console.log(`seeded ${NUMERO} logins in ${((performance.now() - t0) / 1000).toFixed(1)} s`);

  // A first unlock untimed: the file in the system's cache, the page warm.
  await blocca(app);
  await sblocca(app, PASSWORD);
  for (let i = 0; i < VOLTE; i++) {
    esito.derivazioni.push(await derivazione(app));
    await blocca(app);
    esito.sblocchi.push(await sblocca(app, PASSWORD));
    esito.aperture.push((await aperturaNelSblocco(app)) ?? NaN);
    console.error(
      `  unlock ${i + 1} of ${VOLTE}: ${ms(esito.sblocchi.at(-1))} (opened after ${ms(esito.aperture.at(-1))})`,
    );
  }

  const href = await app.esegui(
    `return document.querySelector(".elenco a.voce")?.getAttribute("href") ?? null;`,
  );
  if (href === null) throw new Error("nessun login nell'elenco");
  const prova = join(dove, "accoda.bin");
  await writeFile(prova, Buffer.alloc(4096, 1));
  let accodati = 0;
  /** One round of saves; `quiete` first waits for the manager's work to end before each. */
  const giroSalvataggi = async (giro, quiete) => {
    for (let i = 0; i < VOLTE; i++) {
      if (quiete)
        await finché(async () => !(await inLavoro(app)), 600_000, "lavoro dopo lo sblocco");
      giro.inLavoro.push(await inLavoro(app));
      giro.totali.push(await salvaDaEditor(app, href, `Login modificato ${giro.nome} ${i}`));
      // The editor marks the save handed to the engine and acknowledged by
      // it: what is left of the figure is the drawing after it.
      giro.motore.push(
        await app.esegui(
          `const [a] = performance.getEntriesByName("morvel:salva:inizio");
           const [b] = performance.getEntriesByName("morvel:salva:salvato");
           return a && b ? b.startTime - a.startTime : null;`,
        ),
      );
      // Nine appends for each save: on a loaded machine one alone is noise.
      const tempi = await nelMotore(
        app,
        `const f = new m.FileDisco(args[0]);
         const dati = new Uint8Array(2048).fill(9);
         const tempi = [];
         for (let j = 0; j < 9; j++) {
           const lunghezza = args[1] + j * 2048;
           const t = performance.now();
           if (!(await f.accoda(lunghezza, dati, lunghezza))) throw new Error("accodamento rifiutato");
           tempi.push(performance.now() - t);
         }
         return tempi;`,
        prova,
        4096 + accodati * 2048,
      );
      accodati += tempi.length;
      esito.accodamenti.push(...tempi);
    }
  };
  // Saved straight after the unlock, while the work the manager starts once
  // the list is drawn (the synchronisation of the replicas, once a day the
  // read-back of every block) may still run beside the save; then each save
  // only once that work has ended, as a user who reads before editing.
  await giroSalvataggi(esito.salvataggiSubito, false);
  await giroSalvataggi(esito.salvataggi, true);

  // Memory in a fresh launch of the app on the same folders: what a user
  // has after starting it and opening the Bunch, without what the bench
  // itself left in the page above (the seeding engine, the derivations
  // timed in the page, each with its own library heap).
  await app.chiudi();
  app = undefined;
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
  await prepara(app);
  const pidFresco = await app.pid();
  await attendi(2000);
  esito.riposoNoto = await rssAlbero(pidFresco);
  await sblocca(app, PASSWORD);
  await app.esegui(`location.hash = "#/login"; return true;`);
  await finché(() => app.esegui(`return ${LISTA_DISEGNATA};`), 30_000, "elenco");
  // Opened but not scrolled, then scrolled: what the opening leaves apart
  // from what the list's rows add, and how many nodes the page holds.
  await attendi(2000);
  const apertoFermo = await rssAlbero(pidFresco);
  const nodiPrima = await app.esegui(NODI_PAGINA);
  await scorriTutto(app);
  await attendi(2000);
  esito.aperto = await rssAlbero(pidFresco);
  const nodiDopo = await app.esegui(NODI_PAGINA);
  console.error(
    `  open, before scrolling: ${mib(apertoFermo)}, nodes ${nodiPrima}; scrolled end to end: ${mib(esito.aperto)}, nodes ${nodiDopo}`,
  );
  // Read once more a while later: what the collector and the allocators give
  // back on their own once the page is idle.
  await attendi(15_000);
  esito.apertoDopo = await rssAlbero(pidFresco);
  console.error(
    `  open and scrolled, by process and largest mappings:\n${await mappeAlbero(pidFresco)}`,
  );

  if (CICLI > 0) {
    for (let i = 0; i < CICLI; i++) {
      await blocca(app);
      await sblocca(app, PASSWORD);
      esito.cicli.push(await rssAlbero(pidFresco));
      if (process.env.MORVEL_BENCH_CICLI_DETTAGLIO)
        console.error(`  cycle ${i + 1}: ${await censoCiclo(pidFresco)}`);
      // The cycles take minutes on a loaded machine: show they move.
      if ((i + 1) % 10 === 0) console.error(`  ${i + 1} of ${CICLI} cycles`);
    }
  }
} finally {
  await app?.chiudi();
  await cartelle.pulisci();
  await schermo.chiudi();
}

const derivazione50 = mediana(esito.derivazioni);
const sblocco = mediana(esito.sblocchi);
const margine = (NUMERO / 1000) * 15;
const salvataggio = mediana(esito.salvataggi.totali);
const accodamento = mediana(esito.accodamenti);
console.log(`${NUMERO} logins, in the app, medians of ${VOLTE}:`);
stampaSblocchi(esito);
console.log(
  `  key derivation alone: ${ms(derivazione50)} [${esito.derivazioni.map(ms).join(", ")}]`,
);
for (const [giro, testo] of [
  [esito.salvataggiSubito, "straight after the unlock"],
  [esito.salvataggi, "once the manager's work after the unlock ended"],
]) {
  const occupati = giro.inLavoro.filter(Boolean).length;
  console.log(
    `  save through the editor (submit → detail), ${testo}: ${ms(mediana(giro.totali))} [${giro.totali.map(ms).join(", ")}]; the manager still working at ${occupati} of ${giro.totali.length} saves`,
  );
  if (giro.motore.every((x) => typeof x === "number")) {
    const disegni = giro.totali.map((t, i) => t - giro.motore[i]);
    console.log(
      `    of which the engine (write, registry stored, spread): ${ms(mediana(giro.motore))} [${giro.motore.map(ms).join(", ")}]; the drawing after it: ${ms(mediana(disegni))} [${disegni.map(ms).join(", ")}]`,
    );
  }
}
console.log(
  `  one 2 KiB append through the host (median of ${esito.accodamenti.length}): ${accodamento.toFixed(1)} ms`,
);
registra({
  cosa: `unlock in the app, ${NUMERO} logins (submit → list drawn)`,
  nostro: sblocco,
  riferimento: `derivation + ${margine} ms`,
  riferimentoMs: derivazione50 + margine,
  obiettivo: 1,
});
registra({
  cosa: `save through the editor, ${NUMERO} logins (goal ≤ 50 ms)`,
  nostro: salvataggio,
  riferimento: "one append through the host",
  riferimentoMs: accodamento,
  obiettivo: Number((50 / accodamento).toFixed(2)),
});
{
  const { riposo, riposoNoto, aperto, apertoDopo } = esito;
  console.log(
    `  memory of the app's processes: idle ${mib(riposo)} (${mib(riposoNoto)} started again with the Bunch known), open and scrolled ${mib(aperto)} (${mib(apertoDopo)} 15 s later)`,
  );
  registra({
    cosa: `memory, ${NUMERO} logins open and scrolled`,
    nostro: aperto / MIB,
    riferimento: "idle + 150 MiB",
    riferimentoMs: riposo / MIB + 150,
    obiettivo: 1,
    unita: "MiB",
  });
}
if (CICLI > 0) {
  const { aperto, cicli } = esito;
  const crescita = pendenza(cicli.slice(Math.min(5, cicli.length - 2)));
  console.log(
    `  over ${CICLI} lock/unlock cycles: ${cicli.map(mib).join(", ")}; growth after the first five: ${(crescita / MIB).toFixed(2)} MiB a cycle, highest ${mib(Math.max(...cicli))}`,
  );
  // A fitted slope can come out flat while memory swings by a gigabyte and is
  // given back late: flat also means never far above the Bunch open.
  registra({
    cosa: `memory, highest over ${CICLI} lock/unlock cycles`,
    nostro: Math.max(...cicli) / MIB,
    riferimento: `open and scrolled + ${CICLI} MiB`,
    riferimentoMs: aperto / MIB + CICLI,
    obiettivo: 1,
    unita: "MiB",
  });
  registra({
    cosa: `memory growth per lock/unlock cycle (${CICLI} cycles)`,
    nostro: crescita / MIB,
    riferimento: "1 MiB a cycle",
    riferimentoMs: 1,
    obiettivo: 1,
    unita: "MiB",
  });
}
