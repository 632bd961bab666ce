import { describe, expect, it } from "vitest";
import type { CassaforteVista, VoceLogin } from "../guscio";
import { testataVuota } from "../../engine/formato";
import { arrivatoDaFuori, fotoElenco, ridisegnoNecessario } from "./ridisegno-apertura";

function voce(rec: string, versione: string, descrizione = "Banca " + rec): VoceLogin {
  const testata = testataVuota();
  testata.attr.descrizione.v = descrizione;
  return { rec, testata, versione, hlc: "1", eliminato: false, conflitti: 0, codiceDoppio: false };
}

function bunch(voci: VoceLogin[], multiutente = false): CassaforteVista {
  return {
    id: "b1",
    testata: { etichetta: "Casa" },
    elenco: () => voci.slice(),
    corpo: () => null,
    multiutente: () => multiutente,
  };
}

describe("drawing again after the work that follows an opening", () => {
  const a = voce("a", "v1");
  const b = voce("b", "v1");
  const prima = fotoElenco(bunch([a, b]));

  // Columns: the list before, the Bunch now, deposits announced, whether
  // anything came from the replicas, and the answer.
  it.each<[string, string | null, CassaforteVista | null, boolean, boolean, boolean]>([
    ["nothing changed", prima, bunch([a, b]), false, true, false],
    [
      "the same logins read again as new entries",
      prima,
      bunch([voce("a", "v1"), voce("b", "v1")]),
      false,
      true,
      false,
    ],
    ["a login has a new version", prima, bunch([a, voce("b", "v2")]), false, true, true],
    ["a login came in", prima, bunch([a, b, voce("c", "v1")]), false, true, true],
    ["a login went", prima, bunch([a]), false, true, true],
    ["the order changed", prima, bunch([b, a]), false, true, true],
    [
      "the user saved a login, nothing came",
      prima,
      bunch([a, voce("b", "v2")]),
      false,
      false,
      false,
    ],
    [
      "the user added a login, nothing came",
      prima,
      bunch([a, b, voce("c", "v1")]),
      false,
      false,
      false,
    ],
    ["deposits were announced", prima, bunch([a, b]), true, true, true],
    ["deposits were announced, nothing else came", prima, bunch([a, b]), true, false, true],
    ["the Bunch has users", prima, bunch([a, b], true), false, true, true],
    ["the Bunch has users, nothing came", prima, bunch([a, b], true), false, false, true],
    ["the list before is not known", null, bunch([a, b]), false, false, true],
    ["no Bunch is open", prima, null, false, false, true],
  ])("%s", (_caso, foto, c, annunciato, arrivato, atteso) => {
    expect(ridisegnoNecessario(foto, c, annunciato, arrivato)).toBe(atteso);
  });

  it.each<[string, number | undefined, number | undefined, boolean]>([
    ["the count did not move", 4, 4, false],
    ["the count grew", 4, 5, true],
    ["the count before is not known", undefined, 4, true],
    ["the manager keeps no count", 4, undefined, true],
  ])("segments from the replicas: %s", (_caso, prima, ora, atteso) => {
    expect(arrivatoDaFuori(prima, ora)).toBe(atteso);
  });

  it("keeps nothing decrypted of the logins", () => {
    const foto = fotoElenco(bunch([voce("r1", "op1", "Segreta descrizione")]));
    expect(foto).toBe("r1 op1");
  });

  it("is not known when the list cannot be read", () => {
    const chiusa = {
      ...bunch([]),
      elenco: () => {
        throw new Error("chiusa");
      },
    };
    expect(fotoElenco(chiusa)).toBeNull();
    expect(ridisegnoNecessario("a v1", chiusa, false)).toBe(true);
  });
});
