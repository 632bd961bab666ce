import { describe, expect, it } from "vitest";
import { stessaPolitica, type Politica } from "./politica";

describe("two policies let the same segments in", () => {
  const mappa = (voci: [string, string[]][]) =>
    new Map(voci.map(([id, nomi]) => [id, new Set(nomi)] as [string, Set<string>]));
  const base = (): Politica => ({
    prima: new Set(["s0"]),
    esclusi: mappa([["u1", ["s1"]]]),
    usciti: mappa([["u2", ["s2", "s3"]]]),
  });

  it.each<[string, (p: Politica) => void, boolean]>([
    ["the same members in another order", (p) => (p.usciti = mappa([["u2", ["s3", "s2"]]])), true],
    ["one more departed user", (p) => p.usciti.set("u3", new Set()), false],
    ["no departed user at all", (p) => p.usciti.clear(), false],
    ["a departed user's list one segment shorter", (p) => p.usciti.get("u2")!.delete("s3"), false],
    ["the same list under another user", (p) => (p.usciti = mappa([["u9", ["s2", "s3"]]])), false],
    [
      "a departure turned into a revocation",
      (p) => {
        p.esclusi.set("u2", p.usciti.get("u2")!);
        p.usciti.clear();
      },
      false,
    ],
    ["a revoked user's kept segments changed", (p) => p.esclusi.get("u1")!.add("s9"), false],
    ["no earlier-segments list", (p) => delete p.prima, false],
  ])("%s", (_caso, cambia, uguale) => {
    const altra = base();
    cambia(altra);
    expect(stessaPolitica(base(), altra)).toBe(uguale);
    expect(stessaPolitica(altra, base())).toBe(uguale);
  });
});
