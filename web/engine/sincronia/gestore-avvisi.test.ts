import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import { FileMemoria } from "../luoghi";
import {
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

async function apertoSu(repliche: string[]) {
  const mondo = new Mondo();
  for (const r of repliche) mondo.file.set(r, new FileMemoria({ nome: r }));
  const d = await nuovoDispositivo(mondo, "pc");
  const id = await bunchCondiviso(mondo, [d], repliche);
  await d.gestore.apri(id, PASSWORD_PROVA);
  return { mondo, d };
}

describe("one save, one announcement", () => {
  it.each([
    ["one replica", ["r0"], false],
    ["two replicas, spread before the answer", ["r0", "r1"], false],
    ["two replicas, spread in the background", ["r0", "r1"], true],
  ])(
    "%s: the listeners hear one change, with the save already in the list",
    async (_c, repliche, sottofondo) => {
      const { d } = await apertoSu(repliche);
      const visti: { lavori: number; codici: string[] }[] = [];
      d.gestore.addEventListener("cambio", () =>
        visti.push({
          lavori: d.gestore.lavoriInCorso,
          codici: d.gestore.aperta!.elenco().map((v) => v.testata.codice),
        }),
      );
      const [t, c] = loginDiProva("sito");
      await d.gestore.salva(null, t, c, undefined, { sottofondo });
      expect(visti).toHaveLength(1);
      expect(visti[0]!.codici).toContain("sito");
      // Only a spread still running in the background keeps jobs open.
      expect(visti[0]!.lavori > 0).toBe(sottofondo);
    },
  );

  it("a refused save still announces the state it leaves", async () => {
    const { d } = await apertoSu(["r0"]);
    await d.gestore.chiudi();
    let visti = 0;
    d.gestore.addEventListener("cambio", () => visti++);
    const [t, c] = loginDiProva("sito");
    await expect(d.gestore.salva(null, t, c)).rejects.toThrow();
    expect(visti).toBe(1);
    expect(d.gestore.lavoriInCorso).toBe(0);
  });

  it("changes outside a save are still announced one by one", async () => {
    const { d } = await apertoSu(["r0"]);
    const [t, c] = loginDiProva("sito");
    const rec = await d.gestore.salva(null, t, c);
    let visti = 0;
    d.gestore.addEventListener("cambio", () => visti++);
    await d.gestore.elimina(rec);
    expect(visti).toBeGreaterThan(1);
  });
});
