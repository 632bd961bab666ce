import { describe, expect, it } from "vitest";
import { percorsoValido } from "./percorsi";

describe("the rule for a block's path", () => {
  it.each([
    ["morvel.json", true],
    ["seg/abc_0123.kz", true],
    ["..a", true],
    ["a..", true],
    [".a/b.", true],
    ["a/...", true],
    [".", false],
    ["..", false],
    ["a/.", false],
    ["a/..", false],
    ["../a", false],
    ["./a", false],
    ["a/b/c", false],
    ["", false],
    ["a/", false],
    ["/a", false],
    ["a b", false],
    ["è", false],
    [42, false],
  ])("%j is valid: %s", (percorso, atteso) => {
    expect(percorsoValido(percorso)).toBe(atteso);
  });
});
