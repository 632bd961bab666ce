import { afterEach, describe, expect, it, vi } from "vitest";
import { tipiDiLuogo } from "./nomi-file";
import { browserCheCancella } from "./scelta-browser";
import { piattaformaAttuale } from "./scelta-luogo";

const chrome =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36";
// WebKitGTK's web view, as the desktop app shows itself.
const webkitgtk =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const iphone =
  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";

interface Ambiente {
  app?: boolean;
  ua: string;
  cartelle?: boolean;
  apri?: boolean;
  archivio?: boolean;
}

function ambiente(a: Ambiente): void {
  const f = () => Promise.resolve();
  if (a.app) vi.stubGlobal("__MORVEL_OSPITE__", { ascolta: () => () => undefined });
  vi.stubGlobal("showDirectoryPicker", a.cartelle ? f : undefined);
  vi.stubGlobal("showOpenFilePicker", a.apri ? f : undefined);
  vi.stubGlobal("navigator", {
    userAgent: a.ua,
    storage: a.archivio ? { getDirectory: f } : {},
  });
}

describe("the place kinds this platform offers", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, Ambiente, string[], boolean]>([
    [
      "Chromium",
      { ua: chrome, cartelle: true, apri: true, archivio: true },
      ["cartella", "browser"],
      false,
    ],
    [
      "a browser with private storage but no pickers",
      { ua: chrome, archivio: true },
      ["browser", "aprisalva"],
      false,
    ],
    ["Safari on an iPhone", { ua: iphone, archivio: true }, ["browser", "aprisalva"], true],
    ["a browser with nothing but a file input", { ua: chrome }, ["aprisalva"], false],
    // The app's web view may expose pickers and storage and reads like Safari:
    // none of it is offered or warned about there.
    [
      "the desktop app",
      { app: true, ua: webkitgtk, cartelle: true, apri: true, archivio: true },
      ["disco"],
      false,
    ],
    [
      "the desktop app without pickers",
      { app: true, ua: webkitgtk, archivio: true },
      ["disco"],
      false,
    ],
  ])("%s", (_n, a, tipi, cancella) => {
    ambiente(a);
    expect(tipiDiLuogo(piattaformaAttuale())).toEqual(tipi);
    expect(browserCheCancella()).toBe(cancella);
  });
});
