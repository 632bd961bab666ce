import { afterEach, describe, expect, it, vi } from "vitest";
import { agganciScheda } from "../bunch";
import type { Interfaccia } from "../guscio";
// Loading the screens hands the buttons over to the panel.
import "./schermi-verifica";

const android = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/131.0 Mobile";
const linux = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15";

describe("the panel's check and search buttons", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, { app?: boolean; google?: boolean; ua: string }, string[]]>([
    ["a browser without Google", { ua: linux }, ["È un Bunch?"]],
    ["the desktop app", { app: true, ua: linux }, ["È un Bunch?", "Cerca i Bunch…"]],
    [
      "the desktop app with Google",
      { app: true, google: true, ua: linux },
      ["È un Bunch?", "Cerca i Bunch…", "Bunch su Drive…"],
    ],
    // The phone's app has Drive but no folder tree to search.
    ["the phone's app", { app: true, ua: android }, ["È un Bunch?", "Bunch su Drive…"]],
  ])("%s", (_, a, attesi) => {
    vi.stubGlobal("document", {});
    vi.stubGlobal("navigator", { userAgent: a.ua });
    if (a.app) vi.stubGlobal("__MORVEL_OSPITE__", { ascolta: () => () => undefined });
    if (a.google) vi.stubGlobal("__MORVEL_SERVIZI__", { google: true });
    const pulsanti = agganciScheda.ricerche?.({} as Interfaccia) ?? [];
    expect(pulsanti.map((p) => p.testo)).toEqual(attesi);
    expect(pulsanti.every((p) => p.titolo !== "")).toBe(true);
  });
});
