import { describe, expect, it } from "vitest";
import { corpoVuoto, testataVuota, type CorpoLogin, type TestataLogin } from "../engine/formato";
import { confrontaCredenziali, type LoginPigro } from "../engine/verifiche";
import { salvaCredenziali, type BunchPerSalvare } from "./salva-credenziali";

// A Bunch in memory holding one login for banca.it.
function bunch(puoModificare = true) {
  const testata: TestataLogin = { ...testataVuota("2024-01-01T00:00:00.000Z"), codice: "7" };
  testata.attr.descrizione = { v: "Banca", t: testata.creato };
  testata.attr.urlAccesso = { v: "https://banca.it", t: testata.creato };
  testata.attr.utente = { v: "anna", t: testata.creato };
  const login = new Map<string, { testata: TestataLogin; corpo: CorpoLogin }>([
    [
      "r1",
      {
        testata,
        corpo: {
          ...corpoVuoto(),
          elementi: [
            {
              id: "p1",
              etichetta: "password",
              valore: "vecchia",
              modo: "chiaro",
              segreto: true,
              nota: "",
              inserito: testata.creato,
            },
          ],
        },
      },
    ],
  ]);
  const avvisi: string[][] = [];
  const b: BunchPerSalvare & { login: typeof login } = {
    login,
    elenco: () => [...login].map(([rec, v]) => ({ rec, testata: v.testata })),
    corpo: (rec) => login.get(rec)?.corpo ?? null,
    puoModificare: () => puoModificare,
    salva: (rec, t, corpo) => {
      const id = rec ?? "r" + String(login.size + 1);
      login.set(id, { testata: t, corpo });
      return Promise.resolve(id);
    },
  };
  const pigri = (): LoginPigro[] =>
    [...login].map(([rec, v]) => ({ rec, testata: v.testata, corpo: () => v.corpo }));
  return { b, avvisi, pigri, avviso: (t: string, n: string, r: string) => avvisi.push([t, n, r]) };
}

const URL_PAGINA = "https://www.banca.it:8443/entra?x=1";

describe("saving typed credentials", () => {
  it("updates the password and keeps the old one obsolete", async () => {
    const { b, avvisi, pigri, avviso } = bunch();
    const confronto = confrontaCredenziali(pigri(), URL_PAGINA, "anna", "nuova");
    expect(confronto?.tipo).toBe("aggiorna");
    if (confronto === undefined || confronto.tipo === "uguale") return;
    expect(
      await salvaCredenziali(b, confronto, URL_PAGINA, "anna", "nuova", "browser", avviso),
    ).toEqual({
      esito: "aggiornato",
      nome: "Banca",
    });
    const elementi = b.login.get("r1")!.corpo.elementi;
    expect(elementi.map((e) => [e.valore, e.obsoletoDal === undefined])).toEqual([
      ["nuova", true],
      ["vecchia", false],
    ]);
    expect(avvisi).toEqual([
      [
        "Password di «{0}» aggiornata dal browser (la vecchia resta fra gli obsoleti).",
        "Banca",
        "r1",
      ],
    ]);
    // The same credentials again: nothing to save.
    expect(confrontaCredenziali(pigri(), URL_PAGINA, "anna", "nuova")?.tipo).toBe("uguale");
  });

  it("creates a login named after the host for an unknown user", async () => {
    const { b, avvisi, pigri, avviso } = bunch();
    const confronto = confrontaCredenziali(pigri(), URL_PAGINA, "carla", "pw");
    if (confronto === undefined || confronto.tipo === "uguale") throw new Error("confronto");
    expect(
      await salvaCredenziali(b, confronto, URL_PAGINA, "carla", "pw", "android", avviso),
    ).toEqual({
      esito: "creato",
      nome: "banca.it",
    });
    const nuovo = b.login.get("r2")!;
    expect(nuovo.testata.codice).toBe("8");
    expect(nuovo.testata.attr.urlAccesso.v).toBe("https://www.banca.it:8443");
    expect(nuovo.testata.attr.utente.v).toBe("carla");
    expect(nuovo.testata.origine).toBe("android");
    expect(nuovo.corpo.elementi.map((e) => [e.etichetta, e.valore, e.segreto, e.origine])).toEqual([
      ["password", "pw", true, "android"],
    ]);
    expect(avvisi).toEqual([["Login «{0}» salvato da Android.", "banca.it", "r2"]]);
  });

  it("keeps an app's address as it is", async () => {
    const { b, avviso } = bunch();
    const confronto = { tipo: "nuovo", host: "com.banca.app" } as const;
    await salvaCredenziali(b, confronto, "android://com.banca.app", "u", "p", "android", avviso);
    expect(b.login.get("r2")!.testata.attr.urlAccesso.v).toBe("android://com.banca.app");
  });

  it("refuses a read-only login and turns a failed save into its message", async () => {
    const sola = bunch(false);
    const confronto = confrontaCredenziali(sola.pigri(), URL_PAGINA, "anna", "nuova");
    if (confronto === undefined || confronto.tipo === "uguale") throw new Error("confronto");
    expect(
      await salvaCredenziali(
        sola.b,
        confronto,
        URL_PAGINA,
        "anna",
        "nuova",
        "browser",
        sola.avviso,
      ),
    ).toEqual({
      errore: "sola-lettura",
    });
    expect(sola.b.login.get("r1")!.corpo.elementi).toHaveLength(1);
    const rotto = bunch();
    rotto.b.salva = () => Promise.reject(new Error("Disco pieno."));
    expect(
      await salvaCredenziali(
        rotto.b,
        confronto,
        URL_PAGINA,
        "anna",
        "nuova",
        "browser",
        rotto.avviso,
      ),
    ).toEqual({
      errore: "Disco pieno.",
    });
    expect(rotto.avvisi).toEqual([]);
  });
});
