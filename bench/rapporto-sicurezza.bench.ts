// The login check report over 10,000 logins against the strength estimate
// alone on the same passwords: the report adds grouping, ages and the
// second-factor test, which should cost little beside the estimate. Many
// logins share passwords here, as they do in life; the report scores each
// distinct value once.

import { it } from "vitest";
import { robustezza } from "../web/engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../web/engine/formato";
import { passwordDi, rapportoSicurezza, type LoginLetto } from "../web/engine/verifiche";
import { registra } from "./tabella";

const numeroLogin = 10_000;

function login(i: number): LoginLetto {
  const testata = testataVuota();
  testata.codice = String(i);
  testata.attr.descrizione.v = `Login numero ${i}`;
  testata.attr.urlAccesso.v = `https://esempio-${i}.it/accesso`;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("utente", `persona${i}@esempio.it`));
  const valore = i % 10 === 0 ? `condivisa-${i % 300}` : `segreta-${i}-${i * 7}`;
  corpo.elementi.push(nuovoElemento("password", valore, { segreto: true }));
  return { rec: `r${i}`, testata, corpo };
}

function mediana(prove: number[]): number {
  const ordinate = [...prove].sort((a, b) => a - b);
  return ordinate[Math.floor(ordinate.length / 2)] ?? 0;
}

it("builds the report for 10,000 logins", () => {
  const logins = Array.from({ length: numeroLogin }, (_, i) => login(i));
  const valori = logins.map((l) => passwordDi(l.corpo)[0]?.valore ?? "");
  const soloRobustezza: number[] = [];
  const rapporto: number[] = [];
  // The two alternate, so a burst of load elsewhere falls on both alike; the
  // first round only warms the compiler up.
  for (let giro = 0; giro < 12; giro++) {
    let t0 = performance.now();
    for (const v of valori) robustezza(v);
    const stima = performance.now() - t0;
    t0 = performance.now();
    rapportoSicurezza(logins);
    const tutto = performance.now() - t0;
    if (giro === 0) continue;
    soloRobustezza.push(stima);
    rapporto.push(tutto);
  }
  const a = mediana(soloRobustezza);
  const b = mediana(rapporto);
  registra({
    cosa: "login check report, 10,000 logins",
    nostro: b,
    riferimento: "robustezza alone, same passwords",
    riferimentoMs: a,
    obiettivo: 1.2,
  });
  console.log(
    `rapportoSicurezza ${numeroLogin} login: ${b.toFixed(1)} ms; ` +
      `robustezza sola ${a.toFixed(1)} ms; rapporto ${(b / a).toFixed(2)} (obiettivo ≤ 1,2)`,
  );
});
