// The fill round trip through the browser bridge with a Bunch of 10,000
// logins open in the real application (test build, under Xvfb): a small
// "browser" here starts the bridge host as a browser would
// (`morvel chrome-extension://…/`) and, for a page, asks its logins ("cerca")
// and then the values of the one found ("valori"), timed from the first
// frame written to the second answer read. The reference is the status
// request ("stato") through the same host and socket: the host has no bare
// echo, and the status answer does no Bunch work.
//   node bench/ponte-browser.mjs [rounds]
import { appendFileSync } from "node:fs";
import { spawn } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BINARIO_PROVA, ambiente, avviaXvfb } from "../web/e2e/comune/desktop.mjs";
import { unDispositivo } from "../web/e2e/comune/dispositivi.mjs";
import {
  apriConPassword,
  blocca,
  bunchAperto,
  creaBunch,
  finché,
} from "../web/e2e/comune/pagina-app.mjs";
import { caricaMotoreSemina, seminaLogin } from "../web/e2e/comune/semina.mjs";

const giri = Number(process.argv[2] ?? 200);
const NUMERO = 10_000;
const ESTENSIONE = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const OBIETTIVO_MS = 50;

/** Frames of a 4-byte little-endian length and the JSON text, one answer per message. */
function browserFinto(env) {
  const host = spawn(BINARIO_PROVA, [ESTENSIONE], { env, stdio: ["pipe", "pipe", "pipe"] });
  let ricevuto = Buffer.alloc(0);
  let attesa = null;
  const consegna = () => {
    if (attesa === null || ricevuto.length < 4) return;
    const n = ricevuto.readUInt32LE(0);
    if (ricevuto.length < 4 + n) return;
    const testo = ricevuto.subarray(4, 4 + n).toString("utf8");
    ricevuto = ricevuto.subarray(4 + n);
    const { ok } = attesa;
    attesa = null;
    ok(JSON.parse(testo));
  };
  host.stdout.on("data", (d) => {
    ricevuto = Buffer.concat([ricevuto, d]);
    consegna();
  });
  let errori = "";
  host.stderr.on("data", (d) => (errori += d));
  const uscita = new Promise((ok) => host.on("exit", ok));
  host.on("exit", () => attesa?.ko(new Error(`l'host del ponte è uscito: ${errori}`)));
  let numero = 0;
  return {
    chiedi(messaggio, ms = 60_000) {
      const corpo = Buffer.from(JSON.stringify({ ...messaggio, n: ++numero }), "utf8");
      const intestazione = Buffer.alloc(4);
      intestazione.writeUInt32LE(corpo.length, 0);
      const risposta = new Promise((ok, ko) => {
        attesa = { ok, ko };
        setTimeout(() => ko(new Error(`nessuna risposta a ${messaggio.tipo}`)), ms).unref();
      });
      host.stdin.write(Buffer.concat([intestazione, corpo]));
      consegna();
      return risposta;
    },
    async chiudi() {
      host.stdin.end();
      const timer = setTimeout(() => host.kill("SIGKILL"), 5000);
      await uscita;
      clearTimeout(timer);
    },
  };
}

// Locks with Ctrl+L, then opens the Bunch again from its card.
async function bloccaERiapri(app) {
  await blocca(app);
  await apriConPassword(app, PASSWORD, 20_000);
  await bunchAperto(app, 300_000);
}

const percentile = (v, p) => {
  const o = [...v].sort((a, b) => a - b);
  return o[Math.min(o.length - 1, Math.floor((p / 100) * o.length))];
};
const pagina = (i) => `https://esempio-${i}.it/accesso`;

const schermo = await avviaXvfb();
const dispositivo = await unDispositivo(schermo);
const { cartelle, dove } = dispositivo;
const env = { MORVEL_PROVA_DIALOGHI: dove };
let browser;
let esito;
try {
  const app = await dispositivo.avvia();
  await creaBunch(app, PASSWORD);

  // The fastest seed: the engine in the page writes the logins into the
  // Bunch's file; the interface then opens it again.
  const t0 = performance.now();
  await caricaMotoreSemina(app);
  await seminaLogin(app, join(dove, "Personale.morvel"), PASSWORD, NUMERO);
  await bloccaERiapri(app);
  console.log(
    `seeded and opened ${NUMERO} logins in ${((performance.now() - t0) / 1000).toFixed(1)} s`,
  );

  browser = browserFinto(ambiente(schermo, cartelle, env));
  const abbinamento = browser.chiedi({ tipo: "abbina", codice: "4821", browser: "Chromium" });
  await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector(".codice-abbinamento") != null;`),
    20_000,
    "dialogo di abbinamento",
  );
  await app.esegui(`return __prova.clicca("Collega", __prova.dialogo());`);
  const { gettone } = await abbinamento;
  if (typeof gettone !== "string") throw new Error("abbinamento senza gettone");
  const stato = await browser.chiedi({ tipo: "stato", gettone });
  if (!stato.aperto) throw new Error(`il Bunch non risulta aperto: ${JSON.stringify(stato)}`);

  const cerche = [];
  const riempi = async (i) => {
    const url = pagina(i);
    const t = performance.now();
    const { voci } = await browser.chiedi({ tipo: "cerca", gettone, url });
    cerche.push(performance.now() - t);
    if (!voci || voci.length !== 1) throw new Error(`cerca ${url}: ${JSON.stringify(voci)}`);
    const valori = await browser.chiedi({ tipo: "valori", gettone, url, rec: voci[0].rec });
    if (valori.password !== "segreta-" + i) throw new Error(`valori ${url}: risposta inattesa`);
  };
  // Warm-up, then the rounds, the reference interleaved with them.
  for (let i = 1; i <= 10; i++) {
    await riempi(i);
    await browser.chiedi({ tipo: "stato", gettone });
  }
  cerche.length = 0;
  const riempimenti = [];
  const stati = [];
  for (let g = 0; g < giri; g++) {
    const i = 1 + ((g * 7919) % NUMERO);
    let t = performance.now();
    await riempi(i);
    riempimenti.push(performance.now() - t);
    t = performance.now();
    await browser.chiedi({ tipo: "stato", gettone });
    stati.push(performance.now() - t);
  }
  esito = {
    p50: percentile(riempimenti, 50),
    p95: percentile(riempimenti, 95),
    rif50: percentile(stati, 50),
    rif95: percentile(stati, 95),
    cerca50: percentile(cerche, 50),
    cerca95: percentile(cerche, 95),
  };
} finally {
  await browser?.chiudi();
  await dispositivo.pulisci();
  await schermo.chiudi();
}

const ms = (x) => `${x.toFixed(1)} ms`;
console.log(`fill through the bridge (cerca + valori), ${NUMERO} logins open, ${giri} rounds:`);
console.log(`  p50 ${ms(esito.p50)}, p95 ${ms(esito.p95)} (goal p95 < ${OBIETTIVO_MS} ms)`);
console.log(`  of which the search alone: p50 ${ms(esito.cerca50)}, p95 ${ms(esito.cerca95)}`);
console.log(`status round trip through the same host (reference, no Bunch work):`);
console.log(`  p50 ${ms(esito.rif50)}, p95 ${ms(esito.rif95)}`);
console.log(`  ratio at p95: ${(esito.p95 / esito.rif95).toFixed(2)}×`);
// The goal is absolute (50 ms at p95); the table's target is the ratio that
// stands for it against this run's reference.
appendFileSync(
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl"),
  JSON.stringify({
    cosa: `bridge fill p95, ${NUMERO} logins (goal < ${OBIETTIVO_MS} ms)`,
    nostro: esito.p95,
    riferimento: "status round trip p95",
    riferimentoMs: esito.rif95,
    obiettivo: Number((OBIETTIVO_MS / esito.rif95).toFixed(1)),
  }) + "\n",
);
