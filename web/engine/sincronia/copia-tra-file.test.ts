import { beforeAll, expect, it } from "vitest";
import { firmaContenitore } from "../base";
import { codificaUtf8, improntaHex, jsonBlocco, sodioPronto } from "../cripto";
import { concatena, corniciUnite, type Blocco, type TestataBunch } from "../formato";
import { FileMemoria, FileReplica } from "../luoghi";
import { allineaRepliche } from "./sincronia";

beforeAll(async () => {
  await sodioPronto();
});

const testataBunch: TestataBunch = {
  formato: "morvel/1",
  id: "AAAAAAAAAAAAAAAAAAAAAA",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZXNhbGVzYWxlc2FsZQ" },
  chiave: "chiave",
};
const testata: Blocco = { nome: "morvel.json", dati: jsonBlocco(testataBunch) };

function seg(i: number): Blocco {
  const dati = codificaUtf8(`segmento ${i}`);
  const hlc = i.toString(36).padStart(9, "0") + ".0000.provaaaa";
  return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
}

/** A replica file whose writes frame every block anew, as before frames were copied. */
class SenzaViste extends FileReplica {
  override readonly prendeViste = false;
}

it("synchronises two replica files into the same bytes whether frames are copied or made anew", async () => {
  const [a, b, c, d] = [1, 2, 3, 4].map(seg) as [Blocco, Blocco, Blocco, Blocco];
  // One header in another member order among compact ones.
  const intestazione = codificaUtf8(
    `{"l":${c.dati.length},"h":"${improntaHex(c.dati)}","n":"${c.nome}"}`,
  );
  const lunghezza = new Uint8Array(4);
  new DataView(lunghezza.buffer).setUint32(0, intestazione.length, false);
  const sorgente = concatena([
    corniciUnite([testata, d, b], firmaContenitore),
    lunghezza,
    intestazione,
    c.dati,
    corniciUnite([a]),
  ]);
  const risultati: (Uint8Array | null)[] = [];
  for (const Tipo of [FileReplica, SenzaViste]) {
    const file = new FileMemoria({ dati: corniciUnite([testata], firmaContenitore) });
    const r = await allineaRepliche(testataBunch, [
      { id: "a", luogo: new FileReplica(new FileMemoria({ dati: sorgente })), nuova: false },
      { id: "b", luogo: new Tipo(file), nuova: false },
    ]);
    expect(r.copie.map((e) => e.stato)).toEqual(["allineata", "allineata"]);
    risultati.push(file.dati);
  }
  expect(risultati[0]).toEqual(risultati[1]);
  expect(risultati[0]!.length).toBe(sorgente.length);
});
