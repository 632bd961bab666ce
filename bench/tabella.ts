// One row of the table `make bench` prints: our figure beside a reference
// measured in the same run, and the ratio the target allows. Each benchmark
// file appends its rows to one file; `bench/stampa-tabella.mjs` prints them all
// once every file has run. Nothing here judges a figure: a row over its
// target is printed as such, never failed.

import { appendFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface Riga {
  cosa: string;
  /** Our figure, in milliseconds unless `unita` says otherwise. */
  nostro: number;
  /** What the reference is. */
  riferimento: string;
  /** The reference's figure in the same run, in milliseconds. */
  riferimentoMs: number;
  /** The largest ratio the target allows. */
  obiettivo: number;
  /** The unit of both figures when not milliseconds ("MiB"). */
  unita?: string;
}

export const fileRisultati =
  process.env.MORVEL_BENCH_RISULTATI ?? join(tmpdir(), "morvel-bench-risultati.jsonl");

export function registra(riga: Riga): void {
  appendFileSync(fileRisultati, JSON.stringify(riga) + "\n");
}

/** The median of `volte` runs of `fn`, in milliseconds. */
export async function mediana(
  volte: number,
  fn: () => Promise<unknown> | unknown,
): Promise<number> {
  const tempi: number[] = [];
  for (let i = 0; i < volte; i++) {
    const t0 = performance.now();
    await fn();
    tempi.push(performance.now() - t0);
  }
  tempi.sort((a, b) => a - b);
  return tempi[Math.floor(tempi.length / 2)]!;
}
