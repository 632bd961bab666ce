// Opening a Bunch of 10,000 logins written as 10,000 segments, and saving
// one more, over the in-memory place. The key derivation is left out: it
// costs the same for every Bunch. The figure to watch is the ratio to the
// bare cost of decrypting the same segment bytes.

import { PerformanceObserver } from "node:perf_hooks";
import { it } from "vitest";
import { Cassaforte } from "../web/engine/cassaforte";
import { decifra, improntaUguale, sodioPronto } from "../web/engine/cripto";
import {
  corpoVuoto,
  datiAssociati,
  leggiNomeSegmento,
  nuovoElemento,
  testataVuota,
} from "../web/engine/formato";
import { LuogoMemoria } from "../web/engine/luoghi";
import { registra } from "./tabella";

// MORVEL_BENCH_LOGIN=50000 shows whether the opening grows with the logins alone.
const numeroLogin = Number(process.env.MORVEL_BENCH_LOGIN ?? 10_000);
const password = "Cavallo-Batteria-Graffetta-42";

function login(i: number) {
  const testata = testataVuota();
  testata.codice = String(i);
  testata.attr.descrizione.v = `Login numero ${i}`;
  testata.attr.urlAccesso.v = `https://esempio-${i}.it/accesso`;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("utente", `persona${i}@esempio.it`));
  corpo.elementi.push(nuovoElemento("password", `segreta-${i}-${i * 7}`, { segreto: true }));
  return { testata, corpo };
}

const ms = (t0: number) => performance.now() - t0;

it(`opens ${numeroLogin} segments and saves one more login`, async () => {
  await sodioPronto();
  const luogo = new LuogoMemoria();
  const scrittore = await Cassaforte.crea(luogo, {
    etichetta: "Prova",
    password,
    dispositivo: "benchaaa",
    kdf: { ops: 1, mem: 8192 },
  });
  for (let i = 1; i <= numeroLogin; i++) {
    const { testata, corpo } = login(i);
    await scrittore.scriviOperazioni([scrittore.preparaOp(null, testata, corpo)]);
  }
  scrittore.chiudi();

  const testata = (await Cassaforte.leggiTestata(luogo))!;
  const chiave = await Cassaforte.sblocca(testata, password);

  // Bare cost: decrypting every segment file once with the Bunch key.
  let t0 = performance.now();
  for (const [percorso, dati] of luogo.file) {
    if (!percorso.startsWith("seg/")) continue;
    const { hlc } = leggiNomeSegmento(percorso)!;
    decifra(chiave, dati, datiAssociati.segmento(testata.id, hlc));
  }
  const nudo = ms(t0);

  // What the opening cannot skip: every block is also checked against the
  // digest in its name before it is trusted.
  t0 = performance.now();
  for (const [percorso, dati] of luogo.file) {
    if (!percorso.startsWith("seg/")) continue;
    const { hlc, impronta } = leggiNomeSegmento(percorso)!;
    if (!improntaUguale(dati, impronta)) throw new Error(`impronta errata: ${percorso}`);
    decifra(chiave, dati, datiAssociati.segmento(testata.id, hlc));
  }
  const conImpronta = ms(t0);

  // The collector's share of the opening: with many logins it is what grows
  // faster than their number.
  let raccolta = 0;
  const osservatore = new PerformanceObserver((voci) => {
    for (const v of voci.getEntries()) raccolta += v.duration;
  });
  osservatore.observe({ entryTypes: ["gc"] });

  t0 = performance.now();
  const c = new Cassaforte(testata, luogo, chiave.slice(), "benchbbb");
  await c.ricarica();
  const letti = ms(t0);
  t0 = performance.now();
  const voci = c.elenco();
  const elencati = ms(t0);
  // Entries are delivered after the current task: let them arrive.
  await new Promise((r) => setTimeout(r, 0));
  osservatore.disconnect();
  if (voci.length !== numeroLogin)
    throw new Error(`attesi ${numeroLogin} login, letti ${voci.length}`);

  t0 = performance.now();
  const { testata: t, corpo } = login(numeroLogin + 1);
  await c.salva(null, t, corpo);
  const salvato = ms(t0);
  c.chiudi();

  const apertura = letti + elencati;
  registra({
    cosa: `engine opening after derivation, ${numeroLogin} logins`,
    nostro: apertura,
    riferimento: "bare decryption",
    riferimentoMs: nudo,
    obiettivo: 2,
  });
  console.log(
    [
      `segments and logins:            ${numeroLogin}`,
      `bare decryption of segments:    ${nudo.toFixed(0)} ms`,
      `digest check and decryption:    ${conImpronta.toFixed(0)} ms`,
      `reading the segments (ricarica): ${letti.toFixed(0)} ms`,
      `login list (elenco):            ${elencati.toFixed(0)} ms`,
      `opening after derivation:       ${apertura.toFixed(0)} ms (${(apertura / nudo).toFixed(1)}× bare decryption)`,
      `of which garbage collection:    ${raccolta.toFixed(0)} ms`,
      `saving one more login:          ${salvato.toFixed(0)} ms`,
    ].join("\n"),
  );
});
