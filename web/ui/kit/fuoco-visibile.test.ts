import { describe, expect, it } from "vitest";
import { passoSopraBarra } from "./fuoco-visibile";

describe("passoSopraBarra", () => {
  // A bar whose top is at 620 on screen, in a box whose visible part runs
  // from 64 (under the top bar) to 700; fields given by their top and bottom.
  it.each([
    ["a field well above the bar stays", { top: 300, bottom: 342 }, 0],
    ["a field ending just at the room left stays", { top: 570, bottom: 612 }, 0],
    ["a field half under the bar rises above it", { top: 565, bottom: 631 }, 19],
    ["a field wholly under the bar rises above it", { top: 640, bottom: 680 }, 68],
    ["a field taller than the room shows from its top", { top: 300, bottom: 1000 }, 228],
    ["a field already at the top does not move up", { top: 72, bottom: 900 }, 0],
    ["a field below the box, out of view, is left there", { top: 700, bottom: 740 }, 0],
  ])("%s", (_, campo, passo) => {
    expect(passoSopraBarra(campo, 620, 64, 700)).toBe(passo);
  });
});
