import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { tabellaIcone } from "./icone-dati";

describe("icon shapes", () => {
  it("are the ones the generator makes from the installed package", () => {
    const radice = resolve(import.meta.dirname, "../../..");
    expect(() =>
      execFileSync(process.execPath, ["strumenti/genera-icone.mjs", "--verifica"], {
        cwd: radice,
        stdio: "pipe",
      }),
    ).not.toThrow();
  });

  it("hold 118 icons, each outlined and filled", () => {
    const nomi = Object.keys(tabellaIcone);
    expect(nomi).toHaveLength(236);
    const base = nomi.filter((n) => !n.endsWith("_piena"));
    expect(base.filter((n) => !(n + "_piena" in tabellaIcone))).toEqual([]);
    expect(Object.values(tabellaIcone).every((d) => /^[Mm][-\d.]/.test(d))).toBe(true);
  });
});
