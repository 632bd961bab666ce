// For the checks of the interface's texts and help links (run by Vitest in
// Node): the interface's source files, tests left out.

import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";

export function sorgenti(cartella: string): string[] {
  return readdirSync(cartella).flatMap((n) => {
    const p = join(cartella, n);
    if (statSync(p).isDirectory()) return sorgenti(p);
    return p.endsWith(".ts") && !p.endsWith(".test.ts") ? [p] : [];
  });
}
