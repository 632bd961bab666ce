// Which of the blocks handed to a write the file still lacks. A pure rule
// over names: the writer asks it on every attempt, against each new read.

import type { Blocco } from "../formato";

/** The blocks whose names the file lacks, the first of any name given twice. */
export function blocchiNuovi(
  blocchi: readonly Blocco[],
  presenti: ReadonlyMap<string, Uint8Array>,
): Blocco[] {
  if (crescenti(blocchi)) return blocchi.filter((b) => !presenti.has(b.nome));
  const visti = new Set<string>();
  const nuovi: Blocco[] = [];
  for (const b of blocchi) {
    if (presenti.has(b.nome) || visti.has(b.nome)) continue;
    visti.add(b.nome);
    nuovi.push(b);
  }
  return nuovi;
}

/**
 * True when every name is greater than the one before it, so none repeats:
 * a sync hands its blocks over sorted, and a set of 10,000 names to find
 * the repeats was a tenth of its write.
 */
function crescenti(blocchi: readonly Blocco[]): boolean {
  for (let i = 1; i < blocchi.length; i++)
    if (!(blocchi[i - 1]!.nome < blocchi[i]!.nome)) return false;
  return true;
}
