// A write through a file replica reads the file's tail once before taking
// the page's lock; under the lock it appends on that read while nothing in
// the page touched the file meanwhile, and the compare-and-append sends it
// to a fresh read when another writer moved the file.

import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { leggiContenitore, scriviContenitore } from "../formato";
import { FileReplica } from "./file-replica";
import { FileMemoria } from "./memoria";

beforeAll(async () => {
  await sodioPronto();
});

const testata = { nome: "morvel.json", dati: codificaUtf8('{"formato":"morvel/1"}\n') };
const seg = (n: string) => ({ nome: `seg/${n}.kz`, dati: codificaUtf8(`${n}:`.padEnd(300, "x")) });
const senzaAttesa = { attendi: async () => {} };
const segmenti = (f: FileMemoria) =>
  leggiContenitore(f.dati!)
    .blocchi.map((b) => b.nome)
    .filter((n) => n.startsWith("seg/"))
    .sort();

/** A replica of a file of a few blocks, its reads and appends counted, already read once. */
async function contata() {
  const file = new FileMemoria({ dati: scriviContenitore([testata, seg("a"), seg("b")]) });
  const replica = new FileReplica(file, senzaAttesa);
  await replica.stato(true);
  const conta = { letture: 0, accodamenti: 0, rifiutati: 0 };
  const leggiDa = file.leggiDa.bind(file);
  file.leggiDa = (posizione) => {
    conta.letture++;
    return leggiDa(posizione);
  };
  const accoda = file.accoda!.bind(file);
  let primaDi: (() => Promise<void>) | null = null;
  file.accoda = async (posizione, dati, lunghezzaVista) => {
    const prima = primaDi;
    primaDi = null;
    await prima?.();
    conta.accodamenti++;
    const ok = await accoda(posizione, dati, lunghezzaVista);
    if (!ok) conta.rifiutati++;
    return ok;
  };
  const altro = new FileReplica(file.vistaSenzaBlocco(), senzaAttesa);
  return {
    file,
    replica,
    conta,
    altro,
    primaDelProssimoAccodamento: (fn: () => Promise<void>) => (primaDi = fn),
  };
}

describe("a write through a file replica", () => {
  it("reads the tail once and appends when nothing moved", async () => {
    const { file, replica, conta } = await contata();
    expect(await replica.scriviMolti([seg("c")])).toBe(1);
    expect(conta).toEqual({ letture: 1, accodamenti: 1, rifiutati: 0 });
    expect(segmenti(file)).toEqual(["seg/a.kz", "seg/b.kz", "seg/c.kz"]);
  });

  it("reads again and keeps the other writer's block when the file grew after its read", async () => {
    const { file, replica, conta, altro, primaDelProssimoAccodamento } = await contata();
    primaDelProssimoAccodamento(async () => {
      expect(await altro.scriviMolti([seg("altrui")])).toBe(1);
    });
    expect(await replica.scriviMolti([seg("c")])).toBe(1);
    // The other writer's own append went through the shared file too.
    expect(conta.rifiutati).toBe(1);
    expect(conta.letture).toBe(2);
    expect(segmenti(file)).toEqual(["seg/a.kz", "seg/altrui.kz", "seg/b.kz", "seg/c.kz"]);
    expect((await replica.stato(true)).blocchi.has("seg/altrui.kz")).toBe(true);
  });

  it("reads again under the lock when another write of the page went first", async () => {
    const { file, replica, conta } = await contata();
    const [x, y] = await Promise.all([
      replica.scriviMolti([seg("c")]),
      replica.scriviMolti([seg("d")]),
    ]);
    expect([x, y]).toEqual([1, 1]);
    expect(conta.rifiutati).toBe(0);
    expect(segmenti(file)).toEqual(["seg/a.kz", "seg/b.kz", "seg/c.kz", "seg/d.kz"]);
  });
});
