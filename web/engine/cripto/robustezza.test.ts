import { describe, expect, it } from "vitest";
import { robustezza } from "./robustezza";

const MESCOLA =
  "Mescola minuscole, maiuscole, cifre e simboli, oppure usa una frase lunga di parole a caso.";
const LUNGA = "Usa almeno 12 caratteri.";

describe("robustezza", () => {
  it.each([
    ["", { bit: 0, forte: false, livello: 0, consigli: [LUNGA, MESCOLA] }],
    // L = 1 + 11 × 0.25 = 3.75, capped at 2.5 for one distinct character; P = 26.
    ["a".repeat(12), { bit: 12, forte: false, livello: 0, consigli: [MESCOLA] }],
    // Neighbours on a keyboard row count 0.4 each: 1 + 9 × 0.4 = 4.6, P = 26.
    [
      "qwertyuiop",
      {
        bit: 0,
        forte: false,
        livello: 0,
        consigli: ["Evita parole o sequenze comuni come «qwerty».", LUNGA, MESCOLA],
      },
    ],
  ])("of %j", (password, atteso) => {
    expect(robustezza(password)).toEqual(atteso);
  });

  it("gives no mixing advice to letters of both cases and digits, and charges a common word", () => {
    const senza = "Xk7bQ2mZr9Lt";
    const con = "Xk7bQ2qwerty";
    const r = robustezza(senza);
    expect(r.consigli).toEqual([]);
    expect(r.bit).toBe(Math.round(12 * Math.log2(62)));
    expect(r.forte).toBe(true);
    expect(r.livello).toBe(3);
    const c = robustezza(con);
    // q-w-e-r-t-y are row neighbours (1 + 5 × 0.4 = 3) and "qwerty" costs 6 × log2(62) × 0.8.
    const atteso = (6 + 3) * Math.log2(62) - 6 * Math.log2(62) * 0.8;
    expect(c.bit).toBe(Math.round(atteso));
    expect(c.consigli).toEqual(["Evita parole o sequenze comuni come «qwerty»."]);
  });

  it("counts symbols, white space and non-ASCII characters in the pool", () => {
    // "é" adds 33 and 40; with lower case 26: P = 99.
    expect(robustezza("éa").bit).toBe(Math.round(2 * Math.log2(99)));
    // A space adds 1: P = 27.
    expect(robustezza("a b").bit).toBe(Math.round(3 * Math.log2(27)));
  });

  it("keeps a password that is not strong at level 2 at most", () => {
    const r = robustezza("Zx9$Lq#4w!");
    expect(r.bit).toBeGreaterThanOrEqual(60);
    expect(r.forte).toBe(false);
    expect(r.livello).toBe(2);
  });

  it("reaches level 4 at 90 bits", () => {
    const r = robustezza("Vq8#zL2!mR5@kT9$wP3^");
    expect(r.bit).toBeGreaterThanOrEqual(90);
    expect(r.livello).toBe(4);
  });
});
