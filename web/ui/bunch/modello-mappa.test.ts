import { describe, expect, it } from "vitest";
import {
  modelloMappa,
  nomeBreve,
  type CopiaMappa,
  type DatiMappa,
  type SorellaMappa,
} from "./modello-mappa";

const ORA = Date.parse("2026-06-15T12:00:00Z");
const fa = (giorni: number) => new Date(ORA - giorni * 86_400_000).toISOString();

function copia(id: string, altro: Partial<CopiaMappa> = {}): CopiaMappa {
  return {
    id,
    tipo: "drive",
    descrizione: `Drive · ${id}`,
    idGlobale: `g-${id}`,
    ultimoAllineamento: fa(0),
    ...altro,
  };
}

function sorella(
  id: string,
  viste: [string, number][],
  altro: Partial<SorellaMappa> = {},
): SorellaMappa {
  return {
    id,
    tipo: "drive",
    descrizione: `Drive · ${id}`,
    occasionale: false,
    viste: viste.map(([d, g]) => ({
      dispositivo: d,
      nomeDispositivo: `Mac di ${d}`,
      quando: fa(g),
    })),
    ...altro,
  };
}

function dati(copie: CopiaMappa[], sorelle: SorellaMappa[] = [], aperta = true): DatiMappa {
  return {
    copie,
    sorelle,
    aperta,
    dispositivo: "io",
    nomeDispositivo: "Il mio Mac",
    generePiattaforma: "computer",
    ora: ORA,
  };
}

const rep = (d: DatiMappa, chiave: string) =>
  modelloMappa(d).repliche.find((r) => r.chiave === chiave)!;

describe("modelloMappa", () => {
  it.each([
    ["seen here and by another device", [copia("a")], [sorella("g-a", [["lui", 1]])], true],
    ["seen here only", [copia("a")], [], false],
    [
      "dead, though seen by two",
      [copia("a", { morta: true })],
      [sorella("g-a", [["lui", 1]])],
      false,
    ],
    [
      "declared dead in the map",
      [copia("a")],
      [sorella("g-a", [["lui", 1]], { morta: fa(2) })],
      false,
    ],
  ])("bridge: %s", (_, copie, sorelle, ponte) => {
    expect(rep(dati(copie, sorelle), "g-a").ponte).toBe(ponte);
  });

  it("tells an isolated replica from one reached through a bridge", () => {
    const m = modelloMappa(
      dati(
        [copia("a")],
        [sorella("g-a", [["lui", 1]]), sorella("g-b", [["lui", 2]]), sorella("g-x", [["lei", 3]])],
      ),
    );
    const b = m.repliche.find((r) => r.chiave === "g-b")!;
    const x = m.repliche.find((r) => r.chiave === "g-x")!;
    expect(b.isolata).toBeUndefined();
    expect(b.via).toEqual([{ ponte: "g-a", dispositivo: "lui" }]);
    expect(b.percorso).toEqual(["io→g-a", "lui→g-a", "lui→g-b"]);
    expect(x.isolata).toBe(true);
    expect(m.riassunto).toMatchObject({ dispositivi: 3, repliche: 3, ponti: 1, isolate: 1 });
  });

  it("does not reach through a dead replica", () => {
    const m = modelloMappa(
      dati(
        [copia("a", { morta: true })],
        [sorella("g-a", [["lui", 1]]), sorella("g-b", [["lui", 1]])],
      ),
    );
    expect(m.repliche.find((r) => r.chiave === "g-b")!.isolata).toBe(true);
  });

  it.each([
    [6, "recente", 6],
    [7, "vecchia", 7],
    [13, "vecchia", 13],
    [14, "antica", 14],
  ])("an arc seen %i days ago is %s", (giorni, fresca, giorniDisp) => {
    const m = modelloMappa(dati([copia("a")], [sorella("g-a", [["lui", giorni]])]));
    expect(m.archi.find((a) => a.dispositivo === "lui")!.freschezza).toBe(fresca);
    expect(m.dispositivi.find((d) => d.id === "lui")!.giorni).toBe(giorniDisp);
  });

  it("keys the second record of one identity by its own id", () => {
    const m = modelloMappa(dati([copia("a"), copia("b", { idGlobale: "g-a" })]));
    expect(m.repliche.map((r) => r.chiave).sort()).toEqual(["g-a", "qui:b"]);
    expect(m.repliche.every((r) => r.qui)).toBe(true);
  });

  it.each([
    [
      "parent folder",
      ["/Volumes/Chiavetta/Bunch/casa.morvel", "/Users/io/Dropbox/casa.morvel"],
      ["casa.morvel · Bunch", "casa.morvel · Dropbox"],
    ],
    [
      "account before the at sign",
      ["Google Drive (anna@gmail.com) · casa", "Google Drive (bea@gmail.com) · casa"],
      ["casa · anna", "casa · bea"],
    ],
    [
      "domain when the names repeat",
      ["Google Drive (anna@gmail.com) · casa", "Google Drive (anna@studio.it) · casa"],
      ["casa · gmail.com", "casa · studio.it"],
    ],
  ])("alike short names get their %s", (_, descrizioni, nomi) => {
    const copie = descrizioni.map((descrizione, i) =>
      copia(`c${i}`, { tipo: "drive", descrizione }),
    );
    const m = modelloMappa(dati(copie));
    expect(m.repliche.map((r) => r.nome).sort()).toEqual(nomi);
  });

  it("shows a closed Bunch as this device and its own replicas", () => {
    const m = modelloMappa(dati([copia("a"), copia("b", { daAllineare: true })], [], false));
    expect(m.completa).toBe(false);
    expect(m.dispositivi.map((d) => d.id)).toEqual(["io"]);
    expect(m.repliche.map((r) => r.stato).sort()).toEqual(["attesa", "ok"]);
    expect(m.riassunto.daAllineare).toBe(1);
  });

  it.each([
    ["  /a/b/casa.morvel ", "casa.morvel"],
    ["Drive · Bunch/lavoro", "lavoro"],
    ["C:\\Dati\\x.morvel", "x.morvel"],
    ["/", "/"],
  ])("short name of %j is %j", (d, n) => {
    expect(nomeBreve(d)).toBe(n);
  });
});
