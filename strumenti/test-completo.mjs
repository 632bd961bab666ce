// `make test`: every test layer in turn, each through its own make target,
// then one summary with each layer's counts (passed, failed, skipped) and
// time. A failed layer does not stop the ones after it, so one run shows
// every failure; the exit code is 1 when any layer failed, whatever its
// counts say (a build that breaks runs no test and counts no failure).
//
// The targets write their counts in machine formats into a temporary folder
// named by RISULTATI (the Makefile reads it): Vitest's JSON, CTest's JUnit
// XML, the TAP of node's test runner, and one line per fuzzing target.
// VERIFICHE (from the Makefile) names the format and lint gates.

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

/** Counts of one layer; `undefined` where its results could not be read. */
const conteggi = (passati, falliti, saltati) => ({ passati, falliti, saltati });

/** Vitest's JSON report. */
export function contaVitest(testo) {
  const r = JSON.parse(testo);
  return conteggi(r.numPassedTests, r.numFailedTests, r.numPendingTests + r.numTodoTests);
}

/** CTest's JUnit report: the attributes of its one test suite. */
export function contaJunit(testo) {
  const suite = /<testsuite\b([^>]*)>/.exec(testo);
  if (!suite) throw new Error("nessun <testsuite> nel rapporto JUnit");
  const attributo = (nome) => {
    const m = new RegExp(`\\b${nome}="(\\d+)"`).exec(suite[1]);
    return m ? Number(m[1]) : 0;
  };
  const falliti = attributo("failures") + attributo("errors");
  const saltati = attributo("skipped") + attributo("disabled");
  return conteggi(attributo("tests") - falliti - saltati, falliti, saltati);
}

/** The closing summary of a TAP stream from node's test runner. */
export function contaTap(testo) {
  const valore = (nome) => {
    const righe = [...testo.matchAll(new RegExp(`^# ${nome} (\\d+)$`, "gm"))];
    if (righe.length === 0) throw new Error(`manca "# ${nome}" nel TAP`);
    return Number(righe[righe.length - 1][1]);
  };
  return conteggi(
    valore("pass"),
    valore("fail") + valore("cancelled"),
    valore("skipped") + valore("todo"),
  );
}

/** The fuzzing step's lines: "ok <target>" or "fallito <target>". */
export function contaFuzz(testo) {
  const righe = testo.split("\n").filter((r) => r.trim() !== "");
  const ok = righe.filter((r) => r.startsWith("ok ")).length;
  return conteggi(ok, righe.length - ok, 0);
}

/** The layers of `make test`, in order. */
export function strati(verifiche) {
  return [
    { nome: "format and lint", obiettivi: verifiche },
    { nome: "web units (Vitest)", obiettivi: ["test-web"], file: "web.json", conta: contaVitest },
    { nome: "C++ (CTest)", obiettivi: ["test-cpp"], file: "cpp.xml", conta: contaJunit },
    { nome: "C++ ASan+UBSan", obiettivi: ["test-asan"], file: "asan.xml", conta: contaJunit },
    { nome: "fuzzing", obiettivi: ["test-fuzz"], file: "fuzz.txt", conta: contaFuzz },
    { nome: "browser", obiettivi: ["test-browser"], file: "browser.tap", conta: contaTap },
    { nome: "desktop", obiettivi: ["test-desktop"], file: "desktop.tap", conta: contaTap },
  ];
}

/**
 * Whether a layer passed: its targets all ended well, its counts (when read)
 * show no failure, and at least one test ran (a layer that found nothing to
 * run is broken, not green).
 */
export function passato(riga) {
  const c = riga.conteggi;
  if (!riga.uscitaPulita) return false;
  if (!c) return true;
  return c.falliti === 0 && c.passati + c.falliti > 0;
}

export function durata(ms) {
  const s = Math.round(ms / 1000);
  const m = Math.floor(s / 60);
  return m > 0 ? `${m}m ${String(s % 60).padStart(2, "0")}s` : `${s}s`;
}

/** The summary table and its closing line; `righe` are {nome, conteggi, ms, uscitaPulita}. */
export function riepilogo(righe) {
  const cella = (v) => (v === undefined ? "?" : String(v));
  const tabella = [["layer", "passed", "failed", "skipped", "time", ""]];
  const totale = { passati: 0, falliti: 0, saltati: 0, ms: 0 };
  for (const r of righe) {
    const c = r.conteggi ?? {};
    for (const k of ["passati", "falliti", "saltati"]) totale[k] += c[k] ?? 0;
    totale.ms += r.ms;
    tabella.push([
      r.nome,
      cella(c.passati),
      cella(c.falliti),
      cella(c.saltati),
      durata(r.ms),
      passato(r) ? "ok" : "FAILED",
    ]);
  }
  tabella.push([
    "total",
    String(totale.passati),
    String(totale.falliti),
    String(totale.saltati),
    durata(totale.ms),
    "",
  ]);
  const larghezze = tabella[0].map((_, i) => Math.max(...tabella.map((riga) => riga[i].length)));
  const testo = tabella.map((riga) =>
    riga
      .map((v, i) => (i === 0 || i === 5 ? v.padEnd(larghezze[i]) : v.padStart(larghezze[i])))
      .join("  ")
      .trimEnd(),
  );
  const falliti = righe.filter((r) => !passato(r)).map((r) => r.nome);
  testo.push(
    falliti.length === 0
      ? "make test: every layer passed"
      : `make test: FAILED: ${falliti.join(", ")}`,
  );
  return { testo: testo.join("\n"), esito: falliti.length === 0 ? 0 : 1 };
}

function esegui() {
  const make = process.env.MAKE || "make";
  const verifiche = (process.env.VERIFICHE ?? "").split(/\s+/).filter(Boolean);
  if (verifiche.length === 0) throw new Error("VERIFICHE is empty: run this through `make test`");
  const cartella = mkdtempSync(join(tmpdir(), "morvel-test-"));
  const righe = [];
  try {
    for (const strato of strati(verifiche)) {
      const inizio = performance.now();
      let buone = 0;
      for (const obiettivo of strato.obiettivi) {
        console.log(`\n=== make ${obiettivo}`);
        const r = spawnSync(make, ["--no-print-directory", obiettivo, `RISULTATI=${cartella}`], {
          stdio: "inherit",
        });
        if (r.status === 0) buone++;
      }
      const riga = {
        nome: strato.nome,
        ms: performance.now() - inizio,
        uscitaPulita: buone === strato.obiettivi.length,
      };
      if (strato.conta) {
        try {
          riga.conteggi = strato.conta(readFileSync(join(cartella, strato.file), "utf8"));
        } catch {
          // No report (the build before the tests failed): counts unknown.
        }
      } else {
        riga.conteggi = conteggi(buone, strato.obiettivi.length - buone, 0);
      }
      righe.push(riga);
    }
  } finally {
    rmSync(cartella, { recursive: true, force: true });
  }
  const { testo, esito } = riepilogo(righe);
  console.log(`\n${testo}`);
  return esito;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  process.exitCode = esegui();
}
