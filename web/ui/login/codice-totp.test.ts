import { describe, expect, test } from "vitest";
import { codiceTotp, semeTotp } from "../../engine/verifiche";
import { CODICE_IN_ATTESA, CODICE_RISERVATO, vistaCodice } from "./codice-totp";

describe("vistaCodice", () => {
  test.each([
    ["no code yet", null, false, CODICE_IN_ATTESA, null, false],
    [
      "six digits grouped",
      { codice: "123456", restano: 20, periodo: 30 },
      false,
      "123 456",
      20,
      false,
    ],
    [
      "eight digits in fours",
      { codice: "12345678", restano: 6, periodo: 30 },
      false,
      "1234 5678",
      6,
      false,
    ],
    [
      "reserved until shown",
      { codice: "123456", restano: 20, periodo: 30 },
      true,
      CODICE_RISERVATO,
      20,
      false,
    ],
    [
      "expiring at five seconds",
      { codice: "123456", restano: 5, periodo: 30 },
      false,
      "123 456",
      5,
      true,
    ],
    [
      "expiring at one second",
      { codice: "123456", restano: 1, periodo: 30 },
      false,
      "123 456",
      1,
      true,
    ],
  ])("%s", (_n, c, nascosto, testo, restano, scade) => {
    const v = vistaCodice(c, nascosto);
    expect([v.testo, v.restano, v.scade]).toEqual([testo, restano, scade]);
  });

  test("the circle is full at a period's start and empties with the seconds", () => {
    expect(vistaCodice({ codice: "1", restano: 30, periodo: 30 }, false).quota).toBe(1);
    expect(vistaCodice({ codice: "1", restano: 15, periodo: 30 }, false).quota).toBe(0.5);
  });
});

describe("the countdown over real codes", () => {
  const seme = semeTotp("totp", "JBSWY3DPEHPK3PXP")!;
  test.each([
    // A new 30 s period begins: the full period is left, not 0.
    [30_000, 30, false],
    [30_999, 30, false],
    [54_000, 6, false],
    [55_000, 5, true],
    [59_999, 1, true],
  ])("at %i ms", async (ms, restano, scade) => {
    const v = vistaCodice(await codiceTotp(seme, ms), false);
    expect([v.restano, v.scade]).toEqual([restano, scade]);
  });

  test("the code changes at the period boundary and not before", async () => {
    const a = await codiceTotp(seme, 59_999);
    const b = await codiceTotp(seme, 60_000);
    expect(a.codice).toBe((await codiceTotp(seme, 30_000)).codice);
    expect(b.codice).not.toBe(a.codice);
  });
});
