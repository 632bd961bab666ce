// One save through the engine into a Bunch that lives in one real file on
// the disk, at 10,000 logins, beside the same save into a Bunch of one login.
// The Bunch stays open between saves, as in the app: after its first read the
// replica reads only what was appended since, so a save should cost about
// the same at every size.

import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, it } from "vitest";
import { Cassaforte } from "../web/engine/cassaforte";
import { sodioPronto } from "../web/engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../web/engine/formato";
import { FileReplica, LuogoMemoria } from "../web/engine/luoghi";
import { FileNodo } from "./file-nodo";
import { medianeAlternate } from "./mediane-alternate";
import { mediana, registra } from "./tabella";

const password = "Cavallo-Batteria-Graffetta-42";
const cartella = mkdtempSync(join(process.env.MORVEL_BENCH_CARTELLA ?? tmpdir(), "morvel-bench-"));
afterAll(() => rmSync(cartella, { recursive: true, force: true }));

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

/**
 * A Bunch of `numero` logins, each its own segment, built in memory and then
 * carried into one file on the disk in a single append; answered open.
 */
async function bunchSuFile(numero: number) {
  const memoria = new LuogoMemoria();
  const scrittore = await Cassaforte.crea(memoria, {
    etichetta: "Prova",
    password,
    dispositivo: "benchaaa",
    kdf: { ops: 1, mem: 8192 },
  });
  for (let i = 1; i <= numero; i++) {
    const { testata, corpo } = login(i);
    await scrittore.scriviOperazioni([scrittore.preparaOp(null, testata, corpo)]);
  }
  scrittore.chiudi();

  const percorso = join(cartella, `bunch-${numero}.morvel`);
  const file = new FileNodo(percorso);
  const replica = new FileReplica(file);
  // The time the save spends in the replica file (read, compare-and-append, flush).
  const nelFile = { ms: 0 };
  const scrivi = replica.scriviSeNonEsiste.bind(replica);
  replica.scriviSeNonEsiste = async (nome, dati) => {
    const t0 = performance.now();
    try {
      return await scrivi(nome, dati);
    } finally {
      nelFile.ms += performance.now() - t0;
    }
  };
  await replica.scriviMolti([...memoria.file].map(([nome, dati]) => ({ nome, dati })));
  const testata = (await Cassaforte.leggiTestata(replica))!;
  const chiave = await Cassaforte.sblocca(testata, password);
  const c = new Cassaforte(testata, replica, chiave, "benchbbb");
  await c.ricarica();
  if (c.elenco().length !== numero) throw new Error(`attesi ${numero} login`);
  return { c, percorso, nelFile, file };
}

it("saves one login into a file of 10,000 and into a file of 1", async () => {
  await sodioPronto();
  const piccolo = await bunchSuFile(1);
  const grande = await bunchSuFile(10_000);
  let n = 100_000;
  const salva = (c: Cassaforte) => () => {
    const { testata, corpo } = login(n++);
    return c.salva(null, testata, corpo);
  };
  // One save each first, so neither figure holds the first read after opening.
  await salva(piccolo.c)();
  await salva(grande.c)();
  const volte = 15;
  piccolo.nelFile.ms = 0;
  grande.nelFile.ms = 0;
  const inPiccolo = await mediana(volte, salva(piccolo.c));
  const inGrande = await mediana(volte, salva(grande.c));
  registra({
    cosa: "one save, engine on a real file of 10,000 logins",
    nostro: inGrande,
    riferimento: "a save into a 1-login file",
    riferimentoMs: inPiccolo,
    obiettivo: 3,
  });
  const mb = (p: string) => (statSync(p).size / 1e6).toFixed(1);
  console.log(
    [
      `one save into a file of 1 login (${mb(piccolo.percorso)} MB):      ${inPiccolo.toFixed(2)} ms`,
      `one save into a file of 10,000 logins (${mb(grande.percorso)} MB): ${inGrande.toFixed(2)} ms`,
      `ratio: ${(inGrande / inPiccolo).toFixed(2)}× (target ≤ 3×)`,
      `of which in the replica file, on average: ${(piccolo.nelFile.ms / volte).toFixed(2)} ms ` +
        `(1 login), ${(grande.nelFile.ms / volte).toFixed(2)} ms (10,000 logins)`,
    ].join("\n"),
  );

  // The same save in the large file, turn by turn: appending on the last
  // read, the file checking identity and last bytes, against reading the
  // tail before every append.
  const conConfronto = salva(grande.c);
  const { a: sulVisto, b: dopoLettura } = await medianeAlternate(
    2,
    volte,
    async () => {
      grande.file.confrontaVisto = true;
      await conConfronto();
    },
    async () => {
      grande.file.confrontaVisto = false;
      await conConfronto();
    },
  );
  grande.file.confrontaVisto = true;
  console.log(
    `10,000 logins, alternated: appended on the last read ${sulVisto.toFixed(2)} ms, ` +
      `tail read first ${dopoLettura.toFixed(2)} ms`,
  );
  piccolo.c.chiudi();
  grande.c.chiudi();
});
