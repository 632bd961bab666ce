import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import {
  leggiMemoria,
  riassuntoSegmenti,
  segmentiPersi,
  unisciMemoria,
  type MemoriaBunch,
} from "./memoria";

beforeAll(() => sodioPronto());

// Segment names begin with their writer's clock, so their order is time's.
const n = (i: number) => `0000000${i}.0000.dispaaaa_${"a".repeat(32)}.kz`;

describe("what the segments seen tell of a replica put back", () => {
  const visti = riassuntoSegmenti([n(1), n(2), n(3), n(4)])!;
  it.each([
    ["the same names", [n(1), n(2), n(3), n(4)], 0],
    ["more written since by others", [n(1), n(2), n(3), n(4), n(6), n(7)], 0],
    ["the last two gone", [n(1), n(2)], 2],
    ["all gone", [], 4],
    ["one gone and one written earlier arrived late in its place", [n(1), n(2), n(3), n(0)], 1],
    ["the last gone, newer ones arrived since", [n(1), n(2), n(3), n(8), n(9)], 1],
  ])("%s: %i lost", (_caso, nomi, persi) => {
    expect(segmentiPersi(visti, nomi)).toBe(persi);
  });
});

describe("merging what a device remembers", () => {
  const vecchia: MemoriaBunch = {
    epoca: 2,
    blocchi: { "seg/r1": "AA", "acc/e2": "BB" },
    visti: { n: 5, d: "x", fino: "f" },
  };
  it("a memory made from a replica put back never lowers the epoch nor drops what it kept", () => {
    const m = unisciMemoria(vecchia, { epoca: 0, blocchi: {} });
    expect(m).toEqual({ ...vecchia, visti: vecchia.visti });
  });
  it("a newer epoch replaces the access blocks and keeps every segment that carried a revocation", () => {
    const m = unisciMemoria(vecchia, {
      epoca: 3,
      blocchi: { "seg/r2": "CC", "acc/e3": "DD" },
      visti: { n: 6, d: "y", fino: "g" },
    });
    expect(m).toEqual({
      epoca: 3,
      blocchi: { "seg/r1": "AA", "seg/r2": "CC", "acc/e3": "DD" },
      visti: { n: 6, d: "y", fino: "g" },
    });
  });
  it("what the registry hands back is kept only where it has the right shape", () => {
    expect(leggiMemoria(undefined)).toBeUndefined();
    expect(leggiMemoria({ epoca: -1, blocchi: {} })).toBeUndefined();
    expect(
      leggiMemoria({
        epoca: 1,
        blocchi: { "seg/ok": "AA", "../fuori": "BB", "acc/x": 3 },
        visti: { n: "1", d: "x", fino: "f" },
      }),
    ).toEqual({ epoca: 1, blocchi: { "seg/ok": "AA" } });
  });
});
