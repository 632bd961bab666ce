import { afterEach, describe, expect, it, vi } from "vitest";
import {
  CHIAVE_BIOMETRIA,
  bunchConImpronta,
  conservaPassword,
  dimenticaPassword,
  impostaAmbienteBiometria,
  leggiPassword,
  nomeBiometria,
  statoBiometria,
  type AmbienteBiometria,
} from "./biometria";

/** A storage in memory that can be told to refuse every call. */
class ArchivioProva {
  voci = new Map<string, string>();
  guasto = false;
  getItem(k: string): string | null {
    if (this.guasto) throw new Error("storage guasto");
    return this.voci.get(k) ?? null;
  }
  setItem(k: string, v: string): void {
    if (this.guasto) throw new Error("storage guasto");
    this.voci.set(k, v);
  }
  removeItem(k: string): void {
    if (this.guasto) throw new Error("storage guasto");
    this.voci.delete(k);
  }
}

function ambiente(
  risposte: Record<string, (argomenti: Record<string, unknown> | undefined) => unknown>,
  app = true,
) {
  const archivio = new ArchivioProva();
  const chiamate: [string, Record<string, unknown> | undefined][] = [];
  const amb: AmbienteBiometria = {
    inApp: () => app,
    invoca: (nome, argomenti) => {
      chiamate.push([nome, argomenti]);
      try {
        return Promise.resolve(risposte[nome]!(argomenti));
      } catch (e) {
        return Promise.reject(e as Error);
      }
    },
    archivio: () => archivio as unknown as Storage,
  };
  impostaAmbienteBiometria(amb);
  return { archivio, chiamate };
}

afterEach(() => impostaAmbienteBiometria());

describe("statoBiometria", () => {
  it.each([
    [
      "available",
      true,
      () => ({ disponibile: true, tipo: "sistema" }),
      { disponibile: true, tipo: "sistema" },
    ],
    [
      "not available",
      true,
      () => ({ disponibile: false, tipo: "" }),
      { disponibile: false, tipo: "" },
    ],
    [
      "the command fails",
      true,
      () => {
        throw "comando non disponibile";
      },
      { disponibile: false, tipo: "" },
    ],
    ["a strange answer", true, () => ({ disponibile: "si" }), { disponibile: false, tipo: "" }],
    [
      "a plain browser",
      false,
      () => ({ disponibile: true, tipo: "sistema" }),
      { disponibile: false, tipo: "" },
    ],
  ])("%s", async (_, app, risposta, atteso) => {
    const { chiamate } = ambiente({ biometria_stato: risposta }, app);
    expect(await statoBiometria()).toEqual(atteso);
    expect(await statoBiometria()).toEqual(atteso);
    // Asked once per page, never in a browser.
    expect(chiamate.length).toBe(app ? 1 : 0);
  });
});

describe("the id list", () => {
  it.each([
    ["missing", undefined, []],
    ["not JSON", "[a", []],
    ["not a list", '{"a":1}', []],
    ["elements that are not text are dropped", '["a",1,null,"b"]', ["a", "b"]],
  ])("reads %s", (_, testo, atteso) => {
    const { archivio } = ambiente({});
    if (testo !== undefined) archivio.voci.set(CHIAVE_BIOMETRIA, testo);
    expect(bunchConImpronta()).toEqual(atteso);
  });

  it("reads a failing storage as empty and ignores it on writing", async () => {
    const { archivio } = ambiente({ biometria_salva: () => null, biometria_dimentica: () => null });
    archivio.guasto = true;
    expect(bunchConImpronta()).toEqual([]);
    await conservaPassword("a", "pw", "m");
    await dimenticaPassword(["a"]);
  });
});

describe("conservaPassword", () => {
  it("keeps the password, then lists the id once", async () => {
    const { archivio, chiamate } = ambiente({ biometria_salva: () => null });
    archivio.voci.set(CHIAVE_BIOMETRIA, '["b","a"]');
    await conservaPassword("a", "pw", "Conferma");
    await conservaPassword("c", "pw2", "Conferma");
    expect(chiamate[0]).toEqual([
      "biometria_salva",
      { bunch: "a", segreto: "pw", motivo: "Conferma" },
    ]);
    expect(archivio.voci.get(CHIAVE_BIOMETRIA)).toBe('["b","a","c"]');
  });

  it("leaves the list as it was on a rejection", async () => {
    const { archivio } = ambiente({
      biometria_salva: () => {
        throw "Non riesco a conservare la password: bloccato";
      },
    });
    await expect(conservaPassword("a", "pw", "m")).rejects.toBe(
      "Non riesco a conservare la password: bloccato",
    );
    expect(archivio.voci.has(CHIAVE_BIOMETRIA)).toBe(false);
  });
});

describe("leggiPassword", () => {
  it.each([
    ["verified", () => ({ segreto: "pw" }), "pw", '["a","b"]'],
    ["not verified", () => ({ segreto: null }), null, '["a","b"]'],
  ])("%s", async (_, risposta, atteso, lista) => {
    const { archivio, chiamate } = ambiente({ biometria_leggi: risposta });
    archivio.voci.set(CHIAVE_BIOMETRIA, '["a","b"]');
    expect(await leggiPassword("a", "Apri «A»")).toBe(atteso);
    expect(chiamate).toEqual([["biometria_leggi", { bunch: "a", motivo: "Apri «A»" }]]);
    expect(archivio.voci.get(CHIAVE_BIOMETRIA)).toBe(lista);
  });

  it.each([
    ["manca", '["b"]'],
    ["Deposito sicuro del sistema: bloccato", '["a","b"]'],
  ])(
    "passes the rejection %j on; only a missing password leaves the list",
    async (testo, lista) => {
      const { archivio } = ambiente({
        biometria_leggi: () => {
          throw testo;
        },
      });
      archivio.voci.set(CHIAVE_BIOMETRIA, '["a","b"]');
      await expect(leggiPassword("a", "m")).rejects.toBe(testo);
      expect(archivio.voci.get(CHIAVE_BIOMETRIA)).toBe(lista);
    },
  );
});

describe("dimenticaPassword", () => {
  it("without ids forgets the whole list, list first", async () => {
    const { archivio, chiamate } = ambiente({
      biometria_dimentica: () => {
        // The list is already empty when the store is asked.
        expect(archivio.voci.has(CHIAVE_BIOMETRIA)).toBe(false);
        throw "Non riesco a cancellare la password conservata: bloccato";
      },
    });
    archivio.voci.set(CHIAVE_BIOMETRIA, '["a","b"]');
    await expect(dimenticaPassword()).rejects.toMatch(/bloccato/);
    expect(chiamate).toEqual([["biometria_dimentica", { bunch: ["a", "b"] }]]);
  });

  it("forgets the given ids and keeps the others", async () => {
    const { archivio, chiamate } = ambiente({ biometria_dimentica: () => null });
    archivio.voci.set(CHIAVE_BIOMETRIA, '["a","b","c"]');
    await dimenticaPassword(["b", "x"]);
    expect(archivio.voci.get(CHIAVE_BIOMETRIA)).toBe('["a","c"]');
    expect(chiamate).toEqual([["biometria_dimentica", { bunch: ["b", "x"] }]]);
  });

  it.each([
    ["an empty list without ids", true, undefined],
    ["a plain browser", false, ["a"]],
  ])("calls nothing for %s", async (_, app, ids) => {
    const invoca = vi.fn();
    const { archivio, chiamate } = ambiente({ biometria_dimentica: invoca }, app);
    if (!app) archivio.voci.set(CHIAVE_BIOMETRIA, '["a"]');
    await dimenticaPassword(ids);
    expect(chiamate).toEqual([]);
    expect(archivio.voci.has(CHIAVE_BIOMETRIA)).toBe(false);
  });
});

describe("nomeBiometria", () => {
  it.each([
    ["hello", "Windows Hello"],
    ["touchid", "Touch ID"],
    ["sistema", "verifica del sistema"],
    ["", ""],
    [undefined, ""],
    ["face", ""],
  ])("%j", (tipo, nome) => {
    expect(nomeBiometria(tipo)).toBe(nome);
  });
});
