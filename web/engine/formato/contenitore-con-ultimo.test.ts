import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, improntaHex, sodioPronto } from "../cripto";
import { contenitoreConUltimo } from "./contenitore-con-ultimo";
import { leggiContenitore, scriviContenitore } from "./contenitore";
import type { Blocco } from "./percorsi";

beforeAll(() => sodioPronto());

const blocco = (nome: string, n: number): Blocco => ({ nome, dati: byteCasuali(n) });

describe("a container whose last block is filled in its place", () => {
  it.each<[string, Blocco[], string, number]>([
    ["nothing before it", [], "seg/a.kz", 100],
    [
      "a header and a key before it",
      [blocco("morvel.json", 300), blocco("acc/k", 80)],
      "seg/b.kz",
      5000,
    ],
    ["an empty last block", [blocco("morvel.json", 10)], "seg/c.kz", 0],
  ])("gives the bytes of the whole container: %s", (_, prima, nome, n) => {
    const dati = byteCasuali(n);
    const impronta = improntaHex(dati);
    const { file, posto } = contenitoreConUltimo(prima, { nome, impronta, lunghezza: n });
    expect(posto.length).toBe(n);
    posto.set(dati);
    const atteso = scriviContenitore([...prima, { nome, dati }]);
    expect(Buffer.from(file).equals(Buffer.from(atteso))).toBe(true);
    const letti = leggiContenitore(file).blocchi;
    expect(letti.at(-1)?.nome).toBe(nome);
    expect(letti).toHaveLength(prima.length + 1);
  });
});
