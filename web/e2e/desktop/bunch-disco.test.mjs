// A single-user Bunch as one ".morvel" file, through the real host: the
// engine in the host's page creates it and saves a login over the native
// file commands; after a restart of the app the login reads back with the
// password, and a wrong password is refused. The file on the disk is a
// sound container whose block names carry the hashes of their data.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import {
  caricaMotore,
  chiudiFinestra,
  corniciDi,
  impronta,
  moduloMotore,
  nelMotore,
} from "../comune/motore.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
// The lowest Argon2id cost a header accepts: the test is about the disk, not the derivation.
const KDF = { ops: 1, mem: 8192 };
const DISPOSITIVO = "prova001";

// Names the engine gives to blocks named by their content: the hash is the
// last 32 hex before the extension.
const NOMI_DI_BLOCCO = /^(?:seg|rec|acc|dep|in|ins|ric)\/.*([0-9a-f]{32})\.[a-z]+$/;
const NOMI_FISSI = new Set(["morvel.json", "copia.json"]);

let schermo;
let motore;
before(async () => {
  schermo = await avviaXvfb();
  motore = await moduloMotore(`
    export { Cassaforte } from "./cassaforte";
    export { FileDisco, FileReplica } from "./luoghi";
    export { testataVuota, corpoVuoto, nuovoElemento } from "./formato";`);
});
after(async () => {
  await schermo?.chiudi();
});

// The login as the page reads it back: code, description and its elements.
const LEGGI_LOGIN = `
  const voci = c.elenco();
  return voci.map((v) => ({
    codice: v.testata.codice,
    descrizione: v.testata.attr.descrizione.v,
    elementi: c.corpo(v.rec).elementi.map((e) => [e.etichetta, e.valore]),
  }));`;

test("a Bunch file made in the host reopens after a restart, with its login", async () => {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-bunch-"));
  const percorso = join(luogo, "Casa.morvel");
  try {
    let app = await avviaApp({ schermo, cartelle });
    try {
      await caricaMotore(app, motore);
      const salvati = await nelMotore(
        app,
        `const [percorso, password, kdf, dispositivo] = args;
         const luogo = new m.FileReplica(new m.FileDisco(percorso));
         const c = await m.Cassaforte.crea(luogo, { etichetta: "Casa", password, dispositivo, kdf });
         try {
           const t = m.testataVuota();
           t.codice = "posta";
           t.attr.descrizione.v = "Posta di casa";
           const corpo = m.corpoVuoto();
           corpo.elementi.push(m.nuovoElemento("utente", "anna@example.org"));
           corpo.elementi.push(m.nuovoElemento("password", "Zx9!segreta"));
           await c.salva(null, t, corpo);
           ${LEGGI_LOGIN}
         } finally {
           c.chiudi();
         }`,
        percorso,
        PASSWORD,
        KDF,
        DISPOSITIVO,
      );
      assert.equal(salvati.length, 1);
      assert.equal(await chiudiFinestra(app), 0);
    } finally {
      await app.chiudi();
    }

    const byte = await readFile(percorso);
    const cornici = corniciDi(byte);
    const nomi = cornici.map((c) => c.nome);
    assert.ok(nomi.includes("morvel.json"), `manca la testata fra ${nomi}`);
    assert.ok(
      nomi.some((n) => n.startsWith("seg/")),
      `manca il segmento del login fra ${nomi}`,
    );
    for (const c of cornici) {
      const h = await impronta(c.dati);
      assert.equal(c.h, h, `impronta della cornice ${c.nome}`);
      if (NOMI_FISSI.has(c.nome)) continue;
      const m = NOMI_DI_BLOCCO.exec(c.nome);
      assert.ok(m, `nome di blocco inatteso: ${c.nome}`);
      assert.equal(m[1], h, `il nome ${c.nome} non porta l'impronta dei suoi dati`);
    }
    assert.equal(new Set(nomi).size, nomi.length, "un blocco compare due volte");

    app = await avviaApp({ schermo, cartelle });
    try {
      await caricaMotore(app, motore);
      const apri = (password) =>
        nelMotore(
          app,
          `const [percorso, password, dispositivo] = args;
           const luogo = new m.FileReplica(new m.FileDisco(percorso));
           let c;
           try {
             c = await m.Cassaforte.apri(luogo, password, dispositivo, {});
           } catch (e) {
             return { errore: e.message };
           }
           try {
             ${LEGGI_LOGIN}
           } finally {
             c.chiudi();
           }`,
          percorso,
          password,
          DISPOSITIVO,
        );
      assert.deepEqual(await apri("cavallo-batteria-graffetta-43"), {
        errore: "Password sbagliata.",
      });
      assert.deepEqual(await apri(PASSWORD), [
        {
          codice: "posta",
          descrizione: "Posta di casa",
          elementi: [
            ["utente", "anna@example.org"],
            ["password", "Zx9!segreta"],
          ],
        },
      ]);
    } finally {
      await app.chiudi();
    }
    // Reading never rewrites: the file is what the first run left.
    assert.ok((await readFile(percorso)).equals(byte));
  } finally {
    await rm(luogo, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
