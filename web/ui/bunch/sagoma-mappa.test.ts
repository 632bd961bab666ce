import { describe, expect, it } from "vitest";
import { altezzaMappa, geometriaMappa } from "./disegno-mappa";
import {
  modelloMappa,
  sagomaDi,
  sagomaSenzaSorelle,
  type CopiaMappa,
  type DatiMappa,
} from "./modello-mappa";

const ORA = Date.parse("2026-06-15T12:00:00Z");

const dati = (copie: CopiaMappa[], altro: Partial<DatiMappa> = {}): DatiMappa => ({
  copie,
  sorelle: [],
  aperta: false,
  dispositivo: "io",
  nomeDispositivo: "Linux · io",
  generePiattaforma: "computer",
  ora: ORA,
  ...altro,
});

const c = (id: string, tipo: string, altro: Partial<CopiaMappa> = {}): CopiaMappa => ({
  id,
  tipo,
  descrizione: `/home/anna/${id}.morvel`,
  rif: `/home/anna/${id}.morvel`,
  idGlobale: `g-${id}`,
  ultimoAllineamento: "2026-06-14T12:00:00Z",
  ...altro,
});

// The frame of an unbuilt map must take the very room and say the very
// counts of the map once built, or the page moves when it is drawn.
describe("the frame of a map without sisters, told from the records", () => {
  const casi: [string, CopiaMappa[]][] = [
    ["no replica", []],
    ["one disk file", [c("a", "disco")]],
    [
      "every place group",
      [
        c("d", "drive", { rif: "1abc", descrizione: "Google Drive (anna@gmail.com) · x" }),
        c("a", "disco"),
        c("k", "disco", { occasionale: true }),
        c("b", "browser", { rif: undefined, descrizione: "Archivio del browser" }),
        c("m", "memoria", { rif: undefined }),
      ],
    ],
    [
      "dead, dissociated, tombstoned and waiting records",
      [
        c("a", "disco", { morta: true }),
        c("b", "disco", { dissociata: true }),
        c("l", "drive", { lapide: { quando: "2026-06-01" } }),
        c("w", "disco", { daAllineare: true }),
        c("n", "disco", { ultimoAllineamento: undefined }),
      ],
    ],
    ["two records of one identity", [c("a", "disco"), c("b", "disco", { idGlobale: "g-a" })]],
    [
      "more replicas than devices in every group",
      Array.from({ length: 7 }, (_, i) => c(`r${i}`, "disco")),
    ],
  ];
  it.each(casi)("%s", (_, copie) => {
    for (const extra of [{}, { copiaPreferita: copie[0]?.id ?? "x" }]) {
      const d = dati(copie, extra);
      const sagoma = sagomaSenzaSorelle(d)!;
      const m = modelloMappa(d);
      expect(sagoma).toEqual(sagomaDi(m));
      expect(altezzaMappa(sagoma.perGruppo, sagoma.dispositivi)).toBe(geometriaMappa(m).altezza);
    }
  });

  it("is not guessed when the Bunch has sisters", () => {
    const sorella = { id: "g-x", tipo: "drive", descrizione: "x", occasionale: false, viste: [] };
    expect(sagomaSenzaSorelle(dati([c("a", "disco")], { sorelle: [sorella], aperta: true }))).toBe(
      null,
    );
  });
});
