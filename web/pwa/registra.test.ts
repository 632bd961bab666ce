import { describe, expect, it } from "vitest";
import { deveRegistrare } from "./registra";

describe("deveRegistrare", () => {
  it.each([
    ["a browser over https", { inApp: false, serviceWorker: true, protocollo: "https:" }, true],
    [
      "a browser over plain http",
      { inApp: false, serviceWorker: true, protocollo: "http:" },
      false,
    ],
    [
      "a browser without workers",
      { inApp: false, serviceWorker: false, protocollo: "https:" },
      false,
    ],
    ["the desktop app", { inApp: true, serviceWorker: true, protocollo: "https:" }, false],
    ["the app's own scheme", { inApp: true, serviceWorker: false, protocollo: "morvel:" }, false],
  ])("%s → %s", (_caso, ambiente, atteso) => {
    expect(deveRegistrare(ambiente)).toBe(atteso);
  });
});
