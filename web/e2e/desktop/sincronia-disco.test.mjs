// Two single-file replicas of one Bunch in two folders, kept equal by the
// manager in the real host: the real registry over the page's IndexedDB, the
// real place factory over the native file commands. An edit reaches both
// files; with the second folder gone an edit waits for it; once the folder
// is back the retry timer brings it up to date; after a restart the
// registry still knows both replicas.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rename, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, chiudiFinestra, corniciDi, nelMotore } from "../comune/motore.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

// What the registry says of the Bunch's replicas.
const STATO = `
  const voce = s.registro.voce(s.id);
  return {
    inAttesa: s.registro.inAttesa(s.id),
    copie: voce.copie.map((c) => ({ rif: c.rif, daAllineare: c.daAllineare, esito: c.ultimoEsito })),
  };`;

/** The content-addressed block names of a replica file (its identity block differs per replica). */
async function blocchi(percorso) {
  const nomi = corniciDi(await readFile(percorso))
    .map((c) => c.nome)
    .filter((n) => n !== "copia.json");
  return new Set(nomi);
}

const segmenti = (insieme) => [...insieme].filter((n) => n.startsWith("seg/")).length;

test("two folder replicas stay equal through an unreachable folder and a restart", async () => {
  const cartelle = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-sincronia-"));
  const cartellaA = join(radice, "primo");
  const cartellaB = join(radice, "secondo");
  const altrove = join(radice, "secondo-spostato");
  const fileA = join(cartellaA, "Casa.morvel");
  const fileB = join(cartellaB, "Casa.morvel");
  await Promise.all([cartellaA, cartellaB].map((c) => mkdir(c)));
  try {
    let app = await avviaApp({ schermo, cartelle });
    let id;
    try {
      await caricaMotore(app, motore);
      id = await nelMotore(
        app,
        `${PREPARA_GESTORE}
         ${bunchInDueFile("Casa")}
         await s.gestore.apri(s.id, args[2]);
         return s.id;`,
        fileA,
        fileB,
        PASSWORD,
        KDF,
      );

      // An edit reaches both replicas. The opening may already have written
      // segments of its own (this device's sightings): count from there.
      const prima = segmenti(await blocchi(fileA));
      await nelMotore(app, salvaLogin() + STATO, "posta");
      let a = await blocchi(fileA);
      assert.equal(segmenti(a), prima + 1);
      assert.ok(a.has("morvel.json"));
      assert.deepEqual(await blocchi(fileB), a);
      assert.equal((await nelMotore(app, STATO)).inAttesa, 0);

      // The second folder goes away: the first replica takes the edit, the second waits.
      await rename(cartellaB, altrove);
      const dopoEdit = await nelMotore(app, salvaLogin() + STATO, "banca");
      assert.equal(dopoEdit.inAttesa, 1);
      assert.deepEqual(
        dopoEdit.copie.map((c) => [c.rif, c.daAllineare]),
        [
          [fileA, false],
          [fileB, true],
        ],
      );
      a = await blocchi(fileA);
      assert.equal(segmenti(a), prima + 2);
      assert.equal(segmenti(await blocchi(join(altrove, "Casa.morvel"))), prima + 1);

      // The folder comes back; the retry timer (2 s, then 5 s, 15 s) catches up.
      await rename(altrove, cartellaB);
      let stato;
      for (const fine = Date.now() + 25_000; Date.now() < fine; await attendi(250)) {
        stato = await nelMotore(app, STATO);
        if (stato.inAttesa === 0) break;
      }
      assert.equal(stato.inAttesa, 0, JSON.stringify(stato));
      assert.deepEqual(await blocchi(fileB), a);

      // Nothing is left to do, so the window closes at once.
      const puoUscire = await nelMotore(
        app,
        `const puo = await s.gestore.tentaPrimaDiUscire();
         await s.gestore.invioPuoUscire;
         return puo;`,
      );
      assert.equal(puoUscire, true);
      assert.equal(await chiudiFinestra(app), 0);
    } finally {
      await app.chiudi();
    }

    app = await avviaApp({ schermo, cartelle });
    try {
      await caricaMotore(app, motore);
      const dopo = await nelMotore(
        app,
        `const [id, password] = args;
         ${PREPARA_GESTORE}
         s.id = id;
         const stato = (() => { ${STATO} })();
         // Opened from the second replica, which must hold both logins.
         const seconda = s.registro.voce(id).copie[1].id;
         const c = await s.gestore.apri(id, password, seconda);
         const codici = c.elenco().map((v) => v.testata.codice).sort();
         const usata = s.gestore.copiaAttuale.rif;
         s.gestore.chiudi();
         s.gestore.fermaRiprova();
         return { ...stato, codici, usata };`,
        id,
        PASSWORD,
      );
      assert.deepEqual(dopo, {
        inAttesa: 0,
        copie: [
          { rif: fileA, daAllineare: false, esito: "allineata" },
          { rif: fileB, daAllineare: false, esito: "allineata" },
        ],
        codici: ["banca", "posta"],
        usata: fileB,
      });
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
