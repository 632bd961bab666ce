import { describe, expect, it } from "vitest";
import {
  attesaMostrata,
  copieDaProvare,
  esitiMostrati,
  provaLaProssima,
  rigaRifiutati,
  troppoPerDeposito,
} from "./regole-depositi";

describe("applied deposits as shown", () => {
  it.each([
    [
      "applied, with refusals",
      {
        da: "Anna",
        creato: "2026-01-02T10:00:00Z",
        creati: ["a", "b"],
        aggiornati: ["c"],
        rifiutati: [
          { codice: "x", motivo: "manca il nome" },
          { codice: "y", motivo: "doppio" },
        ],
      },
      { icona: "move_to_inbox", da: "Anna", errore: null, creati: 2, aggiornati: 1 },
      "x: manca il nome · y: doppio",
    ],
    [
      "failed, sender unknown",
      {
        da: "",
        creato: "",
        creati: [],
        aggiornati: [],
        rifiutati: [],
        errore: "Deposito troppo grande: non aperto.",
      },
      { icona: "error", da: "?", errore: "Deposito troppo grande: non aperto.", creati: 0 },
      "",
    ],
    [
      "hostile fields count for nothing",
      { da: 7, creato: {}, creati: "ab", aggiornati: null, rifiutati: [null, 3], errore: 1 },
      { icona: "move_to_inbox", da: "?", creato: "", errore: null, creati: 0, aggiornati: 0 },
      "",
    ],
  ])("%s", (_, esito, atteso, rifiutati) => {
    const [e] = esitiMostrati([esito]);
    expect(e).toMatchObject(atteso);
    expect(rigaRifiutati(e!)).toBe(rifiutati);
  });

  it("keeps the engine's order and leaves out what is not a record", () => {
    const e = esitiMostrati([{ da: "B" }, null, "x", [], { da: "A" }]);
    expect(e.map((x) => x.da)).toEqual(["B", "A"]);
  });
});

describe("waiting deposits as shown", () => {
  it("names what each would change, never a value", () => {
    const [a] = attesaMostrata([
      {
        nome: "abc_01.kzd",
        da: "importazione: vecchi.json",
        creato: "2026-01-02T10:00:00Z",
        cambi: [
          { codice: "1", attributi: ["password", "utente"], elementi: ["nota"], valore: "segreta" },
          { codice: "2", attributi: [], elementi: [] },
        ],
        creati: ["3", 4],
      },
    ]);
    expect(a).toEqual({
      nome: "abc_01.kzd",
      da: "importazione: vecchi.json",
      creato: "2026-01-02T10:00:00Z",
      cambi: ["1: password, utente, nota", "2"],
      creati: ["3"],
    });
    expect(JSON.stringify(a)).not.toContain("segreta");
  });

  it("drops entries without a name to decide them by", () => {
    expect(
      attesaMostrata([{ da: "x" }, { nome: "" }, null, { nome: "n" }]).map((a) => a.nome),
    ).toEqual(["n"]);
  });
});

describe("where a deposit is written", () => {
  it("tries the active replicas, the preferred first", () => {
    const v = {
      copiaPreferita: "c",
      copie: [
        { id: "a" },
        { id: "b", dissociata: true },
        { id: "c" },
        { id: "d", lapide: { t: "x" } },
        { id: "e" },
      ],
    };
    expect(copieDaProvare(v).map((c) => c.id)).toEqual(["c", "a", "e"]);
    expect(copieDaProvare({ ...v, copiaPreferita: "b" }).map((c) => c.id)).toEqual(["a", "c", "e"]);
  });

  it.each([
    [new Error("Replica non raggiungibile."), true],
    [new Error("Permesso negato"), true],
    [new Error("File NOT FOUND"), true],
    [new Error("Cartella non trovata"), true],
    [
      new Error(
        "Il Bunch ha 2 chiavi di deposito: una potrebbe essere stata aggiunta da un estraneo.",
      ),
      false,
    ],
    [new Error("Deposito troppo grande"), false],
    ["non raggiungibile", false],
    [null, false],
  ])("%s → next replica: %s", (e, atteso) => {
    expect(provaLaProssima(e)).toBe(atteso);
  });
});

describe("what is too big to deposit", () => {
  it.each([
    [10_000, 16 * 1024 * 1024, false],
    [10_001, 100, true],
    [1, 16 * 1024 * 1024 + 1, true],
  ])("%i entries, %i bytes → %s", (voci, byte, atteso) => {
    expect(troppoPerDeposito(voci, byte)).toBe(atteso);
  });
});
