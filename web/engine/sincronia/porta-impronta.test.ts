import { describe, expect, it } from "vitest";
import { improntaDiBlocco } from "../formato";
import { portaImpronta } from "./porta-impronta";

const h = "0123456789abcdef0123456789abcdef";
const hlc = "000000001.0000.abcdefgh";

describe("which listed paths carry a content hash", () => {
  it.each<[string, boolean]>([
    [`seg/${hlc}_${h}.kz`, true],
    [`rec/${h}.json`, true],
    [`acc/${h}.json`, true],
    [`dep/${h}.json`, true],
    [`dep/000000001_${h}.kzd`, true],
    [`in/${h}.json`, true],
    [`ins/0000000000001_${h}.kzf`, true],
    [`ric/0123456789abcdef_${h}.kzr`, true],
    // Near misses: case, length, folder, extension, depth, no folder.
    [`seg/${hlc}_${h.toUpperCase()}.kz`, false],
    [`seg/${hlc}_${h.slice(1)}.kz`, false],
    [`seg/${hlc}_${h}.kzd`, false],
    [`seg/${hlc}_${h}.kz.kz`, false],
    [`segx/${hlc}_${h}.kz`, false],
    [`se/${hlc}_${h}.kz`, false],
    [`seg/sub/${hlc}_${h}.kz`, false],
    [`rec/${h}.json/`, false],
    [`rec/x${h}.json`, false],
    [`constructor/${h}.json`, false],
    [`${h}.json`, false],
    ["morvel.json", false],
    ["", false],
  ])("%s: %s, as improntaDiBlocco says", (percorso, atteso) => {
    expect(improntaDiBlocco(percorso) !== undefined).toBe(atteso);
    expect(portaImpronta(percorso)).toBe(atteso);
  });
});
