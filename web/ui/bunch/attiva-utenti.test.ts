import { describe, expect, it } from "vitest";
import { nomeFondatore } from "./attiva-utenti";

describe("nomeFondatore", () => {
  it.each([
    ["  Anna  ", "Anna"],
    ["", "Proprietario"],
    ["   \t ", "Proprietario"],
    ["Proprietario", "Proprietario"],
  ])("%j → %j", (scritto, atteso) => {
    expect(nomeFondatore(scritto)).toBe(atteso);
  });
});
