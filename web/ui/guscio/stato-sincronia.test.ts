import { describe, expect, it } from "vitest";
import { statoSincronia, type DatiSincronia } from "./stato-sincronia";

const base: DatiSincronia = {
  inCorso: false,
  attesa: 0,
  programmata: false,
  aperta: true,
  replicheAttive: 2,
};

describe("statoSincronia", () => {
  it.each<[string, Partial<DatiSincronia>, string]>([
    ["nothing pending", {}, "allineata"],
    [
      "a spreading scheduled in the open Bunch with two replicas",
      { programmata: true },
      "programmata",
    ],
    [
      "a spreading scheduled with a single replica: nothing to spread",
      { programmata: true, replicheAttive: 1 },
      "allineata",
    ],
    [
      "a spreading scheduled for a Bunch now locked",
      { programmata: true, aperta: false },
      "allineata",
    ],
    ["replicas waiting win over the schedule", { programmata: true, attesa: 2 }, "attesa"],
    ["waiting replicas of a locked Bunch", { aperta: false, attesa: 1 }, "attesa"],
    ["a running synchronisation", { inCorso: true, attesa: 1 }, "in-corso"],
  ])("%s", (_, dati, atteso) => {
    expect(statoSincronia({ ...base, ...dati })).toBe(atteso);
  });
});
