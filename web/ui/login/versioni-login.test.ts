import { beforeAll, describe, expect, test } from "vitest";
import { Cassaforte } from "../../engine/cassaforte";
import { sodioPronto } from "../../engine/cripto";
import {
  corpoVuoto,
  dichiaraObsoleto,
  nuovoElemento,
  sostituisciElemento,
  testataVuota,
  type CorpoLogin,
} from "../../engine/formato";
import { LuogoMemoria } from "../../engine/luoghi";
import { corpoRipristinato, corpoTenuto, duplicato, righeCronologia } from "./versioni-login";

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
  const t1 = "2026-02-01T00:00:00.000Z";
  const ora = "2026-03-01T00:00:00.000Z";

  test("shared elements keep their present obsolescence; later ones follow as obsolete from now", () => {
    const utente = nuovoElemento("utente", "mario", { nota: "vecchia nota" }, t0);
    const vecchia = nuovoElemento("password", "vecchia", { segreto: true }, t0);
    const pin = nuovoElemento("pin", "1", {}, t0);
    const restaurato: CorpoLogin = { v: 2, elementi: [utente, vecchia, pin] };
    const attuale = structuredClone(restaurato);
    attuale.elementi[0]!.nota = "nota nuova";
    const nuova = sostituisciElemento(attuale, vecchia.id, t1, "nuova", t1);
    const gia = nuovoElemento("otp", "x", { obsoletoDal: t1 }, t0);
    attuale.elementi.push(gia);

    const r = corpoRipristinato(restaurato, attuale, ora);
    expect(r.elementi.map((e) => [e.valore, e.nota, e.obsoletoDal ?? null])).toEqual([
      // in use now and then: back with the restored note
      ["mario", "vecchia nota", null],
      // replaced since: stays obsolete with its own date
      ["vecchia", "", t1],
      ["1", "", null],
      // written since: obsolete from now, or from its own date
      ["nuova", "", ora],
      ["x", "", t1],
    ]);
    expect(nuova.obsoletoDal).toBeUndefined();
    expect(restaurato.elementi.map((e) => e.obsoletoDal)).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
  });

  test("with no current body (a deleted login) the version is restored as it was", () => {
    const restaurato: CorpoLogin = { v: 2, elementi: [nuovoElemento("utente", "mario", {}, t0)] };
    expect(corpoRipristinato(restaurato, null, ora)).toEqual(restaurato);
  });
});

// The engine refuses a save that changes what a saved element may not
// change; these go through a real Bunch, as the screens' saves do.
describe("restoring and keeping a version, saved by a real Bunch", () => {
  beforeAll(async () => {
    await sodioPronto();
  });
  const kdf = { ops: 1, mem: 8192 };
  const password = "Cavallo-Batteria-Graffetta-42";
  const ora = () => new Date().toISOString();

  async function conLogin(luogo = new LuogoMemoria()) {
    const c = await Cassaforte.crea(
      luogo,
      { etichetta: "Casa", password, dispositivo: "dispaaaa", kdf },
      {},
    );
    const testata = testataVuota();
    testata.codice = "1";
    testata.attr.descrizione.v = "Posta";
    const corpo = corpoVuoto();
    corpo.elementi.push(nuovoElemento("utente", "mario"));
    corpo.elementi.push(nuovoElemento("password", "prima", { segreto: true }));
    const { rec } = await c.salva(null, testata, corpo);
    return { c, rec, luogo };
  }
  const valori = (corpo: CorpoLogin | null, inUso: boolean) =>
    (corpo?.elementi ?? []).filter((e) => !e.obsoletoDal === inUso).map((e) => e.valore);

  test.each([
    [
      "a replaced password",
      (corpo: CorpoLogin) =>
        void sostituisciElemento(corpo, corpo.elementi[1]!.id, ora(), "seconda"),
      ["mario"],
      ["prima", "seconda"],
    ],
    [
      "a password declared obsolete",
      (corpo: CorpoLogin) => dichiaraObsoleto(corpo.elementi[1]!, ora()),
      ["mario"],
      ["prima"],
    ],
  ])("restoring the first version after %s saves it", async (_c, cambia, inUso, obsoleti) => {
    const { c, rec } = await conLogin();
    const primo = c.versioni(rec)[0]!.op;
    const corpo = c.corpo(rec)!;
    cambia(corpo);
    await c.salva(rec, c.testataLogin(rec)!, corpo);

    await c.salva(
      rec,
      structuredClone(c.testataLogin(rec, primo)!),
      corpoRipristinato(c.corpo(rec, primo)!, c.corpo(rec), ora()),
    );
    expect(c.versioni(rec)).toHaveLength(3);
    expect(valori(c.corpo(rec), true)).toEqual(inUso);
    expect(valori(c.corpo(rec), false).sort()).toEqual(obsoleti);
  });

  test("«Tieni questa» keeps the current version over one written beside it", async () => {
    const { c, rec, luogo } = await conLogin();
    const altro = await Cassaforte.apri(luogo, password, "dispbbbb");
    // Both devices replace the password at once, each in its own way.
    const mio = c.corpo(rec)!;
    sostituisciElemento(mio, mio.elementi[1]!.id, ora(), "mia");
    await c.salva(rec, c.testataLogin(rec)!, mio);
    const suo = altro.corpo(rec)!;
    sostituisciElemento(suo, suo.elementi[1]!.id, ora(), "sua");
    await altro.salva(rec, altro.testataLogin(rec)!, suo);
    await c.ricarica();
    const ops = c
      .versioni(rec)
      .filter((v) => v.inConflitto)
      .map((v) => v.op);
    expect(ops).toHaveLength(1);
    const corrente = valori(c.corpo(rec), true);

    const tenuto = corpoTenuto(
      c.corpo(rec)!,
      ops.map((op) => c.corpo(rec, op)),
      ora(),
    );
    await c.salva(rec, c.testataLogin(rec)!, tenuto, ops);
    expect(c.elenco()[0]!.conflitti).toBe(0);
    expect(valori(c.corpo(rec), true)).toEqual(corrente);
    // The other device's password is kept, among the obsolete ones.
    expect(valori(c.corpo(rec), false).sort()).toEqual(
      ["mia", "prima", "sua"].filter((v) => !corrente.includes(v)).sort(),
    );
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
