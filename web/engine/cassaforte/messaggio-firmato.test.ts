import { describe, expect, it } from "vitest";
import { aBase64url, codificaUtf8 } from "../cripto";
import { firmaDelSegmento } from "../formato";
import { firmaDaiByte } from "./messaggio-firmato-di-prova";

const ID = "QUJDREVGR0hJSktMTU5PUA";
const HLC = "0000001ab.0000.disp0001";
const chiave = aBase64url(new Uint8Array(32).fill(7));
const firma = aBase64url(new Uint8Array(64).fill(9));
const coda = `,"chiave":"${chiave}","fv":1,"firma":"${firma}"}`;

describe("firmaDaiByte", () => {
  // Each text's bytes are its own UTF-8: the message must be the text's one,
  // and nothing where the text gives nothing.
  it.each([
    ["plain ASCII", `{"v":1,"ops":[]${coda}`, firma, true],
    ["accents and an emoji", `{"v":1,"nota":"perché 🔑 è così"${coda}`, firma, true],
    ["a leading byte-order mark", `\uFEFF{"v":1${coda}`, firma, true],
    [
      "an escaped signature member in the body",
      `{"x":",\\"firma\\":\\"AAAA\\"}"${coda}`,
      firma,
      true,
    ],
    ["two signature members", `{"v":1${coda.slice(0, -1)},"firma":"${firma}"}`, firma, true],
    ["a tail with another signature", `{"v":1${coda}`, "B".repeat(86), false],
    ["no signature member", `{"v":1}`, firma, false],
    [
      "a signature with a stray character",
      `{"v":1${coda.replace(firma, firma.slice(0, -1) + ",")}`,
      firma.slice(0, -1) + ",",
      false,
    ],
  ])("agrees with the text for %s", (_, testo, f, firmato) => {
    const dalTesto = firmaDelSegmento(testo, { chiave, firma: f }, ID, HLC);
    expect(dalTesto !== null).toBe(firmato);
    expect(firmaDaiByte(codificaUtf8(testo), testo, chiave, f, ID, HLC)).toEqual(dalTesto);
  });

  it("gives nothing when the bytes are shorter than the tail or do not end it, or for a short signature", () => {
    const testo = `{"v":1${coda}`;
    expect(firmaDaiByte(codificaUtf8("}"), testo, chiave, firma, ID, HLC)).toBeNull();
    expect(firmaDaiByte(codificaUtf8(testo + " "), testo, chiave, firma, ID, HLC)).toBeNull();
    // Same length, one character of the tail different.
    const altri = codificaUtf8(testo.slice(0, -3) + 'x"}');
    expect(firmaDaiByte(altri, testo, chiave, firma, ID, HLC)).toBeNull();
    // No check could find it valid: the caller goes back to the text.
    const corto = `{"v":1${coda.replace(firma, "AAAA")}`;
    expect(firmaDaiByte(codificaUtf8(corto), corto, chiave, "AAAA", ID, HLC)).toBeNull();
  });

  it("hands each caller its own copy of the key", () => {
    const testo = `{"v":1${coda}`;
    const a = firmaDaiByte(codificaUtf8(testo), testo, chiave, firma, ID, HLC)!;
    a.pubblica.fill(0);
    const b = firmaDaiByte(codificaUtf8(testo), testo, chiave, firma, ID, HLC)!;
    expect(b.pubblica).toEqual(new Uint8Array(32).fill(7));
  });
});
