import { describe, expect, it } from "vitest";
import {
  avvisiFamiglia,
  copieDuplicate,
  giorniDa,
  nomeFileReplica,
  riassuntoDiFamiglia,
  sorelleDaMappa,
  type Sorella,
} from "./mappa-sorelle";
import type { Copia } from "./dati-registro";

const GIORNO = 86_400_000;
const ORA = Date.parse("2025-06-01T12:00:00.000Z");
const fa = (ms: number) => new Date(ORA - ms).toISOString();

function copia(id: string, extra: Partial<Copia> = {}): Copia {
  return {
    id,
    tipo: "disco",
    descrizione: id,
    rif: "/home/" + id + ".morvel",
    formato: "file",
    dissociata: false,
    daAllineare: false,
    aggiunta: "",
    ...extra,
  };
}

function vista(dispositivo: string, quando: string, descrizione = "") {
  return { t: quando, quando, nomeDispositivo: "PC " + dispositivo, tipo: "disco", descrizione };
}

describe("sorelleDaMappa", () => {
  it("builds sisters from cards and sightings, newest first, dead ones last", () => {
    const s = sorelleDaMappa({
      "c:g1": { t: "1", tipo: "drive", descrizione: "Drive", occasionale: 1, morta: "" },
      "c:g2": { t: "1", descrizione: "Morta", morta: "2025-01-01" },
      "v:g1@d1": vista("d1", fa(2 * GIORNO)),
      "v:g1@d2": { t: fa(GIORNO), nomeDispositivo: "Casa", rif: "/x", formato: "file" },
      "v:g3@d1": vista("d1", fa(3 * GIORNO), "Chiavetta"),
      "v:g2@d1": vista("d1", fa(0)),
      "v:senzachiocciola": vista("d1", fa(0)),
      "v:@d1": vista("d1", fa(0)),
      altro: {},
    });
    expect(s.map((x) => x.id)).toEqual(["g1", "g3", "g2"]);
    const [g1, g3, g2] = s as [Sorella, Sorella, Sorella];
    expect(g1).toMatchObject({ tipo: "drive", descrizione: "Drive", occasionale: true });
    expect(g1.morta).toBeUndefined();
    expect(g1.viste.map((v) => v.dispositivo)).toEqual(["d2", "d1"]);
    expect(g1.viste[0]).toEqual({
      dispositivo: "d2",
      nomeDispositivo: "Casa",
      quando: fa(GIORNO),
      tipo: "drive",
      descrizione: "",
      rif: "/x",
      formato: "file",
    });
    expect(g1.ultimaVista).toBe(fa(GIORNO));
    expect(g3.descrizione).toBe("Chiavetta");
    expect(g2.morta).toBe("2025-01-01");
  });
});

describe("family warnings", () => {
  const base = (sorelle: Sorella[], qui: Copia[], extra = {}) => ({
    sorelle,
    qui,
    dispositivo: "io",
    ora: ORA,
    ...extra,
  });

  it("a single bridge between three devices", () => {
    const sorelle = sorelleDaMappa({
      "c:ponte": { descrizione: "Chiavetta" },
      "v:ponte@io": vista("io", fa(0)),
      "v:ponte@d1": vista("d1", fa(0)),
      "v:sola@d2": vista("d2", fa(0)),
    });
    const qui = [copia("a", { idGlobale: "ponte" })];
    expect(avvisiFamiglia(base(sorelle, qui, { nonQui: ["sola"] }))).toEqual([
      { genere: "ponte-unico", ponte: "Chiavetta" },
    ]);
    expect(riassuntoDiFamiglia(base(sorelle, qui))).toEqual({
      dispositivi: 3,
      ponti: 1,
      pontiQui: 1,
    });
  });

  it("an island: only replicas nobody else has seen, with another device in the map", () => {
    const sorelle = sorelleDaMappa({
      "v:mia@io": vista("io", fa(0)),
      "v:loro@d1": vista("d1", fa(0)),
    });
    expect(avvisiFamiglia(base(sorelle, [copia("a", { idGlobale: "mia" })]))).toEqual([
      { genere: "isola" },
      { genere: "da-collegare", quante: 1 },
    ]);
  });

  it.each([
    ["13 days 23 hours", 14 * GIORNO - 3_600_000, []],
    ["14 whole days", 14 * GIORNO, [{ genere: "dispositivo-assente", nome: "PC d1", giorni: 14 }]],
  ])("a device last seen %s ago", (_n, eta, atteso) => {
    const sorelle = sorelleDaMappa({
      "v:g@io": vista("io", fa(0)),
      "v:g@d1": vista("d1", fa(eta)),
      "v:g@d2": vista("d2", "non è un tempo"),
    });
    const avvisi = avvisiFamiglia(base(sorelle, [copia("a", { idGlobale: "g" })]));
    expect(avvisi.filter((a) => a.genere === "dispositivo-assente")).toEqual(atteso);
  });

  it.each([
    [
      "C:\\ and c:/",
      ["C:\\a\\x.morvel", "c:/b/y.morvel"],
      [{ genere: "stesso-disco", disco: "C:" }],
    ],
    ["one in Dropbox", ["C:\\a\\x.morvel", "C:\\Dropbox\\y.morvel"], []],
    ["two disks", ["C:\\a\\x.morvel", "D:\\b\\y.morvel"], []],
    ["one on an NFS mount the host found", ["/home/a/x.morvel", "/home/a/nas/y.morvel"], [], null],
    [
      "both on the root disk",
      ["/home/a/x.morvel", "/home/a/b/y.morvel"],
      [{ genere: "stesso-disco", disco: "/" }],
      "/",
    ],
  ])("replicas on one disk: %s", (_n, percorsi, atteso, secondoLetto?: string | null) => {
    const qui = percorsi.map((p, i) => copia("c" + i, { rif: p }));
    const volumi = secondoLetto === undefined ? undefined : new Map([["c1", secondoLetto]]);
    expect(avvisiFamiglia({ ...base([], qui), volumi })).toEqual(atteso);
  });

  it("dead sisters count for nothing", () => {
    const sorelle = sorelleDaMappa({
      "c:g": { morta: "2025-01-01" },
      "v:g@d1": vista("d1", fa(30 * GIORNO)),
    });
    expect(avvisiFamiglia(base(sorelle, []))).toEqual([]);
  });
});

describe("duplicates and names", () => {
  it.each([
    [
      "a Drive file and its desktop mirror",
      [
        copia("a", { tipo: "drive", rif: "fileid", descrizione: "Drive · Personale.morvel" }),
        copia("b", { rif: "/Users/x/Library/CloudStorage/GoogleDrive-x@y/Personale.morvel" }),
      ],
      "stessa-via",
    ],
    [
      "a Drive file whose own name holds a middle dot, and its desktop mirror",
      [
        copia("a", {
          tipo: "drive",
          rif: "fileid",
          descrizione: "Google Drive (a@b.it) · Casa · 2024.morvel",
        }),
        copia("b", { rif: "/home/x/GoogleDrive-a@b.it/Il mio Drive/Casa · 2024.morvel" }),
      ],
      "stessa-via",
    ],
    [
      "two disk files",
      [copia("a", { rif: "/a/P.morvel" }), copia("b", { rif: "/b/P.morvel" })],
      "copiata",
    ],
    [
      "a Drive file and a mirror of another name",
      [
        copia("a", { tipo: "drive", rif: "fileid", descrizione: "Altro.morvel" }),
        copia("b", { rif: "/Users/x/GoogleDrive-x@y/Personale.morvel" }),
      ],
      "copiata",
    ],
  ])("%s", (_n, copie, genere) => {
    const conId = copie.map((c) => ({ ...c, idGlobale: "g" }));
    const altre = [
      copia("c", { idGlobale: "solo" }),
      copia("d", { idGlobale: "g", dissociata: true }),
    ];
    expect(copieDuplicate([...conId, ...altre])).toEqual([
      { idGlobale: "g", repliche: conId, genere },
    ]);
  });

  it("file names ignore folders, a label before a middle dot, and case", () => {
    expect(nomeFileReplica(copia("a", { rif: "C:\\x\\Personale.MORVEL " }))).toBe(
      "personale.morvel",
    );
    expect(
      nomeFileReplica(copia("a", { tipo: "drive", rif: "id", descrizione: "Mio · Bunch.morvel" })),
    ).toBe("bunch.morvel");
  });

  it.each([
    [undefined, null],
    ["nonsense", null],
    [fa(GIORNO * 2.5), 2],
    [new Date(ORA + GIORNO).toISOString(), 0],
  ])("giorniDa(%s)", (quando, atteso) => {
    expect(giorniDa(quando, ORA)).toBe(atteso);
  });
});
