// The search box over 10,000 logins, in Chromium.
//   node bench/ricerca-login.mjs [rounds]
//   MORVEL_BENCH_SOLO=caldo|freddo    one of the two pages only (no row recorded)
//   MORVEL_BENCH_DETTAGLIO=1          slowest warm keystrokes, median and sum per page
//   MORVEL_BENCH_PROFILO=file         CPU profile of the first warm page, its bundle at file.js
//
// Warm: the element summaries of every login already read. Each keystroke
// of a few typed queries runs what the list runs on every change (parse,
// filter, the places a match was found, the texts to mark; a keystroke that
// only narrows the last query tests only what passed it), against a bare
// `includes` of the query's words over the same texts folded beforehand.
//
// Cold: a fresh Bunch stand-in, the list drawn with a free-text query, and
// the bodies read in the background a slice per frame, each body decrypted
// (XChaCha20-Poly1305, the engine's own call) and parsed. The longest
// animation-frame callback (a slice, or the redraw in the frame after it) and
// each task a slice leaves for its merge, their
// 95th percentile and how many passed a frame, any task the browser reports as
// long, and the time until every body is read.
import { appendFileSync } from "node:fs";
import { copyFile, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaServer } from "../web/e2e/comune/server-statico.mjs";
import { avviaChromium } from "../web/e2e/comune/chromium.mjs";
import { costruisciPagina } from "./pagina-login.mjs";

const giri = Number(process.argv[2] ?? 3);
const ui = resolve(import.meta.dirname, "../web/ui");
const cartella = await mkdtemp(join(tmpdir(), "morvel-bench-"));

const pagina = `
import "../public/stile.css";
import { elencoLogin } from "./login";
import { filtraVoci, filtraVociDa, statoRicerca } from "./login/filtro-login";
import { elementiDi, lettoreElementi } from "./login/elementi-ricerca";
import { piegaRicerca } from "./login/lingua-ricerca";
import { testataVuota } from "../engine/formato";
import { cifra, decifra, sodioPronto } from "../engine/cripto/primitivi";

const N = 10000;
const TIPI = ["web", "banca", "posta", "lavoro"];
const voci = [];
const corpi = [];
for (let i = 0; i < N; i++) {
  const t = testataVuota(new Date(Date.UTC(2020, 0, 1) + i * 3600_000).toISOString());
  t.codice = String(i + 1);
  t.attr.descrizione.v = "Servizio " + ((i * 7919) % N);
  t.attr.organizzazione.v = "Organizzazione " + (i % 97);
  t.attr.utente.v = "utente" + (i % 13);
  t.attr.tipo.v = TIPI[i % 4];
  t.attr.urlAccesso.v = "https://servizio" + i + ".example.org/accesso";
  if (i % 5 === 0) t.attr.note.v = "Rinnovo annuale, chiedere all'amministrazione " + (i % 31);
  t.etichette = ["username", "password", "pin"];
  voci.push({ rec: "r" + i, testata: t, versione: "v" + i, hlc: "", eliminato: false, conflitti: 0, codiceDoppio: false });
  const el = (etichetta, valore, extra = {}) => ({
    id: etichetta + i, etichetta, valore, modo: "chiaro", segreto: false, nota: "",
    inserito: "2020-01-01T00:00:00.000Z", ...extra,
  });
  corpi.push({
    v: 2,
    elementi: [
      el("username", "utente" + i + "@posta-" + (i % 211) + ".example"),
      el("password", "Pw-" + ((i * 2654435761) % 4294967296).toString(36) + "-Ærø", { segreto: true }),
      el("pin", String((i * 7) % 100000).padStart(5, "0"), {
        nota: i % 3 === 0 ? "cambiato allo sportello di Mestre" : "",
        ...(i % 7 === 0 ? { obsoletoDal: "2023-01-01" } : {}),
      }),
    ],
  });
}
voci.sort((a, b) => a.testata.attr.descrizione.v.localeCompare(b.testata.attr.descrizione.v, "it"));

let chiave;
let cifrati;
async function prepara() {
  await sodioPronto();
  chiave = crypto.getRandomValues(new Uint8Array(32));
  const enc = new TextEncoder();
  cifrati = new Map(voci.map((v, i) => [v.rec, cifra(chiave, enc.encode(JSON.stringify(corpi[Number(v.rec.slice(1))])), "corpo")]));
}
// A stand-in of the open Bunch: its list, and each body decrypted and parsed on request.
const dec = new TextDecoder();
const bunch = () => ({
  id: "b",
  testata: { etichetta: "Prova" },
  elenco: () => voci,
  corpo: (rec) => JSON.parse(dec.decode(decifra(chiave, cifrati.get(rec), "corpo"))),
});

const QUERY = [
  "servizio 4217",
  "utente3 posta-17",
  "mestre",
  "org:organizzazione 42",
  '"rinnovo annuale"',
  "example.org -banca",
];
const tasti = QUERY.flatMap((q) => [...q].map((_, i) => q.slice(0, i + 1)));
const p95 = (v) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * 0.95))];

window.caldo = async () => {
  await prepara();
  const c = bunch();
  for (const v of voci) elementiDi(c, v);
  // What the list hands the filter: the summaries already read, one function per Bunch.
  const elementi = lettoreElementi(c);
  // The reference's texts: the same values, folded once beforehand.
  const testi = voci.map((v) => {
    const a = v.testata.attr;
    const valori = [v.testata.codice, ...Object.keys(a).map((k) => a[k].v)];
    for (const e of elementi(v)) valori.push(e.valore, e.nota);
    return piegaRicerca(valori.filter((x) => x !== "").join("\\n"));
  });
  const stato = { ricerca: "", vista: "elenco", perCampo: null, ancheObsoleti: false };
  const nostri = [];
  const nudi = [];
  // Per keystroke, for the detail a profile asks for: query, ours, reference, matches.
  const perTasto = [];
  let trovati = 0;
  // One round first, unmeasured: both sides compiled before timing.
  for (const giro of [0, 1, 2]) {
    let prima = null;
    for (const q of tasti) {
      const s = { ...stato, ricerca: q };
      let t = performance.now();
      const f = prima === null ? filtraVoci(voci, s, elementi) : filtraVociDa(prima, voci, s, elementi);
      const nostro = performance.now() - t;
      prima = { esito: f, stato: s };
      t = performance.now();
      const parole = piegaRicerca(q).split(/\\s+/).filter((p) => p !== "");
      const n = testi.filter((x) => parole.every((p) => x.includes(p))).length;
      const nudo = performance.now() - t;
      if (giro === 0) continue;
      nostri.push(nostro);
      nudi.push(nudo);
      perTasto.push([q, nostro, nudo, f.voci.length]);
      trovati += f.voci.length + n;
    }
  }
  return { tasti: nostri.length, nostro: p95(nostri), nudo: p95(nudi), trovati, perTasto };
};

window.freddo = async () => {
  await prepara();
  const c = bunch();
  // Every animation-frame callback timed: a slice of reading and the redraw it asks for.
  let peggiore = 0;
  // Every callback's time too: on a loaded machine the longest is one stall, the 95th percentile is the work.
  const durate = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) =>
    raf((ts) => {
      const t = performance.now();
      try {
        f(ts);
      } finally {
        const d = performance.now() - t;
        peggiore = Math.max(peggiore, d);
        durate.push(d);
      }
    });
  // The merge of each slice runs in a task of its own after the frame: timed alike.
  const st = window.setTimeout.bind(window);
  window.setTimeout = (f, ms, ...a) =>
    st(() => {
      const t = performance.now();
      try {
        f(...a);
      } finally {
        const d = performance.now() - t;
        peggiore = Math.max(peggiore, d);
        durate.push(d);
      }
    }, ms);
  const lunghi = [];
  // Reported late: the task that drew the list arrives after the reading began, and is left out by its start.
  new PerformanceObserver((l) => lunghi.push(...l.getEntries())).observe({ type: "longtask" });
  const finto = { vai() {}, ridisegna() {}, gestore: { aperta: c }, vitaSchermo: new AbortController().signal };
  statoRicerca.ricerca = "mestre";
  const main = document.getElementById("app");
  let t = performance.now();
  main.replaceChildren(elencoLogin(finto, c));
  const disegno = performance.now() - t;
  peggiore = 0;
  durate.length = 0;
  lunghi.length = 0;
  t = performance.now();
  const inizio = t;
  const conteggio = () => main.querySelector(".conteggio")?.textContent ?? "";
  await new Promise((ok) => {
    const guarda = () => {
      if (elementiGiaLettiTutti(c)) ok();
      else st(guarda, 5);
    };
    guarda();
  });
  const tutti = performance.now() - t;
  await new Promise((ok) => raf(() => st(ok, 0)));
  const oltre = durate.filter((d) => d > 16).length;
  return { disegno, peggiore, p95Fotogramma: p95(durate), oltre, fotogrammi: durate.length, lungoPeggiore: Math.max(0, ...lunghi.filter((e) => e.startTime >= inizio).map((e) => e.duration)), tutti, conteggio: conteggio(), righe: main.querySelectorAll(".elenco a.voce").length };
};
import { elementiGiaLetti } from "./login/elementi-ricerca";
const elementiGiaLettiTutti = (c) => voci.every((v) => elementiGiaLetti(c, v) !== undefined);
`;

await costruisciPagina(cartella, pagina, ui);

const server = await avviaServer(cartella);
const browser = await avviaChromium();
const caldi = [];
const freddi = [];
try {
  for (let i = 0; i < giri; i++) {
    for (const [nome, dove] of [
      ["caldo", caldi],
      ["freddo", freddi],
    ].filter(([nome]) => (process.env.MORVEL_BENCH_SOLO ?? nome) === nome)) {
      const contesto = await browser.newContext({ viewport: { width: 1280, height: 900 } });
      const p = await contesto.newPage();
      await p.goto(server.url);
      await p.waitForFunction((n) => typeof window[n] === "function", nome);
      // MORVEL_BENCH_PROFILO=file: the first warm page's CPU profile, through the DevTools protocol.
      const profilo = nome === "caldo" && i === 0 ? process.env.MORVEL_BENCH_PROFILO : undefined;
      const cdp = profilo ? await contesto.newCDPSession(p) : undefined;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
        await cdp.send("Profiler.start");
      }
      dove.push(await p.evaluate((n) => window[n](), nome));
      if (cdp) {
        await writeFile(profilo, JSON.stringify((await cdp.send("Profiler.stop")).profile));
        // The page profiled beside it: the profile's lines are this bundle's.
        await copyFile(join(cartella, "pagina.js"), profilo + ".js");
      }
      await contesto.close();
    }
  }
} finally {
  await browser.close();
  await server.chiudi();
  await rm(cartella, { recursive: true, force: true });
}

const mediana = (misure, k) => {
  const v = misure.map((m) => m[k]).sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
};
const ms = (x) => `${x.toFixed(1)} ms`;
const caldo = { nostro: mediana(caldi, "nostro"), nudo: mediana(caldi, "nudo") };
console.log(`Search over 10,000 logins, ${giri} fresh pages each (median):`);
console.log(
  `  warm, per keystroke (p95 of ${caldi[0].tasti}): ours ${ms(caldo.nostro)}, bare includes ${ms(caldo.nudo)} (target: ≤ 16 ms and ≤ 3×)`,
);
if (freddi.length > 0) {
  console.log(`  cold, list drawn with the query: ${ms(mediana(freddi, "disegno"))}`);
  console.log(
    `  cold, longest frame callback while bodies are read: ${ms(mediana(freddi, "peggiore"))} (target ≤ 16 ms); longest reported long task: ${ms(mediana(freddi, "lungoPeggiore"))}`,
  );
  console.log(
    `  cold, frame callbacks while bodies are read: p95 ${ms(mediana(freddi, "p95Fotogramma"))}, over 16 ms: ${freddi.map((f) => `${f.oltre} of ${f.fotogrammi}`).join(", ")}`,
  );
  console.log(`  cold, until every body is read: ${ms(mediana(freddi, "tutti"))}`);
  console.log(`  count line at the end: ${freddi[0].conteggio}`);
}

// MORVEL_BENCH_DETTAGLIO=1: the slowest warm keystrokes of the first page, for a profile.
if (process.env.MORVEL_BENCH_DETTAGLIO === "1") {
  // On a loaded machine a few stalled keystrokes decide the p95: the median
  // and the sum over every page's keystrokes say more about the work.
  const tutti = caldi.flatMap((c) => c.perTasto);
  const mezzo = (k) =>
    mediana(
      tutti.map((t) => ({ x: t[k] })),
      "x",
    );
  const somma = (k) => tutti.reduce((a, t) => a + t[k], 0) / caldi.length;
  console.log(
    `  warm, per keystroke, median: ours ${ms(mezzo(1))}, bare includes ${ms(mezzo(2))}; sum per page: ours ${ms(somma(1))}, bare includes ${ms(somma(2))}`,
  );
  const lenti = [...caldi[0].perTasto].sort((a, b) => b[1] - a[1]).slice(0, 20);
  for (const [q, nostro, nudo, n] of lenti) {
    console.log(
      `    ${JSON.stringify(q).padEnd(26)} ${ms(nostro).padStart(9)} ${ms(nudo).padStart(9)} ${n}`,
    );
  }
}

const risultati =
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl");
// A partial run (MORVEL_BENCH_SOLO) records no row.
if (caldi.length > 0 && freddi.length > 0)
  appendFileSync(
    risultati,
    JSON.stringify({
      cosa: "search over 10,000 logins, one keystroke (p95), summaries read",
      nostro: caldo.nostro,
      riferimento: "bare includes over the folded texts",
      riferimentoMs: caldo.nudo,
      obiettivo: 3,
    }) +
      "\n" +
      // A frame's whole budget is the reference: no callback while bodies are read may take more.
      JSON.stringify({
        cosa: "search over 10,000 logins, cold: longest frame callback while bodies are read",
        nostro: mediana(freddi, "peggiore"),
        riferimento: "one frame at 60 Hz",
        riferimentoMs: 16,
        obiettivo: 1,
      }) +
      "\n",
  );
