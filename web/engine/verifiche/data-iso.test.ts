import { describe, expect, it } from "vitest";
import { msDaIso } from "./data-iso";

// Whatever the quick path reads must agree with the platform's parser, and
// everything it does not read must reach that parser untouched.
describe("msDaIso agrees with Date.parse", () => {
  it.each([
    // The engine's own form, with and without milliseconds.
    "2024-02-29T13:05:09.123Z",
    "2024-02-29T13:05:09Z",
    "1970-01-01T00:00:00.000Z",
    "1969-12-31T23:59:59.999Z",
    "2000-02-29T00:00:00Z",
    "2100-03-01T00:00:00Z",
    "1600-02-29T12:00:00Z",
    "0000-01-01T00:00:00.000Z",
    "0000-03-01T00:00:00Z",
    "9999-12-31T23:59:59.999Z",
    "2023-12-31T23:59:59Z",
    "2024-01-01T00:00:00.001Z",
    // Days and times out of range.
    "2023-02-29T00:00:00Z",
    "2100-02-29T00:00:00Z",
    "2024-04-31T00:00:00Z",
    "2024-13-01T00:00:00Z",
    "2024-00-10T00:00:00Z",
    "2024-01-00T00:00:00Z",
    "2024-01-01T24:00:00Z",
    "2024-01-01T24:00:00.000Z",
    "2024-01-01T23:60:00Z",
    "2024-01-01T23:59:60Z",
    // Other forms the platform reads or refuses.
    "2024-02-29T13:05:09+02:00",
    "2024-02-29T13:05:09.123+0000",
    "2024-02-29T13:05:09.1Z",
    "2024-02-29T13:05:09.123456Z",
    "2024-02-29",
    "2024-02-29T13:05Z",
    "2024-02-29 13:05:09Z",
    "2024-02-29t13:05:09z",
    "+002024-02-29T13:05:09Z",
    "-000001-01-01T00:00:00Z",
    "2024-02-29T13:05:09,123Z",
    "2024/02/29T13:05:09.123Z",
    "2024-02-2xT13:05:09.123Z",
    "２０２４-02-29T13:05:09Z",
    "Thu, 29 Feb 2024 13:05:09 GMT",
    "",
    "Z",
    "nonsense text that ends Z",
  ])("%j", (testo) => {
    expect(msDaIso(testo)).toBe(Date.parse(testo));
  });

  it("over every day of four centuries, at a time with milliseconds", () => {
    const diversi: string[] = [];
    for (let ms = Date.UTC(1900, 0, 1); ms < Date.UTC(2300, 0, 1); ms += 86_400_000 + 3_723_456) {
      const testo = new Date(ms).toISOString();
      if (msDaIso(testo) !== ms) diversi.push(testo);
    }
    expect(diversi).toEqual([]);
  });
});
