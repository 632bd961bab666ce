import { describe, expect, it } from "vitest";
import type { CassaforteVista, VoceLogin } from "../guscio";
import { testataVuota } from "../../engine/formato";
import { fotoElenco, ridisegnoNecessario } from "./ridisegno-apertura";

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

  it.each<[string, string | null, CassaforteVista | null, boolean, boolean]>([
    ["nothing changed", prima, bunch([a, b]), false, false],
    [
      "the same logins read again as new entries",
      prima,
      bunch([voce("a", "v1"), voce("b", "v1")]),
      false,
      false,
    ],
    ["a login has a new version", prima, bunch([a, voce("b", "v2")]), false, true],
    ["a login came in", prima, bunch([a, b, voce("c", "v1")]), false, true],
    ["a login went", prima, bunch([a]), false, true],
    ["the order changed", prima, bunch([b, a]), false, true],
    ["deposits were announced", prima, bunch([a, b]), true, true],
    ["the Bunch has users", prima, bunch([a, b], true), false, true],
    ["the list before is not known", null, bunch([a, b]), false, true],
    ["no Bunch is open", prima, null, false, true],
  ])("%s", (_caso, foto, c, annunciato, atteso) => {
    expect(ridisegnoNecessario(foto, c, annunciato)).toBe(atteso);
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
