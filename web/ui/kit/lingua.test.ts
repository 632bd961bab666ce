import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { sorgenti } from "../../prove/sorgenti-interfaccia";
import { dizionario } from "./dizionario";
import { impostaLingua, plurale, traduci, traduciNel } from "./lingua";

afterEach(() => impostaLingua("it"));

describe("traduci", () => {
  it.each([
    ["it", "Esportati {0} login in {1}. {2}", [3, "file.json"], "Esportati 3 login in file.json. "],
    ["it", "Esportati {0} login in {1}. {2}", [], "Esportati {0} login in {1}. {2}"],
    ["it", "{1} prima di {0}, {1} di nuovo", ["a", "b"], "b prima di a, b di nuovo"],
    ["it", "Stato della sincronizzazione: {0}", ["ok"], "Stato della sincronizzazione: ok"],
    ["en", "Stato della sincronizzazione: {0}", ["ok"], "Synchronisation state: ok"],
    ["en", "Testo senza voce nel dizionario", [], "Testo senza voce nel dizionario"],
    ["en", "{12} ignoto", ["x"], " ignoto"],
  ] as const)("in %s: %s with %j", (lingua, testo, argomenti, atteso) => {
    impostaLingua(lingua);
    expect(traduci(testo, ...argomenti)).toBe(atteso);
  });
});

describe("traduciNel", () => {
  it.each([
    ["en", "pulsante", "Attiva", "Turn on"],
    ["en", "interruttore", "Attiva", "On"],
    ["it", "pulsante", "Attiva", "Attiva"],
    ["en", "pulsante", "Testo senza voce nel dizionario", "Testo senza voce nel dizionario"],
  ] as const)("in %s, as %s: %s", (lingua, contesto, testo, atteso) => {
    impostaLingua(lingua);
    expect(traduciNel(contesto, testo)).toBe(atteso);
  });
});

describe("plurale", () => {
  it.each([
    ["it", 0, "0 repliche attive"],
    ["it", 1, "1 replica attiva"],
    ["it", 2, "2 repliche attive"],
    ["en", 1, "1 active replica"],
    ["en", 0, "0 active replicas"],
  ] as const)("in %s with %d", (lingua, n, atteso) => {
    impostaLingua(lingua);
    expect(plurale(n, "{0} replica attiva", "{0} repliche attive")).toBe(atteso);
  });
});

describe("dizionario", () => {
  it("keeps every placeholder of its key in the English text", () => {
    const segnaposti = (t: string): string[] => [...t.matchAll(/\{\d+\}/g)].map((m) => m[0]).sort();
    const diversi = Object.entries(dizionario).filter(
      ([it, en]) => segnaposti(it).join() !== segnaposti(en).join(),
    );
    expect(diversi).toEqual([]);
  });

  it("has an English entry for every text the interface shows through translation", () => {
    const mancanti = testiTradotti().filter((t) => !(t in dizionario));
    expect(mancanti).toEqual([]);
  });
});

// Italian literals handed to `traduci` and `plurale` anywhere in the interface.
function testiTradotti(): string[] {
  const letterale = String.raw`"((?:[^"\\]|\\.)*)"`;
  const singolo = new RegExp(String.raw`\btraduci\(\s*` + letterale, "g");
  const doppio = new RegExp(
    String.raw`\bplurale\(\s*[^,]+,\s*` + letterale + String.raw`,\s*` + letterale,
    "g",
  );
  const testi = new Set<string>();
  // Every folder of the interface, not only the kit.
  for (const file of sorgenti(resolve(import.meta.dirname, ".."))) {
    const s = readFileSync(file, "utf8");
    for (const m of s.matchAll(singolo)) testi.add(JSON.parse(`"${m[1]}"`) as string);
    for (const m of s.matchAll(doppio)) {
      testi.add(JSON.parse(`"${m[1]}"`) as string);
      testi.add(JSON.parse(`"${m[2]}"`) as string);
    }
  }
  return [...testi];
}
