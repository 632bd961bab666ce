// `registra` of bench/tabella.ts for the benchmarks written as plain scripts:
// appends one row to the file `bench/stampa-tabella.mjs` prints. A row may
// name its unit (`unita`, "MiB"); without one its figures are milliseconds.
import { appendFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function registra(riga) {
  appendFileSync(
    process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl"),
    JSON.stringify(riga) + "\n",
  );
}
