import { beforeAll, describe, expect, it } from "vitest";
import { firmaContenitore } from "../base";
import { codificaUtf8, sodioPronto } from "../cripto";
import {
  bloccoConIntestazione,
  concatena,
  leggiContenitore,
  numeroBlocchiLetti,
  primiBlocchiLetti,
} from "./contenitore";

beforeAll(async () => {
  await sodioPronto();
});

const blocco = (nome: string, testo: string) => ({ nome, dati: codificaUtf8(testo) });
const a = blocco("morvel.json", "{}\n");
const b = blocco("seg/b.kz", "bbbb");
const bAltro = blocco("seg/b.kz", "altro");
const c = blocco("seg/c.kz", "cc");

// A repeated name, a frame whose data fail their hash, and a torn tail.
const guasta = bloccoConIntestazione(blocco("seg/g.kz", "gggg"));
guasta.set([guasta.at(-1)! ^ 1], guasta.length - 1);
const dati = concatena([
  firmaContenitore,
  ...[a, b, bAltro].map(bloccoConIntestazione),
  guasta,
  bloccoConIntestazione(c),
  bloccoConIntestazione(blocco("seg/d.kz", "dddd")).subarray(0, 9),
]);

const testi = (m: Map<string, Uint8Array>) =>
  [...m].map(([nome, d]) => [nome, new TextDecoder().decode(d)]);

describe("the read's frame tables", () => {
  it("give the first block of each name and the count of accepted blocks, as the records do", () => {
    const lettura = leggiContenitore(dati);
    const primi = testi(primiBlocchiLetti(lettura));
    expect(numeroBlocchiLetti(lettura)).toBe(4);
    expect(primi).toEqual([
      ["morvel.json", "{}\n"],
      ["seg/b.kz", "bbbb"],
      ["seg/c.kz", "cc"],
    ]);
    expect(lettura.blocchi.map((x) => x.nome)).toEqual([
      "morvel.json",
      "seg/b.kz",
      "seg/b.kz",
      "seg/c.kz",
    ]);
    expect(lettura.cornici.map((x) => [x.nome, x.accettata])).toEqual([
      ["morvel.json", true],
      ["seg/b.kz", true],
      ["seg/b.kz", true],
      ["seg/g.kz", false],
      ["seg/c.kz", true],
    ]);
    expect(lettura.cornici.reduce((n, x) => n + x.byte.length, firmaContenitore.length)).toBe(
      lettura.fine,
    );
    expect(lettura).toMatchObject({ scartati: 1, troncato: true, danneggiato: false });
    // Once made, the records are the truth: the same after asking for them.
    expect(testi(primiBlocchiLetti(lettura))).toEqual(primi);
  });

  it("follow records grown in place", () => {
    const lettura = leggiContenitore(dati);
    const blocchi = lettura.blocchi;
    blocchi.push(blocco("seg/e.kz", "e"));
    expect(lettura.blocchi).toBe(blocchi);
    expect(numeroBlocchiLetti(lettura)).toBe(5);
    expect([...primiBlocchiLetti(lettura).keys()]).toContain("seg/e.kz");
    lettura.cornici.push({ nome: "seg/e.kz", accettata: true, byte: new Uint8Array(1) });
    expect(lettura.cornici).toHaveLength(6);
  });
});
