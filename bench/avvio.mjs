// Start to first paint: the host (test build, so that it can report the
// moment) beside a bare WebKitGTK window loading the same index.html from a
// file. Each run starts a fresh process over fresh data folders under Xvfb.
//
//   node bench/avvio.mjs [runs]     (default 10)
//
// Needs build-bench/ (see bench/README.md). Prints medians; asserts nothing.

import { spawn } from "node:child_process";
import { resolve, join } from "node:path";
import { pathToFileURL } from "node:url";
import { ambiente, avviaXvfb, cartelleTemporanee } from "../web/e2e/comune/desktop.mjs";

const radice = resolve(import.meta.dirname, "..");
const costruzione = process.env.MORVEL_BENCH_BUILD ?? join(radice, "build-bench");
const giri = Number(process.argv[2] ?? 10);

function misura(binario, argomenti, env) {
  return new Promise((ok, ko) => {
    const inizio = process.hrtime.bigint();
    const p = spawn(binario, argomenti, { env, stdio: ["ignore", "ignore", "pipe"] });
    let fatto = false;
    const timer = setTimeout(() => {
      p.kill("SIGKILL");
      ko(new Error(`${binario}: nessun disegno in 30 s`));
    }, 30_000);
    p.stderr.on("data", (d) => {
      if (!fatto && String(d).includes("disegnato")) {
        fatto = true;
        clearTimeout(timer);
        ok(Number(process.hrtime.bigint() - inizio) / 1e6);
        setTimeout(() => p.kill("SIGKILL"), 100);
      }
    });
    p.on("exit", () => {
      if (!fatto) {
        clearTimeout(timer);
        ko(new Error(`${binario} è uscito senza disegnare`));
      }
    });
  });
}

const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const schermo = await avviaXvfb();
try {
  const host = [];
  const nuda = [];
  for (let i = 0; i < giri; i++) {
    const c1 = await cartelleTemporanee();
    const c2 = await cartelleTemporanee();
    try {
      host.push(
        await misura(
          join(costruzione, "morvel"),
          [],
          ambiente(schermo, c1, { MORVEL_PROVA_TEMPI: "esci" }),
        ),
      );
      nuda.push(
        await misura(
          join(costruzione, "bench/finestra_nuda"),
          [pathToFileURL(join(radice, "dist/index.html")).href],
          ambiente(schermo, c2),
        ),
      );
    } finally {
      await c1.pulisci();
      await c2.pulisci();
    }
  }
  console.log(`start to first paint, median of ${giri} runs`);
  console.log(`  morvel (embedded, morvel://)      ${mediana(host).toFixed(0)} ms`);
  console.log(`  bare WebKitGTK window (file://)   ${mediana(nuda).toFixed(0)} ms`);
} finally {
  await schermo.chiudi();
}
