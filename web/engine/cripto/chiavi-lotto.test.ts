import { describe, expect, it } from "vitest";
import { chiaviDelLotto } from "./primitivi";

const esadecimale = (b: Uint8Array) => Buffer.from(b).toString("hex");

describe("keys of a batch", () => {
  it("hands out distinct, non-zero keys of the right length across several draws", () => {
    // 2,100 keys of 32 bytes cross the first 64 KiB draw.
    const chiavi = chiaviDelLotto(2100);
    const viste = new Set<string>();
    try {
      for (let i = 0; i < 2100; i++) {
        const k = chiavi.prendi();
        expect(k.length).toBe(32);
        expect(k.some((b) => b !== 0)).toBe(true);
        viste.add(esadecimale(k));
      }
    } finally {
      chiavi.azzera();
    }
    expect(viste.size).toBe(2100);
  });

  it("keeps each key handed out when the batch's draws are zeroed", () => {
    const chiavi = chiaviDelLotto(3);
    const k = chiavi.prendi();
    const copia = k.slice();
    chiavi.azzera();
    expect(k).toEqual(copia);
    // Still usable after: the next key is a fresh draw.
    expect(chiavi.prendi().some((b) => b !== 0)).toBe(true);
  });
});
