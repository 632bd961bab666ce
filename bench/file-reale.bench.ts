// Single-file replicas on the disk (Node's own file calls, no desktop host):
// a synchronisation that copies every segment, one with nothing to do, and
// one appended segment, at 1,000, 10,000 and 50,000 segments. Each row sits
// beside a reference measured in the same run: `cp` of the file with a flush,
// `cat` of both files, and the same append into a file of one segment.
// The replicas stay open between the steps, as in the app, so a read after
// the first reads only what was appended since.

import {
  copyFileSync,
  mkdtempSync,
  openSync,
  fsyncSync,
  closeSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, it } from "vitest";
import { byteCasuali, improntaHex, jsonBlocco, sodioPronto } from "../web/engine/cripto";
import type { Blocco, TestataBunch } from "../web/engine/formato";
import { FileReplica } from "../web/engine/luoghi";
import { allineaRepliche } from "../web/engine/sincronia";
import { FileNodo } from "./file-nodo";
import { mediana, registra } from "./tabella";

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

let progressivo = 0;
function segmenti(n: number): Blocco[] {
  return Array.from({ length: n }, () => {
    const dati = byteCasuali(DIMENSIONE);
    const hlc = (progressivo++).toString(36).padStart(9, "0") + ".0000.benchaaa";
    return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
  });
}

async function replica(nome: string, blocchi: Blocco[]): Promise<FileReplica> {
  const r = new FileReplica(new FileNodo(join(cartella, nome)));
  await r.scriviMolti([{ nome: "morvel.json", dati: jsonBlocco(testata) }, ...blocchi]);
  return r;
}

function cpConFlush(da: string, a: string): void {
  copyFileSync(da, a);
  const fd = openSync(a, "r");
  fsyncSync(fd);
  closeSync(fd);
}

for (const numero of process.env.MORVEL_BENCH_SOLO
  ? [Number(process.env.MORVEL_BENCH_SOLO)]
  : [1_000, 10_000, 50_000]) {
  it(`synchronises and appends at ${numero} segments`, async () => {
    await sodioPronto();
    const piena = await replica(`piena-${numero}.morvel`, segmenti(numero));
    const vuota = await replica(`vuota-${numero}.morvel`, []);
    const coppia = [
      { id: "a", luogo: piena, nuova: false },
      { id: "b", luogo: vuota, nuova: false },
    ];

    // The first sync and the first `cp` of the process, as a user meets
    // them: our side pays the compilation of the copy path here.
    let t0 = performance.now();
    await allineaRepliche(testata, coppia);
    const copia = performance.now() - t0;
    t0 = performance.now();
    cpConFlush(piena.file.descrizione(), join(cartella, `cp-${numero}.morvel`));
    const cp = performance.now() - t0;
    registra({
      cosa: `sync, two files differing by ${numero} segments, first run`,
      nostro: copia,
      riferimento: "cp + fsync, first run",
      riferimentoMs: cp,
      obiettivo: 5,
    });

    // Then both sides alike: the median of five, each into a new empty
    // file, after the warm-up above, so that neither side's figure holds a
    // cost the other's does not.
    const vuote: FileReplica[] = [];
    for (let i = 0; i < 5; i++) vuote.push(await replica(`vuota-${numero}-${i}.morvel`, []));
    let giro = 0;
    const copiaCalda = await mediana(5, () =>
      allineaRepliche(testata, [coppia[0]!, { id: "c", luogo: vuote[giro++]!, nuova: false }]),
    );
    const cpCaldo = await mediana(5, () =>
      cpConFlush(piena.file.descrizione(), join(cartella, `cp-${numero}-${giro++}.morvel`)),
    );
    registra({
      cosa: `sync, two files differing by ${numero} segments, median of 5 warm`,
      nostro: copiaCalda,
      riferimento: "cp + fsync, median of 5 warm",
      riferimentoMs: cpCaldo,
      obiettivo: 5,
    });

    const nulla = await mediana(5, () => allineaRepliche(testata, coppia));
    const cat = await mediana(5, () => {
      readFileSync(piena.file.descrizione());
      readFileSync(vuota.file.descrizione());
    });
    registra({
      cosa: `sync with nothing to do, ${numero} segments each`,
      nostro: nulla,
      riferimento: "cat of both",
      riferimentoMs: cat,
      obiettivo: 3,
    });

    const piccola = await replica(`piccola-${numero}.morvel`, segmenti(1));
    const inPiccola = await mediana(9, () => piccola.scriviMolti(segmenti(1)));
    const inPiena = await mediana(9, () => piena.scriviMolti(segmenti(1)));
    registra({
      cosa: `one segment appended to a file of ${numero}`,
      nostro: inPiena,
      riferimento: "into a file of 1",
      riferimentoMs: inPiccola,
      obiettivo: 3,
    });
  });
}
