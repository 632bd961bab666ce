import { describe, expect, it } from "vitest";
import { leggiTestataLogin, leggiTestataLoginAnalizzata } from "./lettura-login";
import { chiaviAttributi } from "./login";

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

describe("a header read in place from the parser's object", () => {
  const attr = JSON.parse(
    JSON.stringify((salvata({ v: "Banca", t: creato }) as { attr: unknown }).attr),
  );
  it.each([
    [
      "a whole header",
      { v: 2, codice: "Banca", creato, modificato: creato, attr, etichette: ["x"] },
    ],
    ["members in another order", { attr, modificato: creato, v: 2, creato, codice: "b" }],
    ["members missing", { v: 2, attr }],
    ["unknown members kept", { z: 1, v: 2, codice: "c", attr, obsoleto: { dichiarato: creato } }],
    ["wrong types", { v: 2, codice: 5, creato: null, etichette: "x", attr: [] }],
    [
      "attributes of several times, some missing theirs",
      {
        v: 2,
        creato,
        modificato: "2026-03-01T00:00:00.000Z",
        attr: {
          ...attr,
          descrizione: { v: "Banca", t: "2026-03-01T00:00:00.000Z" },
          note: { v: "n", t: "2026-02-01T00:00:00.000Z" },
          utente: { v: "u" },
          tipo: { v: "t", t: "2026-03-01T00:00:00.000Z" },
        },
      },
    ],
    [
      "attributes in another order",
      { v: 2, creato, attr: Object.fromEntries(Object.entries(attr).reverse()) },
    ],
    ["an attribute more", { v: 2, creato, attr: { ...attr, altro: { v: "x", t: creato } } }],
    [
      "an attribute less",
      { v: 2, creato, attr: Object.fromEntries(Object.entries(attr).slice(0, -1)) },
    ],
    [
      "a member named __proto__ after the attributes",
      { v: 2, creato, attr: { ...attr, ...JSON.parse('{"__proto__":{"v":"x","t":"y"}}') } },
    ],
  ])("reads as the copy does, member order included: %s", (_, grezza) => {
    const testo = JSON.stringify(grezza);
    const copia = leggiTestataLogin(JSON.parse(testo));
    const analizzata = JSON.parse(testo) as unknown;
    const inPosto = leggiTestataLoginAnalizzata(analizzata);
    expect(JSON.stringify(inPosto)).toBe(JSON.stringify(copia));
    expect(inPosto).toBe(analizzata);
  });

  it("copies what is not a plain object, and leaves a version-1 header alone", () => {
    const v1 = { descrizione: "Banca", creato };
    const t = leggiTestataLoginAnalizzata(v1, {});
    expect(t).not.toBe(v1);
    expect(v1).toEqual({ descrizione: "Banca", creato });
    expect(() => leggiTestataLoginAnalizzata(null, {})).not.toThrow();
  });
});
