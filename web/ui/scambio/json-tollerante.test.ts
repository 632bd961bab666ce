import { describe, expect, it } from "vitest";
import { leggiJsonTollerante } from "./json-tollerante";

describe("tolerant JSON", () => {
  it.each([
    ['{"a": 1, "b": [true, false, null, -1.5e3]}', { a: 1, b: [true, false, null, -1500] }],
    ['"\\u00e8\\n\\t\\/"', "è\n\t/"],
    // Unescaped quotes inside a value stay in it.
    ['{"nota": "disse "ciao" e andò"}', { nota: 'disse "ciao" e andò' }],
    // A backslash before an unknown letter is kept.
    ['{"p": "C:\\dati\\x"}', { p: "C:\\dati\\x" }],
    // A value ending in a backslash, then the next member.
    ['{"p": "C:\\", "q": "z"}', { p: "C:\\", q: "z" }],
    ['{"p": "fine\\"}', { p: "fine\\" }],
    ['["a\\"]', ["a\\"]],
    // An escaped quote followed by text is still a quote.
    ['{"p": "a\\"b"}', { p: 'a"b' }],
    ["  [ ]  ", []],
  ])("reads %s", (testo, atteso) => {
    expect(leggiJsonTollerante(testo)).toEqual(atteso);
  });

  it.each([
    ["", "Valore inatteso (posizione 0)"],
    ["{a: 1}", "Atteso il nome di un campo (posizione 1)"],
    ['{"a"\n1}', "Atteso «:» (posizione 5)"],
    // A quote before a letter is text, so this string never ends.
    ['{"a" 1}', "Stringa non chiusa (posizione 7)"],
    ['{"a": 1 "b": 2}', "Atteso «,» o «}» (posizione 8)"],
    ["[1 2]", "Atteso «,» o «]» (posizione 3)"],
    ['{"a": 1,}', "Atteso il nome di un campo (posizione 8)"],
    ["[1,]", "Valore inatteso (posizione 3)"],
    ['"aperta', "Stringa non chiusa (posizione 7)"],
    ["{} x", "Testo in più dopo il valore (posizione 3)"],
    ["tru", "Valore inatteso (posizione 0)"],
    ["[".repeat(101), "Troppi livelli annidati (posizione 100)"],
  ])("refuses %j with %j", (testo, messaggio) => {
    expect(() => leggiJsonTollerante(testo)).toThrow(new SyntaxError(messaggio));
  });

  it("nests 100 levels", () => {
    expect(() => leggiJsonTollerante("[".repeat(100) + "]".repeat(100))).not.toThrow();
  });

  it("keeps __proto__ an ordinary field", () => {
    const o = leggiJsonTollerante('{"__proto__": {"x": 1}}') as Record<string, unknown>;
    expect(Object.keys(o)).toEqual(["__proto__"]);
    expect(({} as Record<string, unknown>)["x"]).toBeUndefined();
  });

  it("reads a long run of quotes and spaces in linear time", () => {
    const testo = '"' + '" '.repeat(200_000) + 'x"';
    const t = performance.now();
    expect(typeof leggiJsonTollerante(testo)).toBe("string");
    // Quadratic work on this text would take minutes; linear takes well under a second.
    expect(performance.now() - t).toBeLessThan(10_000);
  });
});
