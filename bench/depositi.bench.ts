// Applying 100 deposits of 10 logins each against one batch save of the
// same 1,000 logins, over the in-memory place. Both end in one segment;
// the deposits add opening each sealed file and planning every entry. The
// figure to watch is the ratio (within 2× is the aim); nothing is asserted.

import { it } from "vitest";
import { Cassaforte, scriviDeposito } from "../web/engine/cassaforte";
import { sodioPronto } from "../web/engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../web/engine/formato";
import { LuogoMemoria } from "../web/engine/luoghi";
import { registra } from "./tabella";

const password = "Cavallo-Batteria-Graffetta-42";
const kdf = { ops: 1, mem: 8192 };

const voce = (i: number) => ({
  codice: String(i),
  attr: { descrizione: `Login numero ${i}`, urlAccesso: `https://esempio-${i}.it/` },
  elementi: [
    { etichetta: "utente", valore: `persona${i}@esempio.it` },
    { etichetta: "password", valore: `segreta-${i}`, segreto: true },
  ],
});

const nuova = (luogo: LuogoMemoria) =>
  Cassaforte.crea(luogo, { etichetta: "Prova", password, dispositivo: "benchaaa", kdf });

it("applies 100 deposits of 10 logins against one batch save of 1,000", async () => {
  await sodioPronto();
  const luogoA = new LuogoMemoria();
  const a = await nuova(luogoA);
  for (let d = 0; d < 100; d++) {
    await scriviDeposito(
      luogoA,
      Array.from({ length: 10 }, (_, j) => voce(d * 10 + j + 1)),
      "bench",
    );
  }
  let t0 = performance.now();
  const r = await a.applicaDepositi();
  const depositi = performance.now() - t0;
  if (r?.esiti.length !== 100) throw new Error("depositi non applicati");
  if (a.elenco().length !== 1000) throw new Error(`attesi 1000 login, letti ${a.elenco().length}`);

  const b = await nuova(new LuogoMemoria());
  const voci = Array.from({ length: 1000 }, (_, i) => {
    const v = voce(i + 1);
    const testata = testataVuota();
    testata.codice = v.codice;
    testata.attr.descrizione.v = v.attr.descrizione;
    testata.attr.urlAccesso.v = v.attr.urlAccesso;
    const corpo = corpoVuoto();
    for (const e of v.elementi)
      corpo.elementi.push(nuovoElemento(e.etichetta, e.valore, { segreto: e.segreto === true }));
    return { rec: null, testata, corpo };
  });
  t0 = performance.now();
  await b.salvaMolti(voci);
  const molti = performance.now() - t0;
  registra({
    cosa: "applying 100 deposits of 10 logins",
    nostro: depositi,
    riferimento: "one salvaMolti of the 1,000 logins",
    riferimentoMs: molti,
    obiettivo: 2,
  });
  console.log(
    `depositi_ms ${depositi.toFixed(1)} salvaMolti_ms ${molti.toFixed(1)} rapporto ${(depositi / molti).toFixed(2)}`,
  );
  a.chiudi();
  b.chiudi();
});
