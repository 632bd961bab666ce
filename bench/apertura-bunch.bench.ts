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

  // Every figure is the median of several runs after one untimed run: the
  // first pass over the segments pays for compiling the code (the engine's
  // and the reference's alike) and moved the cold reference by 2× between
  // runs on a loaded machine.
  const giri = Number(process.env.MORVEL_BENCH_GIRI ?? 5);
  const mediana = (valori: number[]) => {
    const ordinati = valori.slice().sort((a, b) => a - b);
    return ordinati[Math.floor(ordinati.length / 2)]!;
  };
  const misura = async (passo: () => unknown): Promise<number> => {
    await passo();
    const tempi: number[] = [];
    for (let i = 0; i < giri; i++) {
      const t0 = performance.now();
      await passo();
      tempi.push(ms(t0));
    }
    return mediana(tempi);
  };

  // Bare cost: decrypting every segment file once with the Bunch key.
  const nudo = await misura(() => {
    for (const [percorso, dati] of luogo.file) {
      if (!percorso.startsWith("seg/")) continue;
      const { hlc } = leggiNomeSegmento(percorso)!;
      decifra(chiave, dati, datiAssociati.segmento(testata.id, hlc));
    }
  });

  // What the opening cannot skip: every block is also checked against the
  // digest in its name before it is trusted.
  const conImpronta = await misura(() => {
    for (const [percorso, dati] of luogo.file) {
      if (!percorso.startsWith("seg/")) continue;
      const { hlc, impronta } = leggiNomeSegmento(percorso)!;
      if (!improntaUguale(dati, impronta)) throw new Error(`impronta errata: ${percorso}`);
      decifra(chiave, dati, datiAssociati.segmento(testata.id, hlc));
    }
  });

  // The opening, each time by a new engine over the same place: the reading
  // and the list, with the collector's share (with many logins it is what
  // grows faster than their number).
  // With the machine shared, the process's CPU time (every thread: the
  // collector's helpers too) moves less with the load than the wall clock.
  const aperture: { letti: number; elencati: number; raccolta: number; cpu: number }[] = [];
  let c!: Cassaforte;
  for (let giro = 0; giro <= giri; giro++) {
    if (giro > 0) c.chiudi();
    let raccolta = 0;
    const osservatore = new PerformanceObserver((voci) => {
      for (const v of voci.getEntries()) raccolta += v.duration;
    });
    osservatore.observe({ entryTypes: ["gc"] });
    const cpu0 = process.cpuUsage();
    let t0 = performance.now();
    c = new Cassaforte(testata, luogo, chiave.slice(), "benchbbb");
    await c.ricarica();
    const letti = ms(t0);
    t0 = performance.now();
    // Only the count is kept: a list held across the await below stays
    // reachable from the suspended function after the loop, and would count
    // as the closed Bunch's heap.
    const quanti = c.elenco().length;
    const elencati = ms(t0);
    const { user, system } = process.cpuUsage(cpu0);
    // Entries are delivered after the current task: let them arrive.
    await new Promise((r) => setTimeout(r, 0));
    osservatore.disconnect();
    if (quanti !== numeroLogin) throw new Error(`attesi ${numeroLogin} login, letti ${quanti}`);
    if (giro > 0) aperture.push({ letti, elencati, raccolta, cpu: (user + system) / 1000 });
  }
  const letti = mediana(aperture.map((a) => a.letti));
  const elencati = mediana(aperture.map((a) => a.elencati));
  const raccolta = mediana(aperture.map((a) => a.raccolta));
  const cpu = mediana(aperture.map((a) => a.cpu));
  const apertura = mediana(aperture.map((a) => a.letti + a.elencati));
  const estremi = (valori: number[]) =>
    `${Math.min(...valori).toFixed(0)}–${Math.max(...valori).toFixed(0)}`;

  // What an open Bunch keeps: the heap after a forced collection with no
  // Bunch open, then with one opened and listed (run with --expose-gc;
  // otherwise not measured).
  const raccogli = (globalThis as { gc?: () => void }).gc;
  let tenuto = "";
  if (raccogli) {
    c.chiudi();
    raccogli();
    const chiuso = process.memoryUsage().heapUsed;
    c = new Cassaforte(testata, luogo, chiave.slice(), "benchbbb");
    await c.ricarica();
    c.elenco();
    raccogli();
    const aperto = process.memoryUsage().heapUsed;
    const mib = (n: number) => (n / 2 ** 20).toFixed(1);
    tenuto = `${mib(aperto - chiuso)} MiB (heap ${mib(chiuso)} MiB closed, ${mib(aperto)} MiB open)`;
  }

  const t0 = performance.now();
  const { testata: t, corpo } = login(numeroLogin + 1);
  await c.salva(null, t, corpo);
  const salvato = ms(t0);
  c.chiudi();

  registra({
    cosa: `engine opening after derivation, ${numeroLogin} logins`,
    nostro: apertura,
    riferimento: "bare decryption",
    riferimentoMs: nudo,
    obiettivo: 2,
  });
  console.log(
    [
      `segments and logins:            ${numeroLogin} (medians of ${giri} after one untimed run)`,
      `bare decryption of segments:    ${nudo.toFixed(0)} ms`,
      `digest check and decryption:    ${conImpronta.toFixed(0)} ms`,
      `reading the segments (ricarica): ${letti.toFixed(0)} ms`,
      `login list (elenco):            ${elencati.toFixed(0)} ms`,
      `opening after derivation:       ${apertura.toFixed(0)} ms (${(apertura / nudo).toFixed(1)}× bare decryption; runs ${estremi(aperture.map((a) => a.letti + a.elencati))} ms)`,
      `of which garbage collection:    ${raccolta.toFixed(0)} ms`,
      `CPU time of the opening:        ${cpu.toFixed(0)} ms (process, every thread)`,
      `saving one more login:          ${salvato.toFixed(0)} ms`,
      `kept while open (after gc):     ${tenuto || "not measured (run with --expose-gc)"}`,
    ].join("\n"),
  );
});
