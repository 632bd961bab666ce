// Reading import texts: a 20,000-login JSON export read into import entries,
// against the bare `JSON.parse` of the same text; and 20,000 JSON lines that
// each need the tolerant reader's repair, against the strict parsing of
// 20,000 clean ones. Each figure is the best of a few runs.

import { expect, it } from "vitest";
import { nuovoElemento, testataVuota } from "../web/engine/formato";
import { esportaJson, leggiImportazione } from "../web/ui/scambio";
import { registra } from "./tabella";

const quanti = 20_000;

function migliore(fn: () => void, volte = 5): number {
  let meglio = Infinity;
  for (let i = 0; i < volte; i++) {
    const t0 = performance.now();
    fn();
    meglio = Math.min(meglio, performance.now() - t0);
  }
  return meglio;
}

it("reads a 20,000-login JSON export against JSON.parse (target: 3× at most)", () => {
  const voci = Array.from({ length: quanti }, (_, i) => {
    const testata = testataVuota();
    testata.codice = String(i + 1);
    testata.attr.descrizione.v = `Login numero ${i}`;
    testata.attr.urlAccesso.v = `https://esempio-${i}.it/accesso`;
    testata.attr.paroleChiave.v = "banca lavoro";
    return {
      testata,
      corpo: {
        v: 2 as const,
        elementi: [
          nuovoElemento("utente", `persona${i}@esempio.it`),
          nuovoElemento("password", `segreta-${i}`, { segreto: true }),
        ],
      },
    };
  });
  const testo = esportaJson(voci);
  const nudo = migliore(() => JSON.parse(testo));
  const letto = migliore(() => leggiImportazione(testo));
  console.log(
    `JSON.parse ${nudo.toFixed(0)} ms, lettura ${letto.toFixed(0)} ms, ${(letto / nudo).toFixed(1)}×`,
  );
  registra({
    cosa: "esportazione JSON di 20.000 login letta",
    nostro: letto,
    riferimento: "JSON.parse dello stesso testo",
    riferimentoMs: nudo,
    obiettivo: 3,
  });
  expect(leggiImportazione(testo).voci).toHaveLength(quanti);
});

it("repairs 20,000 JSON lines against parsing clean ones (target: 5× at most)", () => {
  const puliti: string[] = [];
  const rotti: string[] = [];
  for (let i = 0; i < quanti; i++) {
    puliti.push(JSON.stringify({ id: i + 1, description: `Nota "${i}" qui`, notes: "C:\\dati" }));
    rotti.push(`{"id": ${i + 1}, "description": "Nota "${i}" qui", "notes": "C:\\dati"}`);
  }
  const testoPulito = puliti.join("\n") + "\n";
  const testoRotto = rotti.join("\n") + "\n";
  expect(leggiImportazione(testoRotto).riparate).toBe(quanti);
  const pulito = migliore(() => leggiImportazione(testoPulito));
  const riparato = migliore(() => leggiImportazione(testoRotto));
  console.log(
    `pulite ${pulito.toFixed(0)} ms, riparate ${riparato.toFixed(0)} ms, ${(riparato / pulito).toFixed(1)}×`,
  );
  registra({
    cosa: "20.000 righe JSON riparate",
    nostro: riparato,
    riferimento: "20.000 righe pulite lette in modo stretto",
    riferimentoMs: pulito,
    obiettivo: 5,
  });
});
