// Union synchronisation between replicas, over in-memory places: two
// single-file replicas that differ by 10,000 segments, then a synchronisation
// with nothing to do over 10,000 blocks (file and folder replicas). The
// blocks are random bytes with valid segment names: copying never decrypts,
// so their content does not matter. Nothing here asserts a time.

import { it } from "vitest";
import { byteCasuali, improntaHex, jsonBlocco, sodioPronto } from "../web/engine/cripto";
import { FileMemoria, FileReplica, LuogoMemoria } from "../web/engine/luoghi";
import type { Blocco, TestataBunch } from "../web/engine/formato";
import { allineaRepliche } from "../web/engine/sincronia";

const NUMERO = 10_000;
const DIMENSIONE = 600;

const testata: TestataBunch = {
  formato: "morvel/1",
  id: "QmVuY2hCZW5jaEJlbmNoQQ",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZXNhbGVzYWxlc2FsZQ" },
  chiave: "chiave",
};

function segmenti(n: number): Blocco[] {
  return Array.from({ length: n }, (_, i) => {
    const dati = byteCasuali(DIMENSIONE);
    const hlc = i.toString(36).padStart(9, "0") + ".0000.benchaaa";
    return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
  });
}

async function fileCon(blocchi: Blocco[]): Promise<FileReplica> {
  const f = new FileReplica(new FileMemoria());
  await f.scriviMolti([{ nome: "morvel.json", dati: jsonBlocco(testata) }, ...blocchi]);
  return f;
}

function cartellaCon(blocchi: Blocco[]): LuogoMemoria {
  const l = new LuogoMemoria();
  l.file.set("morvel.json", jsonBlocco(testata));
  for (const b of blocchi) l.file.set(b.nome, b.dati);
  return l;
}

const ms = (t0: number) => (performance.now() - t0).toFixed(0) + " ms";

it("synchronises 10,000 segments and then nothing", async () => {
  await sodioPronto();
  const blocchi = segmenti(NUMERO);

  const piena = await fileCon(blocchi);
  const vuota = await fileCon([]);
  let t0 = performance.now();
  const r = await allineaRepliche(testata, [
    { id: "a", luogo: piena, nuova: false },
    { id: "b", luogo: vuota, nuova: false },
  ]);
  console.log(`two files differing by ${NUMERO} segments: ${ms(t0)}`, r.copie[1]?.ricevuti);

  t0 = performance.now();
  await allineaRepliche(testata, [
    { id: "a", luogo: piena, nuova: false },
    { id: "b", luogo: vuota, nuova: false },
  ]);
  console.log(`two files, ${NUMERO} blocks each, nothing to do: ${ms(t0)}`);

  const a = cartellaCon(blocchi);
  const b = cartellaCon(blocchi);
  t0 = performance.now();
  await allineaRepliche(testata, [
    { id: "a", luogo: a, nuova: false },
    { id: "b", luogo: b, nuova: false },
  ]);
  console.log(`two folders, ${NUMERO} blocks each, nothing to do: ${ms(t0)}`);

  const cartellaVuota = cartellaCon([]);
  t0 = performance.now();
  await allineaRepliche(testata, [
    { id: "a", luogo: a, nuova: false },
    { id: "b", luogo: cartellaVuota, nuova: false },
  ]);
  console.log(`folder to empty folder, ${NUMERO} segments one by one: ${ms(t0)}`);
});
