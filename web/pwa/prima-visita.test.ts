import { describe, expect, it } from "vitest";
import { indirizziPrimaVisita } from "./prima-visita";

const origine = "https://morvel.example";
const radice = `${origine}/app/`;

describe("the first visit's files to store", () => {
  it.each<[string, string[], string[]]>([
    ["the root page alone", [], [radice]],
    [
      "this origin's files, once each and without fragments",
      [
        `${origine}/app/assets/index-1.js`,
        `${origine}/app/assets/index-1.js#x`,
        `${origine}/app/assets/sodium-2.wasm`,
      ],
      [radice, `${origine}/app/assets/index-1.js`, `${origine}/app/assets/sodium-2.wasm`],
    ],
    [
      "never another origin, the worker itself, or what is not an address",
      ["https://fonts.example/x.woff2", `${origine}/app/sw.js`, "non un indirizzo"],
      [radice],
    ],
  ])("%s", (_n, caricati, attesi) => {
    expect(indirizziPrimaVisita(caricati, origine, radice)).toEqual(attesi);
  });
});
