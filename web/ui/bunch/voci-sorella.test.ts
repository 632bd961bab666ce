import { describe, expect, it } from "vitest";
import {
  azioniProcedura,
  vociSorella,
  type AzioneProcedura,
  type CapacitaSorella,
  type StatoSorella,
} from "./voci-sorella";

const tutto: CapacitaSorella = { collega: true, nonQui: true, morta: true, decideMorte: true };

describe("the sister row's menu", () => {
  it.each<[string, boolean, Partial<CapacitaSorella>, string[]]>([
    ["a live sister", false, {}, ["collega", "non-qui", "morta"]],
    ["a dead sister: only linking and alive again", true, {}, ["collega", "viva"]],
    [
      "a shared Bunch, neither founder nor administrator",
      false,
      { decideMorte: false },
      ["collega", "non-qui"],
    ],
    ["a dead sister, the user's word not counting", true, { decideMorte: false }, ["collega"]],
    ["a manager without the dead marks", false, { morta: false }, ["collega", "non-qui"]],
    ["a registry without the unreachable marks", false, { nonQui: false }, ["collega", "morta"]],
    ["nothing this page can do", false, { collega: false, nonQui: false, morta: false }, []],
  ])("%s", (_, morta, cambi, atteso) => {
    expect(vociSorella(morta, { ...tutto, ...cambi })).toEqual(atteso);
  });
});

describe("a sister's buttons in the replica procedure", () => {
  // The procedure offers what the sister row offers: a plain user of a
  // shared Bunch, whose word on a dead replica does not count, gets no «È morta…».
  it.each<[StatoSorella, Partial<CapacitaSorella>, AzioneProcedura[]]>([
    ["collegata", {}, []],
    ["dissociata", {}, ["riassocia"]],
    ["non-collegata", {}, ["collega", "non-qui", "morta"]],
    ["non-qui", {}, ["collega", "non-qui", "morta"]],
    ["non-collegata", { decideMorte: false }, ["collega", "non-qui"]],
    ["non-qui", { decideMorte: false }, ["collega", "non-qui"]],
    ["non-collegata", { morta: false, nonQui: false }, ["collega"]],
    ["dissociata", { decideMorte: false }, ["riassocia"]],
  ])("%s with %j", (stato, cambi, attese) => {
    expect(azioniProcedura(stato, { ...tutto, ...cambi })).toEqual(attese);
  });
});
