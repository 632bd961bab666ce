import { describe, expect, it } from "vitest";
import { percorsoValido } from "./percorsi";
import { percorsoValidoByte } from "./percorso-byte";

/** The name's bytes placed amid others, as a header holds them. */
function inMezzo(nome: string): [Uint8Array, number, number] {
  const dati = new Uint8Array(nome.length + 4);
  dati.set([0x2f, 0x2e], 0);
  for (let i = 0; i < nome.length; i++) dati[2 + i] = nome.charCodeAt(i);
  dati.set([0x2e, 0x2f], 2 + nome.length);
  return [dati, 2, 2 + nome.length];
}

describe("the path rule over a name's bytes", () => {
  it.each([
    "morvel.json",
    "seg/abc_0123.kz",
    "A-Z_09/x",
    "..a",
    "a..",
    ".a/b.",
    "a/...",
    "...",
    ".",
    "..",
    "a/.",
    "a/..",
    "../a",
    "./a",
    "./..",
    "a/b/c",
    "",
    "/",
    "a/",
    "/a",
    "a//b",
    "a b",
    "a\\b",
    "a:b",
    "a~",
    "a\u007f",
    "a\u0000",
    "a@[`{",
  ])("answers as the rule over the text for %j", (nome) => {
    expect(percorsoValidoByte(...inMezzo(nome))).toBe(percorsoValido(nome));
  });
});
