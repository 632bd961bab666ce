import { describe, expect, test } from "vitest";
import { nuovoElemento, testataVuota, type CorpoLogin } from "../../engine/formato";
import { corpoRipristinato, duplicato, righeCronologia } from "./versioni-login";

const hlc = (ms: number) => `${ms.toString(36).padStart(9, "0")}-0000-abcdefgh`;

describe("righeCronologia", () => {
  test("each kind of version reads as its own state, in the given order", () => {
    const righe = righeCronologia(
      [
        { op: "d", hlc: hlc(4000), tipo: "elimina", corrente: true, inConflitto: false },
        { op: "c", hlc: hlc(3000), tipo: "scrivi", corrente: false, inConflitto: true },
        { op: "b", hlc: hlc(2000), tipo: "scrivi", corrente: true, inConflitto: false },
        { op: "a", hlc: hlc(1000), tipo: "scrivi", corrente: false, inConflitto: false },
      ],
      new Map([
        ["b", ["utente", "note"] as const],
        ["a", []],
      ]),
    );
    expect(righe.map((r) => [r.op, r.icona, r.stato, r.apribile, r.cambiati])).toEqual([
      ["d", "delete", "eliminazione", false, []],
      ["c", "call_merge", "in conflitto", true, []],
      ["b", "check_circle", "versione corrente", true, ["utente", "note"]],
      ["a", "history", "versione precedente", true, []],
    ]);
  });
});

describe("corpoRipristinato", () => {
  const t0 = "2026-01-01T00:00:00.000Z";
  const ora = "2026-03-01T00:00:00.000Z";
  const utente = nuovoElemento("utente", "mario", {}, t0);
  const vecchia = nuovoElemento("password", "vecchia", { segreto: true }, t0);
  const nuova = nuovoElemento("password", "nuova", { segreto: true }, "2026-02-01T00:00:00.000Z");
  const gia = nuovoElemento("pin", "1", {}, t0);
  gia.obsoletoDal = "2026-01-15T00:00:00.000Z";
  gia.dichiarato = "2026-01-15T00:00:00.000Z";

  test("elements added since the restored version stay, as obsolete from now", () => {
    const restaurato: CorpoLogin = { v: 2, elementi: [utente, vecchia] };
    const attuale: CorpoLogin = {
      v: 2,
      elementi: [
        structuredClone(utente),
        { ...structuredClone(vecchia), obsoletoDal: t0 },
        nuova,
        gia,
      ],
    };
    const r = corpoRipristinato(restaurato, attuale, ora);
    expect(r.elementi.map((e) => [e.valore, e.obsoletoDal ?? null])).toEqual([
      ["mario", null],
      ["vecchia", null],
      ["nuova", ora],
      // already obsolete: its own date is kept
      ["1", "2026-01-15T00:00:00.000Z"],
    ]);
    // the inputs are not changed
    expect(nuova.obsoletoDal).toBeUndefined();
    expect(restaurato.elementi).toHaveLength(2);
  });

  test("with no current body (a deleted login) the version is restored as it was", () => {
    const restaurato: CorpoLogin = { v: 2, elementi: [utente] };
    expect(corpoRipristinato(restaurato, null, ora)).toEqual(restaurato);
  });
});

describe("duplicato", () => {
  test("next numeric code, a new title and date, in-use elements only, no origin", () => {
    const t0 = "2026-01-01T00:00:00.000Z";
    const ora = "2026-03-01T00:00:00.000Z";
    const testata = testataVuota(t0);
    testata.codice = "7";
    testata.origine = "import:csv";
    testata.attr.utente = { v: "mario", t: t0 };
    const pw = nuovoElemento("password", "x", { segreto: true, modo: "mnemonico", nota: "n" }, t0);
    const vecchio = nuovoElemento("pin", "1", { obsoletoDal: t0 }, t0);
    const d = duplicato(
      testata,
      { v: 2, elementi: [pw, vecchio] },
      "Banca",
      ["7", "12", "A99", "0000000000000000"],
      ora,
    );
    expect(d.testata.codice).toBe("13");
    expect(d.testata.attr.descrizione).toEqual({ v: "Banca (copia)", t: ora });
    expect([d.testata.creato, d.testata.origine, d.testata.attr.utente.v]).toEqual([
      ora,
      undefined,
      "mario",
    ]);
    expect(d.corpo.elementi).toHaveLength(1);
    const [e] = d.corpo.elementi;
    expect([e!.etichetta, e!.valore, e!.segreto, e!.modo, e!.nota, e!.inserito]).toEqual([
      "password",
      "x",
      true,
      "mnemonico",
      "n",
      ora,
    ]);
    expect(e!.id).not.toBe(pw.id);
    expect(testata.codice).toBe("7");
  });
});
