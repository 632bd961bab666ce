// A change of password while one of the two replica files cannot be read
// (its mode 000), through the real host: refused before anything is
// written, and both files stay byte for byte as they were; the Bunch still
// opens with its password and shows its logins.
//
// Root reads a file whatever its mode, so when the tests run as root the app
// runs as a user without privileges (its folders given to that user); the
// test checks first, as the app's user, that the file is really unreadable.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmod, mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaApp, cartelleTemporanee, cedi, utenteSenzaPrivilegi } from "../comune/desktop.mjs";
import { caricaMotore, nelMotore } from "../comune/motore.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const NUOVA = "quercia-lanterna-fiume-1987";
const KDF = { ops: 1, mem: 8192 };
const UTENTE = utenteSenzaPrivilegi();

/** Whether the app's user can open `file` for reading. */
function leggibileDallApp(file) {
  const r = spawnSync("cat", [file], { stdio: "ignore", uid: UTENTE?.uid, gid: UTENTE?.gid });
  return r.status === 0;
}

let schermo, motore;
before(async () => {
  ({ schermo, motore } = await schermoConGestore());
});
after(() => schermo?.chiudi());

test("a change of password with one replica file unreadable is refused and changes no byte", async () => {
  const cartelle = await cartelleTemporanee({ utente: UTENTE });
  const radice = await mkdtemp(join(tmpdir(), "morvel-cambio-illeggibile-"));
  const fileA = join(radice, "primo", "Casa.morvel");
  const fileB = join(radice, "secondo", "Casa.morvel");
  await Promise.all([mkdir(join(radice, "primo")), mkdir(join(radice, "secondo"))]);
  if (UTENTE) await cedi(radice, UTENTE);
  try {
    const app = await avviaApp({ schermo, cartelle, utente: UTENTE });
    try {
      await caricaMotore(app, motore);
      const id = await nelMotore(
        app,
        `${PREPARA_GESTORE}
         ${bunchInDueFile("Casa")}
         await s.gestore.apri(s.id, args[2]);
         ${salvaLogin('"posta"')}
         await s.gestore.riallinea(s.id);
         return s.id;`,
        fileA,
        fileB,
        PASSWORD,
        KDF,
      );
      const primaA = await readFile(fileA);
      const primaB = await readFile(fileB);
      await chmod(fileB, 0o000);
      let rifiuto;
      try {
        assert.equal(leggibileDallApp(fileB), false, "il secondo file si legge ancora");
        rifiuto = await nelMotore(
          app,
          `const [id, vecchia, nuova, kdf] = args;
             try {
               await s.gestore.cambiaPassword(id, vecchia, nuova, { kdf });
               return null;
             } catch (e) {
               return e.message;
             }`,
          id,
          PASSWORD,
          NUOVA,
          KDF,
        );
      } finally {
        await chmod(fileB, 0o600);
      }
      assert.match(
        rifiuto ?? "",
        /^Per cambiare la password servono tutte le repliche allineate; non lo è: /,
      );
      assert.ok(rifiuto.includes(fileB), rifiuto);
      assert.ok((await readFile(fileA)).equals(primaA), "il primo file è cambiato");
      assert.ok((await readFile(fileB)).equals(primaB), "il secondo file è cambiato");
      const codici = await nelMotore(
        app,
        `const [id, password] = args;
           s.gestore.chiudi();
           const c = await s.gestore.apri(id, password);
           return c.elenco().map((v) => v.testata.codice);`,
        id,
        PASSWORD,
      );
      assert.deepEqual(codici, ["posta"]);
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
