// A cloud client's conflict copy beside a replica file, through the real
// host: the first device keeps "P.morvel"; the second device only ever
// reached "P (conflicted copy).morvel", a copy of that same replica, and
// saved a login into it. The next synchronisation on the first device brings
// that login into "P.morvel" and leaves the copy exactly as it was.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cartelleTemporanee } from "../comune/desktop.mjs";
import { salvaLogin, schermoConGestore, suDispositivo } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

const CODICI = `return s.gestore.aperta.elenco().map((v) => v.testata.codice).sort();`;

test("blocks saved into a conflict copy on another device come back into the replica", async () => {
  const primo = await cartelleTemporanee();
  const secondo = await cartelleTemporanee();
  const cartella = await mkdtemp(join(tmpdir(), "morvel-conflitto-"));
  const file = join(cartella, "P.morvel");
  const copia = join(cartella, "P (conflicted copy).morvel");
  try {
    const id = await suDispositivo(
      schermo,
      motore,
      primo,
      `const [file, password, kdf] = args;
       const info = { tipo: "disco", descrizione: file, rif: file, formato: "file" };
       const c = await m.Cassaforte.crea(await s.gestore.fabbrica.apriFile(info), {
         etichetta: "P", password, dispositivo: s.registro.dispositivo, kdf,
       });
       const testata = c.testata;
       c.chiudi();
       await s.registro.aggiungiCopia(testata, info);
       await s.gestore.apri(testata.id, password);
       ${salvaLogin('"posta"')}
       return testata.id;`,
      file,
      PASSWORD,
      KDF,
    );

    // The cloud client keeps both versions: the second device writes into the copy.
    await copyFile(file, copia);
    const daSecondo = await suDispositivo(
      schermo,
      motore,
      secondo,
      `const [copia, password] = args;
       const info = { tipo: "disco", descrizione: copia, rif: copia, formato: "file" };
       const luogo = await s.gestore.fabbrica.apriFile(info);
       const r = await s.gestore.aggiungiEsistente(luogo, info);
       await s.gestore.apri(r.voce.id, password);
       ${salvaLogin('"banca"')}
       ${CODICI}`,
      copia,
      PASSWORD,
    );
    assert.deepEqual(daSecondo, ["banca", "posta"]);
    const copiaPrima = await readFile(copia);

    const dopo = await suDispositivo(
      schermo,
      motore,
      primo,
      `const [id, password] = args;
       await s.gestore.apri(id, password);
       const codici = (() => { ${CODICI} })();
       return { codici, ripresi: s.gestore.conflittiRipresi(id).map((x) => x.ripresi > 0) };`,
      id,
      PASSWORD,
    );
    assert.deepEqual(dopo, { codici: ["banca", "posta"], ripresi: [true] });
    assert.deepEqual(await readFile(copia), copiaPrima);
    // "P.morvel" itself now holds the login: a fresh reading of the file alone sees it.
    const soloFile = await suDispositivo(
      schermo,
      motore,
      secondo,
      `const [file, password] = args;
       const c = await m.Cassaforte.apri(
         await s.gestore.fabbrica.apriFile({ tipo: "disco", descrizione: file, rif: file, formato: "file" }),
         password, s.registro.dispositivo, {},
       );
       try { return c.elenco().map((v) => v.testata.codice).sort(); } finally { c.chiudi(); }`,
      file,
      PASSWORD,
    );
    assert.deepEqual(soloFile, ["banca", "posta"]);
  } finally {
    await rm(cartella, { recursive: true, force: true });
    await primo.pulisci();
    await secondo.pulisci();
  }
});
