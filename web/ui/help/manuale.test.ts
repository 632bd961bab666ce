import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { sorgenti } from "../../prove/sorgenti-interfaccia";
import { ancoraDi, ancoreDi, leggiBlocchi, leggiInline, trovaAncora } from "./manuale";
import { manualeEn } from "./manuale-en";
import { manualeIt } from "./manuale-it";
import { manualeDi, rottaSezione } from "./manuali";

describe("ancoraDi", () => {
  it.each([
    ["1. Introduzione", "1-introduzione"],
    ["4.12 Verifica e ripara, «È un Bunch?»", "412-verifica-e-ripara-e-un-bunch"],
    ["5. Casi d'uso", "5-casi-duso"],
    ["  Molti   spazi\tqui ", "molti-spazi-qui"],
    ["Già-fatto: sì!", "gia-fatto-si"],
  ])("%j → %s", (titolo, attesa) => {
    expect(ancoraDi(titolo)).toBe(attesa);
  });
});

describe("leggiInline", () => {
  it.each([
    ["plain", "solo testo", [{ tipo: "testo", testo: "solo testo" }]],
    [
      "strong holding a link, scanned again",
      "a **b [c](#x)** e",
      [
        { tipo: "testo", testo: "a " },
        {
          tipo: "forte",
          figli: [
            { tipo: "testo", testo: "b " },
            { tipo: "ancora", ancora: "x", figli: [{ tipo: "testo", testo: "c" }] },
          ],
        },
        { tipo: "testo", testo: " e" },
      ],
    ],
    [
      "emphasis, then code",
      "*x* `y`",
      [
        { tipo: "enfasi", figli: [{ tipo: "testo", testo: "x" }] },
        { tipo: "testo", testo: " " },
        { tipo: "codice", testo: "y" },
      ],
    ],
    ["code keeps its text", "`**x**`", [{ tipo: "codice", testo: "**x**" }]],
    [
      "anchor link",
      "vedi [qui](#4-uso)",
      [
        { tipo: "testo", testo: "vedi " },
        { tipo: "ancora", ancora: "4-uso", figli: [{ tipo: "testo", testo: "qui" }] },
      ],
    ],
    [
      "outside link",
      "[sito](HTTPS://example.com)",
      [{ tipo: "esterno", url: "HTTPS://example.com", figli: [{ tipo: "testo", testo: "sito" }] }],
    ],
    [
      "any other target is plain text",
      "[file](javascript:alert(1)) fine",
      [
        { tipo: "testo", testo: "file" },
        { tipo: "testo", testo: ") fine" },
      ],
    ],
  ])("%s", (_, riga, attesi) => {
    expect(leggiInline(riga)).toEqual(attesi);
  });
});

describe("leggiBlocchi", () => {
  it("reads a table's header row and drops the separator", () => {
    expect(leggiBlocchi("| A | B |\n|:--|--:|\n| 1 | 2 |\n")).toEqual([
      { tipo: "tabella", testa: ["A", "B"], corpo: [["1", "2"]] },
    ]);
  });

  it("joins an indented continuation to its item; an unindented line starts a paragraph", () => {
    expect(leggiBlocchi("- uno\n  continua\n- due\ndopo\n")).toEqual([
      { tipo: "elenco", numerato: false, voci: ["uno continua", "due"] },
      { tipo: "paragrafo", testo: "dopo" },
    ]);
  });

  it.each([
    ["numbered list", "1. a\n2. b", [{ tipo: "elenco", numerato: true, voci: ["a", "b"] }]],
    ["quotation", "> uno\n>due", [{ tipo: "citazione", testo: "uno due" }]],
    [
      "code block",
      "```\n# non titolo\n```\ntesto",
      [
        { tipo: "codice", righe: ["# non titolo"] },
        { tipo: "paragrafo", testo: "testo" },
      ],
    ],
    [
      "heading levels and CR line ends",
      "#### 4.2.1 Cercare\r\npar\rancora",
      [
        { tipo: "titolo", livello: 4, testo: "4.2.1 Cercare", ancora: "421-cercare" },
        { tipo: "paragrafo", testo: "par ancora" },
      ],
    ],
    ["five hashes make a paragraph", "##### no", [{ tipo: "paragrafo", testo: "##### no" }]],
    [
      "paragraph stops at a heading",
      "a\nb\n## T",
      [
        { tipo: "paragrafo", testo: "a b" },
        { tipo: "titolo", livello: 2, testo: "T", ancora: "t" },
      ],
    ],
  ] as const)("%s", (_, testo, attesi) => {
    expect(leggiBlocchi(testo)).toEqual(attesi);
  });
});

describe("the manuals", () => {
  const numeri = (testo: string): string[] =>
    leggiBlocchi(testo).flatMap((b) =>
      b.tipo === "titolo" ? [/^[\d.]+/.exec(b.testo)?.[0] ?? b.testo] : [],
    );

  it("number their sections alike in both languages", () => {
    const it = numeri(manualeIt);
    expect(it).toHaveLength(68);
    expect(numeri(manualeEn).slice(1)).toEqual(it.slice(1));
    for (let n = 1; n <= 10; n++) expect(it).toContain(`${n}.`);
    for (let n = 1; n <= 20; n++) expect(it).toContain(`4.${n}`);
  });

  it.each([
    ["it", manualeIt],
    ["en", manualeEn],
  ])("%s: every link inside the manual reaches a heading, and no anchor repeats", (_, testo) => {
    const ancore = ancoreDi(testo);
    expect(new Set(ancore).size).toBe(ancore.length);
    const link = [...testo.matchAll(/\]\(#([^)\s]+)\)/g)].map((m) => m[1] ?? "");
    expect(link.length).toBeGreaterThan(10);
    expect(link.filter((a) => !ancore.includes(a))).toEqual([]);
  });

  it("resolves every help link of the interface in both languages", () => {
    const cartella = resolve(import.meta.dirname, "..");
    const link = sorgenti(cartella)
      .filter((f) => !f.includes("/help/manuale-"))
      .flatMap((f) =>
        [...readFileSync(f, "utf8").matchAll(/#\/aiuto\/([a-z0-9-]+)/g)].map((m) => m[1] ?? ""),
      );
    expect(link.length).toBeGreaterThan(0);
    for (const testo of [manualeIt, manualeEn]) {
      expect(link.filter((a) => trovaAncora(ancoreDi(testo), a) === undefined)).toEqual([]);
    }
  });

  it("leads every section number the interface names to its heading, in both languages", () => {
    const numeri = sorgenti(resolve(import.meta.dirname, ".."))
      .filter((f) => !f.includes("/help/"))
      .flatMap((f) =>
        [...readFileSync(f, "utf8").matchAll(/(?:rottaSezione\(|manuale: )"([\d.]+)"/g)].map(
          (m) => m[1] ?? "",
        ),
      );
    expect(numeri).toEqual(expect.arrayContaining(["4.16", "4.19"]));
    for (const lingua of ["it", "en"] as const) {
      const ancore = ancoreDi(manualeDi(lingua));
      for (const n of numeri) {
        const rotta = rottaSezione(n, lingua);
        expect(ancore.map((a) => "#/aiuto/" + a)).toContain(rotta);
      }
    }
    expect(rottaSezione("99.9", "it")).toBe("#/aiuto");
  });

  it("finds the same section by number from the other language's anchor", () => {
    expect(trovaAncora(ancoreDi(manualeEn), "416-codici-a-due-fattori")).toBe(
      "416-two-factor-codes",
    );
    expect(trovaAncora(ancoreDi(manualeEn), "nessuna-sezione")).toBeUndefined();
  });
});

describe("texts that point at a command", () => {
  const cartella = resolve(import.meta.dirname, "..");
  const codice = sorgenti(cartella)
    .filter((f) => !f.includes("/help/manuale-") && !f.endsWith("dizionario.ts"))
    .map((f) => readFileSync(f, "utf8"))
    .join("\n");
  // A command counts as there when some screen draws it as its own text.
  const offerto = (nome: string): boolean =>
    codice.includes(`traduci("${nome}")`) ||
    codice.includes(`traduci("${nome}…")`) ||
    codice.includes(`testo: "${nome}"`);
  const citazioni = (testo: string): string[] =>
    [...testo.matchAll(/«([^»]+)»/g)].map((m) => (m[1] ?? "").replace(/…$/, ""));

  it.each(["Crea una replica", "Controllo dei login", "Replica-cartella (formato vecchio)"])(
    "name «%s» only where a screen offers it",
    (nome) => {
      const dove = [manualeIt, codice].filter((t) => citazioni(t).includes(nome));
      if (dove.length > 0) expect(offerto(nome)).toBe(true);
    },
  );
});
