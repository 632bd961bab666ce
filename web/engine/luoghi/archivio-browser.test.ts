import { describe, expect, it } from "vitest";
import { eSafari } from "./archivio-browser";

describe("eSafari", () => {
  const mac =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)";
  it.each([
    ["Safari on a Mac", `${mac} Version/17.5 Safari/605.1.15`, {}, true],
    [
      "an iPad that says it is a Mac",
      `${mac} Version/17.5 Safari/605.1.15`,
      { platform: "MacIntel", maxTouchPoints: 5 },
      true,
    ],
    [
      "Chrome on an iPhone",
      "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5) CriOS/126.0 Mobile Safari/604.1",
      {},
      true,
    ],
    ["Chrome on Linux", "Mozilla/5.0 (X11; Linux x86_64) Chrome/126.0 Safari/537.36", {}, false],
    [
      "Edge on Windows",
      "Mozilla/5.0 (Windows NT 10.0) Chrome/126.0 Safari/537.36 Edg/126.0",
      {},
      false,
    ],
    [
      "Firefox on a Mac",
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14.5; rv:127.0) Gecko/20100101 Firefox/127.0",
      {},
      false,
    ],
    [
      "the desktop app's web view on Linux",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15",
      { platform: "Linux x86_64", maxTouchPoints: 0 },
      true,
    ],
  ])("%s", (_, userAgent, altro, atteso) => {
    expect(eSafari({ userAgent, ...altro })).toBe(atteso);
  });
});
