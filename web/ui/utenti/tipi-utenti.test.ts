// The users screens read the engine through narrow shapes: the real open
// Bunch and manager must keep fitting them, or the screens silently vanish.

import { describe, expect, it } from "vitest";
import type { Cassaforte } from "../../engine/cassaforte";
import type { Gestore } from "../../engine/sincronia";
import { apertaConUtenti } from "./tipi-utenti";
import type { CassaforteUtentiVista, GestoreUtenti } from "./tipi-utenti";

// Compile-time: a change of the engine's members breaks the type check here.
export const cassaforteVista: (c: Cassaforte) => CassaforteUtentiVista = (c) => c;
export const gestoreVista: (
  g: Gestore,
) => Omit<GestoreUtenti, "rendiPrivati" | "esciDalBunch" | "condividi"> = (g) => g;

describe("apertaConUtenti", () => {
  const si = () => true;
  const nessuno = () => [];
  it.each<[unknown, boolean]>([
    [null, false],
    [{ id: "b1" }, false],
    [{ id: "b1", utentiAttivi: si, utenti: nessuno }, false],
    [{ id: "b1", utentiAttivi: si, utenti: nessuno, mieiPermessi: si }, true],
  ])("%j", (a, atteso) => {
    expect(apertaConUtenti(a as never)).toBe(atteso);
  });
});
