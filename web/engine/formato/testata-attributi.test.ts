import { describe, expect, it } from "vitest";
import { chiaviAttributi, leggiTestataLogin } from "./login";

const creato = "2026-01-02T03:04:05.000Z";

function salvata(descrizione: unknown): unknown {
  const attr: Record<string, unknown> = {};
  for (const k of chiaviAttributi) attr[k] = { v: "", t: creato };
  attr.descrizione = descrizione;
  return JSON.parse(JSON.stringify({ v: 2, codice: "c", creato, modificato: creato, attr }));
}

describe("a version-2 header's attributes as read", () => {
  it.each([
    ["already in form", { v: "Banca", t: "2026-02-01T00:00:00.000Z" }, ["v", "t"]],
    ["time first", { t: "2026-02-01T00:00:00.000Z", v: "Banca" }, ["v", "t"]],
    ["an extra member", { v: "Banca", t: "2026-02-01T00:00:00.000Z", x: 1 }, ["v", "t"]],
    ["no time", { v: "Banca" }, ["v", "t"]],
    ["empty time", { v: "Banca", t: "" }, ["v", "t"]],
    ["a number for value", { v: 7, t: "2026-02-01T00:00:00.000Z" }, ["v", "t"]],
  ])("come out as value and time, in that order: %s", (_, grezzo, chiavi) => {
    const t = leggiTestataLogin(salvata(grezzo));
    const a = t.attr.descrizione;
    expect(Object.keys(a)).toEqual(chiavi);
    const g = grezzo as { v: unknown; t?: string };
    expect(a).toEqual({ v: String(g.v), t: g.t || creato });
    // what is written back is what the stored form had when it was already in form
    expect(JSON.stringify(a)).toBe(JSON.stringify({ v: String(g.v), t: g.t || creato }));
  });

  it("gives every header its own attributes: a change to one leaves another read alike", () => {
    const testo = JSON.stringify(salvata({ v: "Banca", t: creato }));
    const a = leggiTestataLogin(JSON.parse(testo));
    const b = leggiTestataLogin(JSON.parse(testo));
    a.attr.descrizione.v = "Altro";
    expect(b.attr.descrizione.v).toBe("Banca");
  });
});
