import { describe, expect, test } from "vitest";
import { daCampoData, perCampoData, valoreObsoletoDal } from "./campo-obsoleto-dal";

const ORA = "2026-05-05T10:00:00.000Z";

describe("the field's text and back", () => {
  test("a time survives the round trip to the minute, in local time", () => {
    const iso = new Date(2026, 2, 29, 2, 30, 45).toISOString();
    expect(perCampoData(iso)).toBe("2026-03-29T02:30");
    expect(daCampoData(perCampoData(iso))).toBe(new Date(2026, 2, 29, 2, 30).toISOString());
  });
  test.each([undefined, "", "not a date"])("%j gives an empty field", (iso) => {
    expect(perCampoData(iso)).toBe("");
  });
});

describe("valoreObsoletoDal", () => {
  const locale = (t: string) => new Date(t).toISOString();
  test.each([
    ["blank, empty allowed", "  ", true, ""],
    ["blank, empty not allowed", "", false, ORA],
    ["not a date", "2024-13-40T99:00", true, ORA],
    ["a date", "2024-06-01T08:15", false, locale("2024-06-01T08:15")],
    ["a date, empty allowed", "2024-06-01T08:15", true, locale("2024-06-01T08:15")],
  ])("%s", (_, testo, vuoto, atteso) => {
    expect(valoreObsoletoDal(testo, vuoto, ORA)).toBe(atteso);
  });
});
