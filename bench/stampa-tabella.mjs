// Prints the rows the benchmarks recorded as one table, then forgets them.
//
//   node bench/stampa-tabella.mjs

import { existsSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const file = process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl");
if (!existsSync(file)) {
  console.log("No benchmark recorded a row.");
  process.exit(0);
}
const righe = readFileSync(file, "utf8")
  .split("\n")
  .filter((r) => r !== "")
  .map((r) => JSON.parse(r));
rmSync(file);

// Figures are milliseconds unless the row names its unit (memory rows: "MiB").
const cifra = (x, unita = "ms") => (x >= 100 ? x.toFixed(0) : x.toFixed(1)) + " " + unita;
const tabella = righe.map((r) => {
  const rapporto = r.nostro / r.riferimentoMs;
  return [
    r.cosa,
    cifra(r.nostro, r.unita),
    `${r.riferimento}: ${cifra(r.riferimentoMs, r.unita)}`,
    `${rapporto.toFixed(2)}×`,
    `≤ ${r.obiettivo}×`,
    rapporto <= r.obiettivo ? "within" : "OVER",
  ];
});
const titoli = ["what", "ours", "reference (same run)", "ratio", "target", ""];
const larghezze = titoli.map((t, i) => Math.max(t.length, ...tabella.map((r) => r[i].length)));
const linea = (celle) => "| " + celle.map((c, i) => c.padEnd(larghezze[i])).join(" | ") + " |";
console.log(linea(titoli));
console.log(linea(larghezze.map((l) => "-".repeat(l))));
for (const r of tabella) console.log(linea(r));
console.log(
  `\nLoad average while measuring: see \`uptime\`; figures on a busy machine are indicative.`,
);
