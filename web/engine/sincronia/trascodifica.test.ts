import { describe, expect, it } from "vitest";
import { ErroreCifratura } from "../base";
import type { Cassaforte } from "../cassaforte";
import { fondatoreDaPortare, loginLeggibili } from "./trascodifica";

type Letta = Parameters<typeof loginLeggibili>[0];

// A Bunch as the test opening of a transcoding reads it: each record's
// current version, and what reading its header gives.
function aperta(
  record: Record<string, { tipo: "scrivi" | "elimina"; testata: "legge" | "nulla" | "guasta" }>,
): Letta & { lette: string[] } {
  const lette: string[] = [];
  return {
    lette,
    stato: ((rec: string) => {
      const r = record[rec];
      return r === undefined ? null : { corrente: { id: `op-${rec}`, tipo: r.tipo } };
    }) as unknown as Cassaforte["stato"],
    testataLogin: ((rec: string, opId?: string) => {
      lette.push(`${rec}@${opId}`);
      const r = record[rec]!;
      if (r.testata === "guasta") throw new ErroreCifratura();
      return r.testata === "nulla" ? null : ({ codice: rec } as never);
    }) as Cassaforte["testataLogin"],
  };
}

describe("the logins a transcoding's test opening finds", () => {
  it.each([
    ["every login written, readable", ["a", "b"], 2],
    ["one missing from the opened Bunch", ["a", "b", "assente"], 2],
    ["one deleted", ["a", "eliminato"], 1],
    ["one whose header does not decrypt", ["a", "guasto"], 1],
    ["one hidden (its header reads as nothing)", ["a", "nascosto"], 1],
    ["none", [], 0],
  ])("%s", (_, recs, attesi) => {
    const c = aperta({
      a: { tipo: "scrivi", testata: "legge" },
      b: { tipo: "scrivi", testata: "legge" },
      eliminato: { tipo: "elimina", testata: "legge" },
      guasto: { tipo: "scrivi", testata: "guasta" },
      nascosto: { tipo: "scrivi", testata: "nulla" },
    });
    expect(loginLeggibili(c, recs)).toBe(attesi);
  });

  it("reads each header at the record's current version", () => {
    const c = aperta({ a: { tipo: "scrivi", testata: "legge" } });
    loginLeggibili(c, ["a"]);
    expect(c.lette).toEqual(["a@op-a"]);
  });
});

describe("the founder a transcoding names in the new Bunch", () => {
  it.each([
    ["users off", false, "Marco", null],
    ["the founder named", true, "Marco", "Marco"],
    ["a founder's entry without a name", true, "", "Proprietario"],
    ["a name of blanks", true, "  ", "Proprietario"],
  ])("%s", (_, attivi, nome, atteso) => {
    const vecchia = {
      utentiAttivi: () => attivi,
      statoUtenti: () => ({ utenti: [{ fondatore: true, nome }] }),
    } as unknown as Parameters<typeof fondatoreDaPortare>[0];
    expect(fondatoreDaPortare(vecchia)).toBe(atteso);
  });
});
