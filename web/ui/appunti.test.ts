import { describe, expect, it } from "vitest";
import { svuotaSeAncora, type Appunti } from "./appunti";

function appunti(contenuto: string, { leggeRifiuta = false, scriveRifiuta = false } = {}) {
  const stato = { contenuto };
  const a: Appunti = {
    leggi: () =>
      leggeRifiuta
        ? Promise.reject(new Error("NotAllowedError"))
        : Promise.resolve(stato.contenuto),
    scrivi: (t) => {
      if (scriveRifiuta) return Promise.reject(new Error("Document is not focused"));
      stato.contenuto = t;
      return Promise.resolve();
    },
  };
  return { a, stato };
}

describe("svuotaSeAncora", () => {
  it.each([
    ["still holding the secret: emptied", "segreto", {}, "svuotati", ""],
    ["something else copied since: left alone", "altro", {}, "cambiati", "altro"],
    ["unreadable: emptied all the same", "segreto", { leggeRifiuta: true }, "svuotati", ""],
    ["cannot write: reported", "segreto", { scriveRifiuta: true }, "non-riuscito", "segreto"],
  ])("%s", async (_, contenuto, opzioni, esito, dopo) => {
    const { a, stato } = appunti(contenuto, opzioni);
    expect(await svuotaSeAncora(a, "segreto")).toBe(esito);
    expect(stato.contenuto).toBe(dopo);
  });
});
