import { describe, expect, it } from "vitest";
import { kibArrotondati, percorsiDiRepliche } from "./file-trasferimento";

describe("kibArrotondati", () => {
  it.each([
    [0, 0],
    [1, 1],
    [1024, 1],
    [1025, 2],
  ])("%d byte → %d KB", (byte, kb) => {
    expect(kibArrotondati(byte)).toBe(kb);
  });
});

describe("percorsiDiRepliche", () => {
  it("gathers the paths of every Bunch's replicas, dissociated and dead ones too", () => {
    const voci = [
      { copie: [{ rif: "/a/x.morvel" }, { rif: "" }, {}] },
      { copie: [{ rif: "/b/y.morvel" }, { rif: { drive: "1" } }] },
    ];
    expect(percorsiDiRepliche(voci)).toEqual(["/a/x.morvel", "/b/y.morvel"]);
  });
});
