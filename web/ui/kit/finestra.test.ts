import { describe, expect, it } from "vitest";
import { finestraRighe } from "./finestra";

const uguali = (h: number) => (i: number) => i * h;

describe("finestraRighe", () => {
  it.each([
    ["top of the list", 100, uguali(10), 0, 50, 2, { da: 0, a: 7 }],
    ["middle", 100, uguali(10), 205, 255, 2, { da: 18, a: 28 }],
    ["band on a row boundary", 100, uguali(10), 200, 250, 0, { da: 20, a: 25 }],
    ["bottom, margin clipped", 100, uguali(10), 960, 1200, 3, { da: 93, a: 100 }],
    ["band above the list", 100, uguali(10), -500, -100, 3, { da: 0, a: 3 }],
    ["band below the list", 100, uguali(10), 2000, 2500, 3, { da: 97, a: 100 }],
    ["empty list", 0, uguali(10), 0, 500, 5, { da: 0, a: 0 }],
  ])("%s", (_, n, cima, alto, basso, margine, atteso) => {
    expect(finestraRighe(n, cima, alto, basso, margine)).toEqual(atteso);
  });

  it("follows rows of different heights", () => {
    // Rows 0-9 are 10 px, rows 10-19 are 30 px: row 10 starts at 100, row 12 at 160.
    const cime = [0];
    for (let i = 0; i < 20; i++) cime.push(cime[i]! + (i < 10 ? 10 : 30));
    expect(finestraRighe(20, (i) => cime[i]!, 165, 200, 0)).toEqual({ da: 12, a: 14 });
  });
});
