import { describe, expect, it } from "vitest";
import {
  candidatiNome,
  nomeFileBunch,
  nomeFileLibero,
  nomePromessoCambiato,
  replicaNellaCartella,
  sembraDriveDesktop,
  tipiDiLuogo,
  uniscePercorso,
  type Piattaforma,
} from "./nomi-file";

describe("nomeFileBunch", () => {
  it.each([
    ["Personale", "Personale.morvel"],
    ["Conti di casa", "Conti-di-casa.morvel"],
    ["Città è più", "Citta-e-piu.morvel"],
    ["Lavoro  &  ufficio!!", "Lavoro-ufficio.morvel"],
    ["  ¿¡ ★ !? ", "bunch.morvel"],
    ["", "bunch.morvel"],
    ["---a---", "a.morvel"],
    ["../../etc/passwd", "..-..-etc-passwd.morvel"],
    ["a\\b/c", "a-b-c.morvel"],
    ["x".repeat(60), "x".repeat(40) + ".morvel"],
    ["v1.2_beta-3", "v1.2_beta-3.morvel"],
  ])("%j → %s", (nome, atteso) => {
    expect(nomeFileBunch(nome)).toBe(atteso);
  });
});

describe("nomeFileLibero", () => {
  it("offers the plain name, then -2 … -49 before the extension", () => {
    const c = candidatiNome("Casa");
    expect(c).toHaveLength(49);
    expect(c[0]).toBe("Casa.morvel");
    expect(c[1]).toBe("Casa-2.morvel");
    expect(c[48]).toBe("Casa-49.morvel");
  });

  it.each([
    [[], "Casa.morvel"],
    [["Casa.morvel"], "Casa-2.morvel"],
    [["Casa.morvel", "Casa-2.morvel", "Casa-3.morvel"], "Casa-4.morvel"],
    [["Casa-2.morvel"], "Casa.morvel"],
  ])("with %j taken → %s", async (presi, atteso) => {
    expect(await nomeFileLibero("Casa", async (n) => presi.includes(n))).toBe(atteso);
  });

  it("answers null when all 49 are taken", async () => {
    expect(await nomeFileLibero("Casa", async () => true)).toBeNull();
  });

  it("takes a name that already carries the extension without doubling it", async () => {
    expect(await nomeFileLibero("Casa.morvel", async () => false)).toBe("Casa.morvel");
  });
});

describe("sembraDriveDesktop", () => {
  it.each([
    ["/Users/a/Library/CloudStorage/GoogleDrive-a@b.it/Il mio Drive/x", true],
    ["G:\\My Drive\\Bunch", true],
    ["G:\\my drive", true],
    ["/home/a/GoogleDrive-x/", true],
    ["/home/a/GoogleDrive-/x", false],
    ["/home/a/GoogleDrive-x", false],
    ["/home/a/My Drivers/x", false],
    ["/home/a/Documenti", false],
  ])("%s → %s", (p, atteso) => {
    expect(sembraDriveDesktop(p)).toBe(atteso);
  });
});

describe("uniscePercorso", () => {
  it.each([
    ["/home/a/", "x.morvel", "/home/a/x.morvel"],
    ["/home/a", "x.morvel", "/home/a/x.morvel"],
    ["C:\\Dati\\\\", "x.morvel", "C:\\Dati\\x.morvel"],
    ["C:/Dati\\sub", "x.morvel", "C:/Dati\\sub/x.morvel"],
  ])("%s + %s", (c, n, atteso) => {
    expect(uniscePercorso(c, n)).toBe(atteso);
  });
});

describe("replicaNellaCartella", () => {
  const copie = [
    { id: "file", tipo: "disco", rif: "/home/a/Casa.morvel" },
    { id: "vecchia", tipo: "disco", rif: "/home/b/Casa" },
    { id: "dissociata", tipo: "disco", rif: "/home/c/Casa.morvel", dissociata: true },
    { id: "lapide", tipo: "disco", rif: "/home/d/Casa.morvel", lapide: { t: "x" } },
    { id: "drive", tipo: "drive", rif: "1AbC" },
  ];
  it.each([
    ["/home/a", "file"],
    ["/home/a/", "file"],
    // A folder replica: inside it, or in the folder that holds it.
    ["/home/b/Casa", "vecchia"],
    ["/home/b", "vecchia"],
    ["/home/a/sotto", undefined],
    // A replica no longer in use protects nothing either way.
    ["/home/c", undefined],
    ["/home/d", undefined],
  ])("a new replica in %s stands beside %s", (cartella, atteso) => {
    expect(replicaNellaCartella(copie, cartella)?.id).toBe(atteso);
  });

  it("reads either slash", () => {
    expect(
      replicaNellaCartella([{ tipo: "disco", rif: "C:\\Dati\\Casa.morvel" }], "C:/Dati"),
    ).toBeDefined();
  });
});

describe("tipiDiLuogo", () => {
  const base: Piattaforma = {
    app: false,
    telefono: false,
    drive: false,
    selettoreCartelle: false,
    archivioPrivato: false,
    selettoreFile: true,
  };
  it.each([
    ["desktop app", { app: true }, ["disco"]],
    ["desktop app with Drive", { app: true, drive: true }, ["drive", "disco"]],
    ["phone app", { app: true, telefono: true }, ["telefono"]],
    ["a full browser", { selettoreCartelle: true, archivioPrivato: true }, ["cartella", "browser"]],
    ["a browser without a file picker", { selettoreFile: false }, ["aprisalva"]],
    ["a browser with nothing", {}, []],
  ] as const)("%s", (_n, extra, atteso) => {
    expect(tipiDiLuogo({ ...base, ...extra })).toEqual(atteso);
  });
});

describe("the name promised and the name found free", () => {
  it.each([
    ["nothing in the folder", [], "Personale.morvel", null],
    ["the promised file exists", ["Personale.morvel"], "Personale-2.morvel", "Personale.morvel"],
    [
      "the first two are taken",
      ["Personale.morvel", "Personale-2.morvel"],
      "Personale-3.morvel",
      "Personale.morvel",
    ],
    ["only a later name is taken", ["Personale-2.morvel"], "Personale.morvel", null],
  ])("%s", async (_, presenti, atteso, promesso) => {
    const occupati = new Set<string>(presenti);
    const libero = await nomeFileLibero("Personale", (n) => Promise.resolve(occupati.has(n)));
    expect(libero).toBe(atteso);
    expect(nomePromessoCambiato("Personale", libero!)).toBe(promesso);
  });
});
