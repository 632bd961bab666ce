import { describe, expect, it } from "vitest";
import { geometriaMappa, taglia } from "./disegno-mappa";
import { modelloMappa, type CopiaMappa } from "./modello-mappa";

const copia = (id: string, tipo: string, altro: Partial<CopiaMappa> = {}): CopiaMappa => ({
  id,
  tipo,
  descrizione: id,
  idGlobale: id,
  ...altro,
});

function modello(copie: CopiaMappa[], dispositiviInPiu = 0) {
  const viste = Array.from({ length: dispositiviInPiu }, (_, i) => ({
    dispositivo: `d${i}`,
    nomeDispositivo: `Mac ${i}`,
    quando: "2026-06-01T00:00:00Z",
  }));
  return modelloMappa({
    copie,
    sorelle:
      copie.length > 0
        ? [{ id: copie[0]!.id, tipo: "drive", descrizione: "x", occasionale: false, viste }]
        : [],
    aperta: true,
    dispositivo: "io",
    nomeDispositivo: "io",
    generePiattaforma: "computer",
    ora: Date.parse("2026-06-02T00:00:00Z"),
  });
}

describe("geometriaMappa", () => {
  it("stacks groups with their headings and centres the devices", () => {
    const g = geometriaMappa(
      modello([copia("a", "drive"), copia("b", "drive"), copia("c", "browser")]),
    );
    // drive: heading at 8, rows 34 and 86; +6; browser: heading at 144, row 170.
    expect(g.titoli).toEqual([
      { gruppo: "drive", y: 25 },
      { gruppo: "browser", y: 161 },
    ]);
    expect([...g.righe.values()]).toEqual([34, 86, 170]);
    expect(g.altezza).toBe(236);
    expect(g.dispositivi.get("io")).toBe((236 - 52) / 2);
  });

  it("grows with the devices when they outnumber the replicas", () => {
    const g = geometriaMappa(modello([copia("a", "drive")], 5));
    expect(g.altezza).toBe(6 * 52 + 16 + 8);
    expect(g.dispositivi.get("io")).toBe(12);
  });
});

describe("taglia", () => {
  it.each([
    ["abc", 3, "abc"],
    ["abcd", 3, "ab…"],
    ["", 3, ""],
  ])("%j to %i is %j", (t, n, atteso) => expect(taglia(t, n)).toBe(atteso));
});
