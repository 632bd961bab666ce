import { describe, expect, it } from "vitest";
import { posizioneMenu } from "./menu";

describe("posizioneMenu", () => {
  const finestra = { width: 1000, height: 800 };
  const menu = { width: 240, height: 200 };
  it.each([
    ["below the anchor when it fits", { top: 40, bottom: 80, right: 900 }, { top: 84, left: 660 }],
    ["above when it does not", { top: 700, bottom: 740, right: 900 }, { top: 496, left: 660 }],
    ["kept inside the right edge", { top: 40, bottom: 80, right: 1000 }, { top: 84, left: 752 }],
    ["kept inside the left edge", { top: 40, bottom: 80, right: 100 }, { top: 84, left: 8 }],
  ])("%s", (_, ancora, attesa) => {
    const dove = posizioneMenu(ancora, menu, finestra);
    expect({ top: dove.top, left: dove.left }).toEqual(attesa);
    // A menu that fits is never cut.
    expect(dove.altezza).toBeGreaterThanOrEqual(menu.height);
  });

  // A menu taller than the room on either side of its anchor scrolls
  // inside a box that stays in the window, so that its last item can be
  // reached: the card's menu of an open Bunch is about 700 px tall.
  const alto = { width: 240, height: 705 };
  it.each([
    // 1200×760 with the anchor near the top: the room below, most of the window.
    ["below, capped, when the room below is the larger", 760, { top: 200, bottom: 240 }, 244, 508],
    // The same anchor low in the window: the room above.
    ["above, capped, when the room above is the larger", 760, { top: 600, bottom: 640 }, 8, 588],
    // 390×600 with the anchor in the middle: neither side holds half the
    // window, so the menu takes the whole height, over its anchor.
    ["the whole window when neither side holds half of it", 600, { top: 280, bottom: 320 }, 8, 584],
  ])("%s", (_, altezza, ancora, top, cap) => {
    const dove = posizioneMenu({ ...ancora, right: 380 }, alto, { width: 390, height: altezza });
    expect({ top: dove.top, altezza: dove.altezza }).toEqual({ top, altezza: cap });
    expect(dove.top).toBeGreaterThanOrEqual(8);
    expect(dove.top + dove.altezza).toBeLessThanOrEqual(altezza - 8);
  });
});
