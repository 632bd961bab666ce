// Two measures taken turn by turn in one process: the same warm-up rounds and
// the same number of runs for both, so that the JIT settles each side alike
// and a swing of the machine's load falls on both rather than on one.

export interface MedianeAlternate {
  a: number;
  b: number;
}

function medianaDi(tempi: number[]): number {
  const ordinati = [...tempi].sort((x, y) => x - y);
  return ordinati[Math.floor(ordinati.length / 2)]!;
}

async function tempo(fn: () => Promise<unknown> | unknown): Promise<number> {
  const t0 = performance.now();
  await fn();
  return performance.now() - t0;
}

/** The medians of `volte` runs of `a` and of `b`, alternated, after `riscaldamento` untimed rounds of each. */
export async function medianeAlternate(
  riscaldamento: number,
  volte: number,
  a: () => Promise<unknown> | unknown,
  b: () => Promise<unknown> | unknown,
): Promise<MedianeAlternate> {
  for (let i = 0; i < riscaldamento; i++) {
    await a();
    await b();
  }
  const ta: number[] = [];
  const tb: number[] = [];
  for (let i = 0; i < volte; i++) {
    // Which side goes first changes each round: neither always follows the other's garbage.
    if (i % 2 === 0) {
      ta.push(await tempo(a));
      tb.push(await tempo(b));
    } else {
      tb.push(await tempo(b));
      ta.push(await tempo(a));
    }
  }
  return { a: medianaDi(ta), b: medianaDi(tb) };
}
