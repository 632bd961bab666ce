import { describe, expect, it } from "vitest";
import { Serratura } from "./serratura";

describe("Serratura", () => {
  it("runs functions one at a time in call order, and a failure does not stop the queue", async () => {
    const s = new Serratura();
    const ordine: string[] = [];
    const lento = s.esegui(async () => {
      ordine.push("a:inizio");
      await new Promise((r) => setTimeout(r, 5));
      expect(s.occupata).toBe(true);
      ordine.push("a:fine");
      return 1;
    });
    const guasto = s.esegui(() => {
      ordine.push("b");
      throw new Error("rotto");
    });
    const ultimo = s.esegui(() => {
      ordine.push("c");
      return "c";
    });
    expect(await lento).toBe(1);
    await expect(guasto).rejects.toThrow("rotto");
    expect(await ultimo).toBe("c");
    expect(ordine).toEqual(["a:inizio", "a:fine", "b", "c"]);
    expect(s.occupata).toBe(false);
  });
});
