// A damaged block in a folder replica on the disk, repaired by the full
// synchronisation through the host's replace command. The host is a map of
// paths to bytes that answers the place commands as the native service does.

import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { codificaUtf8, improntaHex, jsonBlocco, sodioPronto } from "../cripto";
import type { TestataBunch } from "../formato";
import { LuogoDisco, LuogoMemoria, type Luogo } from "../luoghi";
import { allineaRepliche } from "./sincronia";

const disco = vi.hoisted(() => new Map<string, Uint8Array>());
const chiamate = vi.hoisted(() => [] as [string, Record<string, unknown>][]);
/** Paths the fake host finds to be links: it refuses to replace them, as the real one does. */
const collegamenti = vi.hoisted(() => new Set<string>());

vi.mock("../luoghi/canale-ospite", async (originale) => {
  const vero = await originale<Record<string, unknown>>();
  const parti = (byte: Uint8Array | readonly Uint8Array[] | undefined): Uint8Array[] =>
    byte === undefined ? [] : byte instanceof Uint8Array ? [byte] : [...byte];
  const invoca = async (
    nome: string,
    a: Record<string, unknown> = {},
    byte?: Uint8Array | readonly Uint8Array[],
  ): Promise<unknown> => {
    chiamate.push([nome, a]);
    const dove = (p: unknown) => `${a.cartella as string}/${p as string}`;
    switch (nome) {
      case "in_cartella_google_drive":
        return false;
      case "luogo_elenca": {
        const prefisso = dove(a.sotto);
        return [...disco.keys()]
          .filter((k) => k.startsWith(prefisso + "/"))
          .map((k) => k.slice(prefisso.length + 1));
      }
      case "luogo_leggi": {
        const dati = disco.get(dove(a.percorso));
        if (dati === undefined) throw "__non_trovato__";
        return dati.slice().buffer;
      }
      case "luogo_scrivi_molti": {
        const dati = parti(byte);
        let scritti = 0;
        (a.percorsi as string[]).forEach((p, i) => {
          if (disco.has(dove(p))) return;
          disco.set(dove(p), dati[i]!.slice());
          scritti++;
        });
        return scritti;
      }
      case "luogo_sostituisci":
        if (collegamenti.has(dove(a.percorso)))
          throw `Scrittura non riuscita (${dove(a.percorso)}): è un collegamento simbolico, e dentro una replica morvel non segue i collegamenti`;
        disco.set(dove(a.percorso), parti(byte)[0]!.slice());
        return null;
      default:
        throw `Command ${nome} not found`;
    }
  };
  return { ...vero, invoca, inApp: () => true };
});

beforeAll(() => sodioPronto());
beforeEach(() => {
  disco.clear();
  chiamate.length = 0;
  collegamenti.clear();
});

const testata: TestataBunch = {
  formato: "morvel/1",
  id: "AAAAAAAAAAAAAAAAAAAAAA",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZQ" },
  chiave: "chiave",
};

function blocco(n: number): { nome: string; dati: Uint8Array } {
  const dati = codificaUtf8("segmento " + n);
  const hlc = "0000000" + String(n).padStart(2, "0") + ".0000.abcdefgh";
  return { nome: "seg/" + hlc + "_" + improntaHex(dati) + ".kz", dati };
}

/** A folder replica on the fake disk, holding the header and the given blocks. */
function cartella(radice: string, blocchi: { nome: string; dati: Uint8Array }[]): LuogoDisco {
  disco.set(radice + "/morvel.json", jsonBlocco(testata));
  for (const b of blocchi) disco.set(radice + "/" + b.nome, b.dati);
  return new LuogoDisco(radice);
}

/** A sound memory replica whose listing comes last, so that the damaged holder is read first. */
function sanaLenta(blocchi: { nome: string; dati: Uint8Array }[]): Luogo {
  const l = new LuogoMemoria("sana");
  l.file.set("morvel.json", jsonBlocco(testata));
  for (const b of blocchi) l.file.set(b.nome, b.dati);
  const elenca = l.elenca.bind(l);
  return Object.assign(l, {
    elenca: async (sotto: string) => {
      await new Promise((r) => setTimeout(r, 20));
      return elenca(sotto);
    },
  });
}

describe("a damaged block in a disk folder replica", () => {
  it("is replaced in place from a sound holder, and the replica is in sync", async () => {
    const b = blocco(1);
    const guasta = cartella("/casa/Bunch", [{ nome: b.nome, dati: codificaUtf8("bit cambiato") }]);
    const vuota = cartella("/chiavetta/Bunch", []);
    const r = await allineaRepliche(testata, [
      { id: "guasta", luogo: guasta, nuova: false },
      { id: "vuota", luogo: vuota, nuova: false },
      { id: "sana", luogo: sanaLenta([b]), nuova: false },
    ]);
    expect(r.copie.map((e) => [e.id, e.stato, e.ricevuti])).toEqual([
      ["guasta", "allineata", 1],
      ["vuota", "allineata", 1],
      ["sana", "allineata", 0],
    ]);
    expect(r.completo).toBe(true);
    expect(disco.get("/casa/Bunch/" + b.nome)).toEqual(b.dati);
    expect(disco.get("/chiavetta/Bunch/" + b.nome)).toEqual(b.dati);
    expect(chiamate.filter(([n]) => n === "luogo_sostituisci")).toEqual([
      ["luogo_sostituisci", { cartella: "/casa/Bunch", percorso: b.nome }],
    ]);
  });

  it("stays out of sync, with the host's text, when the host refuses the replacement", async () => {
    const b = blocco(2);
    const guasta = cartella("/casa/Bunch", [{ nome: b.nome, dati: codificaUtf8("bit cambiato") }]);
    collegamenti.add("/casa/Bunch/" + b.nome);
    const r = await allineaRepliche(testata, [
      { id: "guasta", luogo: guasta, nuova: false },
      { id: "vuota", luogo: cartella("/chiavetta/Bunch", []), nuova: false },
      { id: "sana", luogo: sanaLenta([b]), nuova: false },
    ]);
    expect(r.copie[0]).toMatchObject({
      stato: "irraggiungibile",
      errore: expect.stringContaining("è un collegamento simbolico") as unknown,
    });
    expect(r.completo).toBe(false);
    expect(disco.get("/casa/Bunch/" + b.nome)).toEqual(codificaUtf8("bit cambiato"));
  });
});
