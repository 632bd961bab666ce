// The check of a Bunch's replicas ("Verifica e ripara…") over three sound
// single-file replicas of 10,000 segments each on the disk (Node's own file
// calls, no desktop host), against the least any check must do: read the
// three files and hash every block once.

import { copyFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, it } from "vitest";
import { byteCasuali, improntaHex, jsonBlocco, sodioPronto } from "../web/engine/cripto";
import { leggiContenitore, type Blocco, type TestataBunch } from "../web/engine/formato";
import { FileReplica } from "../web/engine/luoghi";
import { esameVerifica, type BersaglioVerifica } from "../web/ui/verifica";
import { FileNodo } from "./file-nodo";
import { medianeAlternate } from "./mediane-alternate";
import { registra } from "./tabella";

const SEGMENTI = 10_000;
const DIMENSIONE = 600;
const cartella = mkdtempSync(join(process.env.MORVEL_BENCH_CARTELLA ?? tmpdir(), "morvel-bench-"));
afterAll(() => rmSync(cartella, { recursive: true, force: true }));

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

it(`checks three file replicas of ${SEGMENTI} segments`, async () => {
  await sodioPronto();
  const percorsi = ["a", "b", "c"].map((n) => join(cartella, `${n}.morvel`));
  await new FileReplica(new FileNodo(percorsi[0]!)).scriviMolti([
    { nome: "morvel.json", dati: jsonBlocco(testata) },
    ...segmenti(SEGMENTI),
  ]);
  for (const p of percorsi.slice(1)) copyFileSync(percorsi[0]!, p);
  // Where each block lies in the file, found once outside the timing.
  const pezzi = leggiContenitore(new Uint8Array(readFileSync(percorsi[0]!))).blocchi.map((b) => [
    b.dati.byteOffset,
    b.dati.length,
  ]);

  const bersagli = (): BersaglioVerifica[] =>
    percorsi.map((p, i) => ({ id: "r" + i, descrizione: p, file: new FileNodo(p) }));
  const primo = await esameVerifica(bersagli());
  expect(primo.sana).toBe(true);
  expect(primo.unione.size).toBe(SEGMENTI + 1);

  // Both sides read the files the same way (Node's asynchronous read the
  // check's file calls make), get the same warm-up rounds and the same
  // number of runs, taken turn by turn: the check's code otherwise carried
  // its JIT warm-up into the median while the reference's one loop had none
  // to carry, and a swing of the load fell on one side only.
  const { a: nostro, b: riferimento } = await medianeAlternate(
    3,
    7,
    () => esameVerifica(bersagli()),
    async () => {
      for (const p of percorsi) {
        const dati = (await new FileNodo(p).leggi())!;
        for (const [inizio, n] of pezzi) improntaHex(dati.subarray(inizio, inizio! + n!));
      }
    },
  );
  registra({
    cosa: `check of three file replicas of ${SEGMENTI} segments`,
    nostro,
    riferimento: "read the files, hash each block once",
    riferimentoMs: riferimento,
    obiettivo: 1.5,
  });
  console.log(
    `check of 3 × ${SEGMENTI} segments: ${nostro.toFixed(0)} ms; read + one hash per block: ${riferimento.toFixed(0)} ms (${(nostro / riferimento).toFixed(2)}×)`,
  );
});
