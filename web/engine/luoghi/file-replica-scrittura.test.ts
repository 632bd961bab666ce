// A write through a file replica appends on its last sound read without
// reading the file again, over a file that refuses an append unless it is
// still the very file that read saw (identity, length, last bytes); the
// refusal sends it to a fresh read. Whatever moved the file meanwhile, the
// append never lands on a base it did not read.

import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { bloccoConIntestazione, concatena, leggiContenitore, scriviContenitore } from "../formato";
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
  file.accoda = async (posizione, dati, lunghezzaVista, visto) => {
    const prima = primaDi;
    primaDi = null;
    await prima?.();
    conta.accodamenti++;
    const ok = await accoda(posizione, dati, lunghezzaVista, visto);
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
  it("appends on its last read, reading nothing, when nothing moved", async () => {
    const { file, replica, conta } = await contata();
    expect(await replica.scriviMolti([seg("c")])).toBe(1);
    expect(conta).toEqual({ letture: 0, accodamenti: 1, rifiutati: 0 });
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
    expect(conta.letture).toBe(1);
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

  /** What a replica that never read the file sees. */
  const daCapo = async (f: FileMemoria) => {
    const s = await new FileReplica(f.vistaSenzaBlocco(), senzaAttesa).stato(true);
    return { blocchi: [...s.blocchi.keys()].sort(), fine: s.fine, lunghezza: s.lunghezza };
  };
  const prima = [testata, seg("a"), seg("b")];
  // Other bytes of the very same length as the file the replica read: an
  // older copy, or one rewritten in place, differ only in what they hold.
  const stessaLunghezza = scriviContenitore([testata, seg("x"), seg("y")]);
  type Caso = { caso: string; cambia: (f: FileMemoria, altro: FileReplica) => Promise<unknown> };
  const casi: Caso[] = [
    { caso: "another writer appended", cambia: (_f, altro) => altro.scriviMolti([seg("altrui")]) },
    {
      caso: "the same bytes were renamed over it",
      cambia: async (f) => (f.dati = scriviContenitore(prima)),
    },
    {
      caso: "it was truncated to its first blocks",
      cambia: async (f) => f.cambiaSulPosto(scriviContenitore([testata, seg("a")])),
    },
    {
      caso: "an older copy of the same length was renamed over it",
      cambia: async (f) => (f.dati = stessaLunghezza),
    },
    {
      caso: "it was rolled back in place to an older copy of the same length",
      cambia: async (f) => f.cambiaSulPosto(stessaLunghezza),
    },
    {
      caso: "it was rewritten in place, the length kept but not the last bytes",
      cambia: async (f) => {
        const dati = scriviContenitore(prima);
        const ultimo = bloccoConIntestazione(seg("b"));
        const altroUltimo = bloccoConIntestazione(seg("z"));
        expect(altroUltimo.length).toBe(ultimo.length);
        f.cambiaSulPosto(concatena([dati.subarray(0, dati.length - ultimo.length), altroUltimo]));
      },
    },
  ];

  it.each(casi)("is refused and reads again when $caso", async ({ cambia }) => {
    const { file, replica, conta, altro } = await contata();
    await cambia(file, altro);
    const atteso = await daCapo(file);
    expect(await replica.scriviMolti([seg("c")])).toBe(1);
    expect(conta.rifiutati).toBe(1);
    expect(conta.letture).toBeGreaterThanOrEqual(1);
    // Exactly what was there, and the new block after it.
    const dopo = await daCapo(file);
    expect(dopo.blocchi).toEqual([...atteso.blocchi, "seg/c.kz"].sort());
    expect(dopo.fine).toBe(dopo.lunghezza);
    const s = await replica.stato(true);
    expect({ blocchi: [...s.blocchi.keys()].sort(), fine: s.fine, lunghezza: s.lunghezza }).toEqual(
      dopo,
    );
  });

  it("reads before answering that a block its last read listed is already there", async () => {
    const { file, replica, conta } = await contata();
    file.cambiaSulPosto(scriviContenitore([testata, seg("a")]));
    expect(await replica.scriviMolti([seg("b")])).toBe(1);
    expect(conta.letture).toBeGreaterThanOrEqual(1);
    expect(segmenti(file)).toEqual(["seg/a.kz", "seg/b.kz"]);
  });
});
