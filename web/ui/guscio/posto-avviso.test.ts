import { describe, expect, it } from "vitest";
import { postoAvviso } from "./posto-avviso";

describe("postoAvviso", () => {
  // A snackbar of 600×48 centred on a 1280×800 window, 96 px from its foot.
  const avviso = { left: 340, right: 940, top: 656, bottom: 704 };
  it.each([
    ["no panel: it stays", null, null],
    [
      "a panel on the right, above it: it stays",
      { left: 844, right: 1264, top: 300, bottom: 640 },
      null,
    ],
    [
      "a panel on the right over it: beside the panel",
      { left: 844, right: 1264, top: 404, bottom: 712 },
      { centro: 536, larghezza: 600 },
    ],
    [
      "a narrow room beside it: the snackbar narrows",
      { left: 500, right: 920, top: 404, bottom: 712 },
      { centro: 250, larghezza: 484 },
    ],
    // A phone: the panel spans the width over the navigation.
    [
      "no room beside it: above the panel",
      { left: 0, right: 1280, top: 500, bottom: 720 },
      { basso: 308 },
    ],
  ])("%s", (_, pannello, posto) => {
    expect(postoAvviso(avviso, pannello, 800)).toEqual(posto);
  });
});
