import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const canale = vi.hoisted(() => ({
  inApp: vi.fn(() => false),
  invoca: vi.fn<(nome: string, argomenti: Record<string, unknown>) => Promise<unknown>>(),
}));
vi.mock("../../engine/luoghi/canale-ospite", () => canale);

import {
  appuntiDelBrowser,
  appuntiDellaPagina,
  appuntiDellOspite,
  svuotaSeAncora,
  type LettoreScrittore,
} from "./appunti";

function pagina(contenuto: string, { leggeRifiuta = false, scriveRifiuta = false } = {}) {
  const stato = { contenuto };
  const c: LettoreScrittore = {
    readText: () =>
      leggeRifiuta
        ? Promise.reject(new Error("NotAllowedError"))
        : Promise.resolve(stato.contenuto),
    writeText: (t) => {
      if (scriveRifiuta) return Promise.reject(new Error("Document is not focused"));
      stato.contenuto = t;
      return Promise.resolve();
    },
  };
  return { a: appuntiDellaPagina(() => c), c, stato };
}

/** A host whose system clipboard holds `contenuto`, answering as the real one does. */
function ospite(contenuto: string) {
  const stato = { contenuto };
  canale.invoca.mockImplementation((nome, argomenti) => {
    const testo = argomenti.testo as string;
    if (nome === "plugin:clipboard|scrivi") {
      stato.contenuto = testo;
      return Promise.resolve(null);
    }
    if (nome === "plugin:clipboard|svuota_se") {
      const uguale = stato.contenuto === testo;
      if (uguale) stato.contenuto = "";
      return Promise.resolve(uguale);
    }
    return Promise.reject(`Command ${nome} not found`);
  });
  return stato;
}

beforeEach(() => {
  canale.inApp.mockReturnValue(false);
  canale.invoca.mockReset();
});
afterEach(() => vi.unstubAllGlobals());

describe("svuotaSeAncora through the page's clipboard", () => {
  it.each([
    ["still holding the secret: emptied", "segreto", {}, "svuotati", ""],
    ["something else copied since: left alone", "altro", {}, "cambiati", "altro"],
    ["unreadable: emptied all the same", "segreto", { leggeRifiuta: true }, "svuotati", ""],
    ["cannot write: reported", "segreto", { scriveRifiuta: true }, "non-riuscito", "segreto"],
  ])("%s", async (_, contenuto, opzioni, esito, dopo) => {
    const { a, stato } = pagina(contenuto, opzioni);
    expect(await svuotaSeAncora(a, "segreto")).toBe(esito);
    expect(stato.contenuto).toBe(dopo);
  });
});

describe("svuotaSeAncora through the host", () => {
  it.each([
    ["still holding the secret: emptied", "segreto", "svuotati", ""],
    ["something else copied since: left alone", "altro", "cambiati", "altro"],
  ])("%s", async (_, contenuto, esito, dopo) => {
    const stato = ospite(contenuto);
    expect(await svuotaSeAncora(appuntiDellOspite, "segreto")).toBe(esito);
    expect(stato.contenuto).toBe(dopo);
  });

  it("reports a refusal of the host as not done", async () => {
    canale.invoca.mockRejectedValue("finestra principale non disponibile");
    expect(await svuotaSeAncora(appuntiDellOspite, "segreto")).toBe("non-riuscito");
    await expect(appuntiDellOspite.scrivi("segreto")).rejects.toBe(
      "finestra principale non disponibile",
    );
  });
});

describe("the shell's clipboard", () => {
  it("inside the app goes to the host and never to the page's clipboard", async () => {
    canale.inApp.mockReturnValue(true);
    const stato = ospite("");
    const { c } = pagina("");
    const lettura = vi.spyOn(c, "readText");
    const scrittura = vi.spyOn(c, "writeText");
    vi.stubGlobal("navigator", { clipboard: c });
    await appuntiDelBrowser.scrivi("segreto");
    expect(stato.contenuto).toBe("segreto");
    expect(await svuotaSeAncora(appuntiDelBrowser, "segreto")).toBe("svuotati");
    expect(stato.contenuto).toBe("");
    expect(canale.invoca.mock.calls.map(([nome]) => nome)).toEqual([
      "plugin:clipboard|scrivi",
      "plugin:clipboard|svuota_se",
    ]);
    expect(lettura).not.toHaveBeenCalled();
    expect(scrittura).not.toHaveBeenCalled();
  });

  it("in a browser uses the page's clipboard", async () => {
    const { c, stato } = pagina("");
    vi.stubGlobal("navigator", { clipboard: c });
    await appuntiDelBrowser.scrivi("segreto");
    expect(stato.contenuto).toBe("segreto");
    expect(await svuotaSeAncora(appuntiDelBrowser, "segreto")).toBe("svuotati");
    expect(stato.contenuto).toBe("");
    expect(canale.invoca).not.toHaveBeenCalled();
  });
});
