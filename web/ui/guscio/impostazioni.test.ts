import { describe, expect, it } from "vitest";
import {
  CHIAVE_IMPOSTAZIONI,
  leggiImpostazioni,
  salvaImpostazioni,
  type Impostazioni,
} from "./impostazioni";

function archivio(testo: string | null): Pick<Storage, "getItem"> {
  return { getItem: (k) => (k === CHIAVE_IMPOSTAZIONI ? testo : null) };
}

describe("leggiImpostazioni", () => {
  it.each([
    ["nothing stored", null, "it-IT", {}],
    ["only the theme", '{"tema":"scuro"}', "it-IT", { tema: "scuro" }],
    ["no valid JSON", "{tema:", "it-IT", {}],
    ["JSON that is no object", "[1,2]", "it-IT", {}],
    ["a stored language wins over the browser's", '{"lingua":"it"}', "fr", { lingua: "it" }],
    [
      "several keys",
      '{"bloccoMinuti":0,"riservata":true}',
      "it",
      { bloccoMinuti: 0, riservata: true },
    ],
    [
      "damaged fields fall back one by one, the others stay",
      '{"bloccoMinuti":"abc","tema":"viola","lingua":"fr","appuntiSecondi":-1,' +
        '"sincroniaMinuti":null,"riservata":"si","violazioni":true,"biometria":1}',
      "it",
      { violazioni: true },
    ],
    [
      "numbers that are no time",
      '{"bloccoMinuti":1e999,"appuntiSecondi":"60","sincroniaMinuti":15}',
      "it",
      { sincroniaMinuti: 15 },
    ],
    [
      "a valid theme and language are kept",
      '{"tema":"chiaro","lingua":"en"}',
      "it",
      { tema: "chiaro", lingua: "en" },
    ],
  ])("%s", (_, testo, lingua, attese) => {
    const letto = leggiImpostazioni(archivio(testo), lingua);
    expect(letto).toEqual({
      tema: "auto",
      lingua: "it",
      bloccoMinuti: 10,
      appuntiSecondi: 30,
      riservata: false,
      sincroniaMinuti: 5,
      violazioni: false,
      biometria: false,
      ...attese,
    });
  });

  it.each([
    ["it-IT", "it"],
    ["IT", "it"],
    ["it", "it"],
    ["fr", "en"],
    ["en-GB", "en"],
    [undefined, "en"],
  ])("browser language %s gives %s on the first run", (tag, attesa) => {
    expect(leggiImpostazioni(archivio(null), tag).lingua).toBe(attesa);
  });

  it("falls back to the defaults when storage cannot be read", () => {
    const rotto = {
      getItem: () => {
        throw new Error("SecurityError");
      },
    };
    expect(leggiImpostazioni(rotto, "it").tema).toBe("auto");
  });
});

describe("salvaImpostazioni", () => {
  it("stores the whole object and ignores a failing storage", () => {
    const scritto: Record<string, string> = {};
    const imp = leggiImpostazioni(archivio(null), "it") as Impostazioni;
    salvaImpostazioni({ ...imp, tema: "chiaro" }, { setItem: (k, v) => (scritto[k] = v) });
    expect(JSON.parse(scritto[CHIAVE_IMPOSTAZIONI] ?? "{}")).toMatchObject({
      tema: "chiaro",
      bloccoMinuti: 10,
    });
    expect(() =>
      salvaImpostazioni(imp, {
        setItem: () => {
          throw new Error("QuotaExceededError");
        },
      }),
    ).not.toThrow();
  });
});
