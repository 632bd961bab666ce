import { describe, expect, it } from "vitest";
import { codificaUtf8 } from "../cripto";
import { firmaContenitore } from "../base";
import {
  bloccoConIntestazione,
  concatena,
  corniciUnite,
  intestazioneCompatta,
  leggiContenitore,
} from "./contenitore";

const h32 = "0123456789abcdef0123456789abcdef";

/** The fast reading of a header, given the header's bytes inside a larger buffer. */
function leggi(testo: string, dopo = ""): unknown {
  const byte = codificaUtf8("xx" + testo + dopo);
  return intestazioneCompatta(byte, 2, byte.length - 2 - codificaUtf8(dopo).length);
}

describe("the compact header read straight from the bytes", () => {
  it.each([
    `{"n":"seg/000000001.0000.benchaaa_${h32}.kz","l":600,"h":"${h32}"}`,
    `{"n":"morvel.json","l":0,"h":"${h32}"}`,
    `{"n":"","l":7,"h":""}`,
    `{"n":"a b~!#$%&'()*+,-./:;<=>?@[]^_\`{|}","l":123456789012345,"h":"x"}`,
  ])("gives what the JSON parser gives: %s", (testo) => {
    expect(leggi(testo)).toEqual(JSON.parse(testo));
  });

  // Every form the fast reading must leave to the JSON parser, which then
  // accepts it, refuses it, or reads other fields than the fast path would.
  it.each([
    ["an escaped quote in the name", `{"n":"a\\"b","l":1,"h":"x"}`],
    ["an escape in the hash", `{"n":"a","l":1,"h":"\\u0078"}`],
    ["a name beyond ASCII", `{"n":"è","l":1,"h":"x"}`],
    ["a control byte", `{"n":"a\tb","l":1,"h":"x"}`],
    ["a leading zero", `{"n":"a","l":01,"h":"x"}`],
    ["a negative length", `{"n":"a","l":-1,"h":"x"}`],
    ["a fraction", `{"n":"a","l":1.5,"h":"x"}`],
    ["an exponent", `{"n":"a","l":1e3,"h":"x"}`],
    ["sixteen digits", `{"n":"a","l":1234567890123456,"h":"x"}`],
    ["a length as text", `{"n":"a","l":"1","h":"x"}`],
    ["spaces", `{"n": "a","l":1,"h":"x"}`],
    ["the fields in another order", `{"l":1,"n":"a","h":"x"}`],
    ["a field more", `{"n":"a","l":1,"h":"x","z":1}`],
    ["a repeated field", `{"n":"a","l":1,"h":"x","h":"y"}`],
    ["bytes after the closing brace", `{"n":"a","l":1,"h":"x"} `],
    ["no closing brace", `{"n":"a","l":1,"h":"x"`],
    ["a cut header", `{"n":"a","l":1`],
    ["an opening alone", `{"n":"`],
  ])("leaves the rest to the JSON parser: %s", (_, testo) => {
    expect(leggi(testo)).toBeUndefined();
  });

  it("never reads past the header's length, whatever follows it", () => {
    expect(leggi(`{"n":"a"`, `,"l":1,"h":"x"}`)).toBeUndefined();
    expect(leggi(`{"n":"a","l":1,"h":"x`, `"}`)).toBeUndefined();
    expect(leggi(`{"n":"a","l":1`, `2,"h":"x"}`)).toBeUndefined();
  });
});

describe("the header as the writer frames it", () => {
  // The writer builds plain headers by hand: each must be the JSON writer's
  // bytes, and any other name must still go through the JSON writer.
  it.each([
    "seg/000000001.0000.abcdefgh_0123456789abcdef0123456789abcdef.kz",
    "morvel.json",
    "a b",
    "",
    'a"b',
    "a\\b",
    "è/€",
    "a\nb",
  ])("frames %j as the JSON writer does", (nome) => {
    const b = { nome, dati: codificaUtf8("dati") };
    expect(corniciUnite([b])).toEqual(bloccoConIntestazione(b));
    const letta = leggiContenitore(concatena([firmaContenitore, corniciUnite([b])]));
    expect(letta.cornici[0]?.nome).toBe(nome);
  });
});
