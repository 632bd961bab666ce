import { describe, expect, it } from "vitest";
import { ammessoDopoUscita, soloUscita } from "./uscite";

describe("which segments of a departed user count", () => {
  const suo = "~p.anna.AAAAAAAAAAAAAAAA";
  const altrui = "~p.bruno.AAAAAAAAAAAAAAAA";
  it.each([
    [
      "her exit: deletions of her own logins and the map",
      [
        { rec: suo, tipo: "elimina" },
        { rec: "~utenti", tipo: "scrivi" },
      ],
      true,
    ],
    ["the map alone", [{ rec: "~utenti", tipo: "scrivi" }], true],
    ["a new version of her own login", [{ rec: suo, tipo: "scrivi" }], false],
    ["someone else's login deleted", [{ rec: altrui, tipo: "elimina" }], false],
    ["a shared login deleted", [{ rec: "abc", tipo: "elimina" }], false],
    ["another map", [{ rec: "~depositi", tipo: "scrivi" }], false],
    ["nothing at all", [], false],
  ])("%s", (_n, ops, atteso) => {
    expect(soloUscita("anna", ops)).toBe(atteso);
  });

  it("a listed segment counts whatever it does; an author who has not left is not concerned", () => {
    const usciti = new Map([["anna", new Set(["s1"])]]);
    const scrive = [{ rec: "abc", tipo: "scrivi" }];
    expect(ammessoDopoUscita(usciti, "anna", "s1", scrive)).toBe(true);
    expect(ammessoDopoUscita(usciti, "anna", "s2", scrive)).toBe(false);
    expect(ammessoDopoUscita(usciti, "bruno", "s2", scrive)).toBe(true);
  });
});
