import { describe, expect, it } from "vitest";
import { posizioneMenu } from "./menu";

describe("posizioneMenu", () => {
  const finestra = { width: 1000, height: 800 };
  const menu = { width: 240, height: 200 };
  it.each([
    ["below the anchor when it fits", { top: 40, bottom: 80, right: 900 }, { top: 84, left: 660 }],
    ["above when it does not", { top: 700, bottom: 740, right: 900 }, { top: 496, left: 660 }],
    ["never above the top margin", { top: 100, bottom: 650, right: 900 }, { top: 8, left: 660 }],
    ["kept inside the right edge", { top: 40, bottom: 80, right: 1000 }, { top: 84, left: 752 }],
    ["kept inside the left edge", { top: 40, bottom: 80, right: 100 }, { top: 84, left: 8 }],
  ])("%s", (_, ancora, attesa) => {
    expect(posizioneMenu(ancora, menu, finestra)).toEqual(attesa);
  });
});
