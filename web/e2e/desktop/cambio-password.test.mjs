// Changing the password of a Bunch with two single-file replicas in two
// folders, through the manager in the real host: both files end holding one
// new Bunch (a new id), which opens with the new password and shows the
// same logins, while the old password is refused. With one folder out of
// reach the change is refused and neither file changes by a byte.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rename, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, corniciDi, nelMotore } from "../comune/motore.mjs";
import { schermoConGestore } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const NUOVA = "quercia-lanterna-fiume-1987";
const TERZA = "vela-tamburo-collina-2031";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

/** The Bunch id in a replica file's header. */
async function idNelFile(percorso) {
  const testata = corniciDi(await readFile(percorso)).find((c) => c.nome === "morvel.json");
  return JSON.parse(testata.dati.toString("utf8")).id;
}

// Opens the Bunch with a password and answers its login codes, or the error.
const APRI = `
  const [id, password] = args;
  s.gestore.chiudi();
  try {
    const c = await s.gestore.apri(id, password);
    return c.elenco().map((v) => v.testata.codice).sort();
  } catch (e) {
    return { errore: e.message };
  }`;

test("a change of password rewrites both folder replicas, or neither", async () => {
  const cartelle = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-cambio-"));
  const cartellaA = join(radice, "primo");
  const cartellaB = join(radice, "secondo");
  const fileA = join(cartellaA, "Casa.morvel");
  const fileB = join(cartellaB, "Casa.morvel");
  await Promise.all([cartellaA, cartellaB].map((c) => mkdir(c)));
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await caricaMotore(app, motore);
      const id = await nelMotore(
        app,
        `const [fileA, fileB, password, kdf] = args;
         s.registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
         s.gestore = new m.Gestore(s.registro, new m.Fabbrica());
         const copiaA = { tipo: "disco", descrizione: fileA, rif: fileA, formato: "file" };
         const c = await m.Cassaforte.crea(await s.gestore.fabbrica.apriFile(copiaA), {
           etichetta: "Casa", password, dispositivo: s.registro.dispositivo, kdf,
         });
         const testata = c.testata;
         c.chiudi();
         await s.registro.aggiungiCopia(testata, copiaA);
         await s.registro.aggiungiCopia(testata, {
           tipo: "disco", descrizione: fileB, rif: fileB, formato: "file", daCreare: true,
         });
         await s.gestore.apri(testata.id, password);
         for (const codice of ["posta", "banca"]) {
           const t = m.testataVuota();
           t.codice = codice;
           t.attr.descrizione.v = "Sito " + codice;
           const corpo = m.corpoVuoto();
           corpo.elementi.push(m.nuovoElemento("password", "segreta-" + codice));
           await s.gestore.salva(null, t, corpo);
         }
         await s.gestore.riallinea(testata.id);
         return testata.id;`,
        fileA,
        fileB,
        PASSWORD,
        KDF,
      );
      assert.equal(await idNelFile(fileB), id);

      const r = await nelMotore(
        app,
        `const [id, vecchia, nuova, kdf] = args;
         return s.gestore.cambiaPassword(id, vecchia, nuova, { kdf });`,
        id,
        PASSWORD,
        NUOVA,
        KDF,
      );
      assert.notEqual(r.idNuovo, id);
      assert.equal(r.login, 2);
      assert.deepEqual(
        r.repliche.map((x) => [x.descrizione, x.esito]),
        [
          [fileA, "sostituita"],
          [fileB, "sostituita"],
        ],
      );
      assert.equal(await idNelFile(fileA), r.idNuovo);
      assert.equal(await idNelFile(fileB), r.idNuovo);
      assert.deepEqual(await nelMotore(app, APRI, r.idNuovo, PASSWORD), {
        errore: "Password sbagliata.",
      });
      assert.deepEqual(await nelMotore(app, APRI, r.idNuovo, NUOVA), ["banca", "posta"]);

      // One folder out of reach: refused, and neither file changes.
      const primaA = await readFile(fileA);
      const primaB = await readFile(fileB);
      const altrove = join(radice, "secondo-spostato");
      await rename(cartellaB, altrove);
      const rifiuto = await nelMotore(
        app,
        `const [id, vecchia, nuova, kdf] = args;
         try {
           await s.gestore.cambiaPassword(id, vecchia, nuova, { kdf });
           return null;
         } catch (e) {
           return e.message;
         }`,
        r.idNuovo,
        NUOVA,
        TERZA,
        KDF,
      );
      await rename(altrove, cartellaB);
      assert.match(rifiuto ?? "", /^Per cambiare la password servono tutte le repliche allineate/);
      assert.ok((await readFile(fileA)).equals(primaA), "il primo file è cambiato");
      assert.ok((await readFile(fileB)).equals(primaB), "il secondo file è cambiato");
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
