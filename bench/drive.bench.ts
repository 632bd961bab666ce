// The cost of a Drive replica on a save: one new segment spread to a Bunch
// with a single-file replica in memory (standing for the folder replica)
// alone, then with a Drive replica beside it on the fake Google (in this
// process, over the loopback). Drive has no append, so every save rewrites
// the whole file: the bytes uploaded per save are printed against the
// file's size, for Bunches of growing size. Nothing here asserts a time.

import { it } from "vitest";
import { byteCasuali, improntaHex, jsonBlocco, sodioPronto } from "../web/engine/cripto";
import type { Blocco, TestataBunch } from "../web/engine/formato";
import { FileMemoria, FileReplica } from "../web/engine/luoghi";
import { diffondiSuRepliche } from "../web/engine/sincronia";
import { creaFileDrive } from "../web/integrations/api-drive";
import { mondoDrive } from "../web/prove/drive-di-prova";
import { FileDrive } from "../web/integrations/file-drive";

const DIMENSIONE = 600;
const SALVATAGGI = 10;

const testata: TestataBunch = {
  formato: "morvel/1",
  id: "QmVuY2hCZW5jaEJlbmNoQQ",
  etichetta: "Prova",
  creata: "2025-01-01T00:00:00.000Z",
  kdf: { alg: "argon2id13", ops: 1, mem: 8192, sale: "c2FsZXNhbGVzYWxlc2FsZQ" },
  chiave: "chiave",
};

let contatore = 0;
function segmento(): Blocco {
  const dati = byteCasuali(DIMENSIONE);
  const hlc = (contatore++).toString(36).padStart(9, "0") + ".0000.benchaaa";
  return { nome: `seg/${hlc}_${improntaHex(dati)}.kz`, dati };
}

it("saves into a Bunch with and without a Drive replica", async () => {
  await sodioPronto();
  const mondo = await mondoDrive();
  try {
    const righe: string[] = [];
    for (const segmenti of [100, 1000, 5000]) {
      const iniziali = [
        { nome: "morvel.json", dati: jsonBlocco(testata) },
        ...Array.from({ length: segmenti }, segmento),
      ];
      const cartella = new FileReplica(new FileMemoria());
      await cartella.scriviMolti(iniziali);
      const cliente = mondo.cliente();
      const id = await creaFileDrive(cliente, "bench.morvel", undefined, false);
      const drive = new FileReplica(new FileDrive(cliente, id, "bench", () => false, null));
      await drive.scriviMolti(iniziali);

      const tempi = { sola: 0, conDrive: 0 };
      let caricati = 0;
      for (let i = 0; i < SALVATAGGI; i++) {
        let t0 = performance.now();
        await diffondiSuRepliche(testata, segmento(), [{ id: "c", luogo: cartella, nuova: false }]);
        tempi.sola += performance.now() - t0;

        const prima = mondo.google.stato().richieste.length;
        t0 = performance.now();
        const esiti = await diffondiSuRepliche(testata, segmento(), [
          { id: "c", luogo: cartella, nuova: false },
          { id: "d", luogo: drive, nuova: false },
        ]);
        tempi.conDrive += performance.now() - t0;
        if (esiti.some((e) => e.stato !== "allineata")) throw new Error(JSON.stringify(esiti));
        caricati += mondo.google
          .stato()
          .richieste.slice(prima)
          .filter((r) => r.percorso.startsWith("/upload/"))
          .reduce((n, r) => n + r.byte, 0);
      }
      const dimensioneFile = Buffer.from(mondo.google.file(id)!.contenuto, "base64").length;
      righe.push(
        `| ${segmenti} | ${(dimensioneFile / 1024).toFixed(0)} KiB | ${(tempi.sola / SALVATAGGI).toFixed(1)} ms | ` +
          `${(tempi.conDrive / SALVATAGGI).toFixed(1)} ms | ${(caricati / SALVATAGGI / 1024).toFixed(0)} KiB ` +
          `(${((caricati / SALVATAGGI / dimensioneFile) * 100).toFixed(0)}% of the file) |`,
      );
    }
    console.log(
      [
        "| segments | file | folder replica alone | with a Drive replica | uploaded per save |",
        "|---|---|---|---|---|",
        ...righe,
      ].join("\n"),
    );
  } finally {
    await mondo.ferma();
  }
});
