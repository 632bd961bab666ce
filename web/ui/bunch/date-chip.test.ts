import { describe, expect, it } from "vitest";
import { valoreChip } from "./date-chip";

describe("valoreChip", () => {
  const alle = (g: number, h: number, m = 0) => new Date(2026, 4, g, h, m).getTime();
  const quando = new Date(alle(10, 9, 5)).toISOString();

  it("keeps each text only for the day it was formatted on, and per language and form", () => {
    const casi: Array<[number, boolean, "it" | "en", string]> = [
      [alle(10, 23, 59), false, "it", "oggi 09:05"],
      [alle(10, 23, 59), false, "en", "today 09:05"],
      // Past midnight the kept "oggi" would be wrong.
      [alle(11, 0, 1), false, "it", "ieri 09:05"],
      [alle(12, 8), false, "it", "10/05/2026"],
      [alle(12, 8), true, "it", "10/05/2026, 09:05"],
    ];
    for (const [adesso, piena, lingua, atteso] of casi) {
      expect(valoreChip(quando, piena, lingua, adesso), `${adesso} ${lingua}`).toBe(atteso);
    }
  });

  it("gives back what is not a date as it is", () => {
    for (const x of ["la cartella non si trova", 3, undefined]) {
      expect(valoreChip(x, false, "it")).toBe(x);
    }
  });
});
