// Decompression bombs picked in the real application (the test build,
// `make app-prova`, under Xvfb), and what they cost the web process's
// memory before the 64 MiB cap refuses them.
//   node bench/bombe-memoria.mjs [MiB of spaces in each bomb, default 2048]
//
// Each bomb of the table is picked through «Importa un file esportato…» or
// «Deposita un file senza aprire…» (the test build's dialog answers with it)
// and the refusal is awaited. Meanwhile the resident memory of WebKit's web
// process is read every 20 ms, and its peak comes from the kernel's
// high-water mark (VmHWM, reset before each bomb through clear_refs), so a
// short peak between two readings is not missed. Before each bomb the
// process is given up to a minute to come back near its idle figure (read
// once the Bunch is open; WebKit often keeps what it took for longer).
// Printed per bomb: resident memory before, the peak, the peak over before,
// the time to the refusal and the notice shown. The row: the largest growth
// over before against the cap itself (target: the cap, the text decoded
// from it, and what a few chunks inflate to: 3 × 64 MiB).
import { writeFile, readFile, rm, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../web/e2e/comune/desktop.mjs";
import { bombaGzip, bombaXlsx, bombaZip } from "../web/prove/bombe.mjs";
import { creaBunch, finché, prepara, voceMenu } from "../web/e2e/comune/pagina-app.mjs";
import { menuScheda, vaiAlPannello } from "../web/e2e/comune/pannello-bunch.mjs";
import { processiAlbero } from "./processi.mjs";
import { registra } from "./registra-riga.mjs";

const MIB_BOMBA = Number(process.argv[2] ?? 2048);
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const MIB = 1024 * 1024;
const LIMITE = 64 * MIB;
const mib = (x) => `${(x / MIB).toFixed(0)} MiB`;

/** The web process of the app: the one named by WebKit's web process in its tree. */
async function processoWeb(pid) {
  for (const p of await processiAlbero(pid)) {
    try {
      if ((await readFile(`/proc/${p}/comm`, "utf8")).startsWith("WebKitWebProces")) return p;
    } catch {
      // ended meanwhile
    }
  }
  throw new Error("nessun processo web di WebKit sotto l'app");
}

async function statoKb(p, campo) {
  const testo = await readFile(`/proc/${p}/status`, "utf8");
  return Number(new RegExp(`^${campo}:\\s+(\\d+) kB`, "m").exec(testo)?.[1] ?? 0) * 1024;
}

/** The notice at the bottom, or the error row of the deposit, once one shows. */
const AVVISO = `const s = document.querySelector(".snackbar > span"); return s ? s.textContent : null;`;

async function chiudiAvviso(app) {
  await app.esegui(`document.querySelector(".snackbar")?.remove(); return true;`);
}

const TABELLA = [
  {
    cosa: `gzip di ${MIB_BOMBA} MiB di spazi, «Importa un file esportato…»`,
    file: "bomba.json.gz",
    fai: () => bombaGzip(MIB_BOMBA),
    via: "importa",
  },
  {
    cosa: `lo stesso gzip, «Deposita un file senza aprire…»`,
    file: "bomba.json.gz",
    fai: () => bombaGzip(MIB_BOMBA),
    via: "deposita",
  },
  {
    cosa: `ZIP di ${MIB_BOMBA} MiB che dichiara 4 GiB`,
    file: "bomba.zip",
    fai: () => bombaZip(MIB_BOMBA, 0xfffffffe),
    via: "importa",
  },
  {
    cosa: `ZIP di ${MIB_BOMBA} MiB che dichiara 10 byte`,
    file: "bomba.zip",
    fai: () => bombaZip(MIB_BOMBA, 10),
    via: "importa",
  },
  {
    cosa: `XLSX con un foglio di ${Math.min(MIB_BOMBA, 1024)} MiB`,
    file: "bomba.xlsx",
    fai: () => bombaXlsx(Math.min(MIB_BOMBA, 1024)),
    via: "importa",
  },
];

const schermo = await avviaXvfb();
const cartelle = await cartelleTemporanee();
const dove = join(cartelle.radice, "bunch");
await mkdir(dove, { recursive: true });
const app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
const righe = [];
try {
  await prepara(app);
  await creaBunch(app, PASSWORD);
  const web = await processoWeb(await app.pid());
  await attendi(5000);
  const riposo = await statoKb(web, "VmRSS");
  console.log(`web process idle with the Bunch open: ${mib(riposo)}`);
  for (const caso of TABELLA) {
    for (const f of ["bomba.json.gz", "bomba.zip", "bomba.xlsx"])
      await rm(join(dove, f), { force: true });
    const dati = await caso.fai();
    await writeFile(join(dove, caso.file), dati);
    await chiudiAvviso(app);
    if (caso.via === "deposita") await vaiAlPannello(app, "Personale");
    else await app.esegui(`location.hash = "#/login"; return true;`);
    await attendi(2000);
    const quieto = Date.now() + 60_000;
    while ((await statoKb(web, "VmRSS")) > riposo + 64 * MIB && Date.now() < quieto)
      await attendi(500);
    const prima = await statoKb(web, "VmRSS");
    await writeFile(`/proc/${web}/clear_refs`, "5");
    const t0 = performance.now();
    if (caso.via === "deposita")
      await menuScheda(app, "Personale", "Deposita un file senza aprire");
    else await voceMenu(app, "Importa un file esportato");
    let massimo = prima;
    let avviso = null;
    const fine = Date.now() + 600_000;
    while (avviso === null && Date.now() < fine) {
      massimo = Math.max(massimo, await statoKb(web, "VmRSS"));
      avviso = await app.esegui(AVVISO).catch(() => null);
      await attendi(20);
    }
    const ms = performance.now() - t0;
    const picco = Math.max(massimo, await statoKb(web, "VmHWM"));
    righe.push({ caso, crescita: picco - prima });
    console.log(
      `${caso.cosa} (${mib(dati.length)} on disk): before ${mib(prima)}, peak ${mib(picco)}, ` +
        `+${mib(picco - prima)}, refused after ${(ms / 1000).toFixed(1)} s: ${avviso}`,
    );
  }
} finally {
  await app.chiudi();
  await schermo.chiudi();
}

const peggiore = righe.reduce((a, r) => (r.crescita > a.crescita ? r : a));
registra({
  cosa: `memoria del processo web per una bomba (${peggiore.caso.cosa})`,
  nostro: peggiore.crescita / MIB,
  riferimento: "il tetto di 64 MiB",
  riferimentoMs: LIMITE / MIB,
  obiettivo: 3,
  unita: "MiB",
});
