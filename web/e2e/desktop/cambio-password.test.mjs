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
import { caricaMotore, idNelFile, nelMotore } from "../comune/motore.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const NUOVA = "quercia-lanterna-fiume-1987";
const TERZA = "vela-tamburo-collina-2031";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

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
        `${PREPARA_GESTORE}
         ${bunchInDueFile("Casa")}
         await s.gestore.apri(s.id, args[2]);
         for (const c of ["posta", "banca"]) ${salvaLogin("c")}
         await s.gestore.riallinea(s.id);
         return s.id;`,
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
