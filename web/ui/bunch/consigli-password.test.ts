import { afterEach, describe, expect, it } from "vitest";
import { robustezza } from "../../engine/cripto";
import { dizionario, impostaLingua } from "../kit";
import { consiglioTradotto } from "./consigli-password";

describe("consiglioTradotto", () => {
  afterEach(() => impostaLingua("it"));

  it.each(["", "qwerty12", "password", "aaaaaaaaaaaa", "Tr0ub4dor&3"])(
    "every piece of advice for %j has an English sentence",
    (password) => {
      impostaLingua("en");
      const italiano = new Set(Object.keys(dizionario).filter((k) => !/\{\d+\}/.test(k)));
      for (const c of robustezza(password).consigli) {
        const testo = consiglioTradotto(c);
        expect(testo).not.toBe(c);
        expect(italiano.has(testo)).toBe(false);
      }
    },
  );

  it("keeps the word found in the password", () => {
    impostaLingua("en");
    expect(consiglioTradotto("Evita parole o sequenze comuni come «qwerty».")).toBe(
      "Avoid common words or sequences such as “qwerty”.",
    );
    impostaLingua("it");
    expect(consiglioTradotto("Evita parole o sequenze comuni come «qwerty».")).toBe(
      "Evita parole o sequenze comuni come «qwerty».",
    );
  });
});
