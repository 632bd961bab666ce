import { describe, expect, it } from "vitest";
import { codificaUtf8, improntaHex, sodioPronto } from "./index";
import { LottoImpronte } from "./impronte-lotto";

await sodioPronto();

describe("LottoImpronte", () => {
  // A file of three pieces and, after them, the hex of each piece's address.
  const pezzi = [codificaUtf8("primo blocco"), new Uint8Array(0), codificaUtf8("x".repeat(700))];
  const testi = pezzi.map((p) => codificaUtf8(improntaHex(p)));
  const file = new Uint8Array([...pezzi.flatMap((p) => [...p]), ...testi.flatMap((t) => [...t])]);
  const inizi = [0, 12, 12];
  const dopo = 712;

  it.each([
    ["the first block against its hash", 0, 0, true],
    ["an empty block against its hash", 1, 1, true],
    ["the last block against its hash", 2, 2, true],
    ["a block against another's hash", 0, 2, false],
  ])("%s", (_, blocco, hash, atteso) => {
    const lotto = LottoImpronte.apri(file)!;
    try {
      const da = inizi[blocco]!;
      expect(lotto.uguale(da, da + pezzi[blocco]!.length, file, dopo + 32 * hash)).toBe(atteso);
    } finally {
      lotto.chiudi();
    }
  });

  it("refuses the upper-case hex of the right hash and a range outside the file", () => {
    const maiuscolo = codificaUtf8(improntaHex(pezzi[0]!).toUpperCase());
    const lotto = LottoImpronte.apri(file)!;
    expect(lotto.uguale(0, 12, maiuscolo, 0)).toBe(false);
    expect(() => lotto.uguale(0, file.length + 1, file, dopo)).toThrow();
    lotto.chiudi();
    // Closed: nothing is read from the freed heap, and closing again is harmless.
    expect(() => lotto.uguale(0, 12, file, dopo)).toThrow();
    expect(() => lotto.chiudi()).not.toThrow();
  });
});
