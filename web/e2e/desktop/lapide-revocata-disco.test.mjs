// A tombstone written by an administrator who was revoked meanwhile, seen on
// another member's device, through the real host. Three data folders are
// three devices: Marco founds a shared Bunch in two folders that cloud
// clients would keep in sync ("Nextcloud" and "Dropbox"), invites Anna as an
// administrator and Bruno as a member; each opens it once on their own
// device (the manager in the page, as the app's boot builds it). Marco
// revokes Anna. Anna's device, which has not heard of it, deletes the Bunch
// from its card: the Dropbox file becomes her signed tombstone. Bruno, who
// remembers Anna as an administrator, opens the Bunch from his card: the
// tombstone is judged by who administers it now, so it is turned down, no
// tombstone banner shows, and the Bunch stays open on the replica he uses.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rename, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, corniciDi, nelMotore } from "../comune/motore.mjs";
import { apriConPassword, finché, prepara } from "../comune/pagina-app.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";
import {
  cancellaBunchDallaScheda,
  pannelloSync,
  righe,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const PW_ANNA = "Anna-ha-una-password-sua-77";
const PW_BRUNO = "Bruno-ne-ha-una-tutta-sua-12";
const KDF = { ops: 1, mem: 8192 };
const NOME = "P";

let schermo, motore;
before(
  async () =>
    ({ schermo, motore } = await schermoConGestore(`export { creaRichiesta } from "./utenti";`)),
);
after(() => schermo?.chiudi());

/** The record of the tombstone a file holds, or null when it holds none. */
async function lapideNelFile(percorso) {
  const byte = await readFile(percorso);
  // A tombstone ends with four zero bytes, which a strict reader of frames refuses.
  const cornice = corniciDi(byte.subarray(0, byte.length - 4)).find(
    (c) => c.nome === "lapide.json",
  );
  return cornice === undefined ? null : JSON.parse(cornice.dati.toString("utf8"));
}

/**
 * Registers the replica files on this device's registry (the first one
 * preferred) and opens the Bunch once with `password`, confirming the
 * founder's fingerprint; answers what the registry then remembers of who
 * administers, and the name of the user the password is of.
 */
const ISCRIVITI_E_APRI = `
  const [file, password] = args;
  ${PREPARA_GESTORE}
  try {
    let id;
    for (const f of file) {
      const copia = { tipo: "disco", descrizione: f, rif: f, formato: "file" };
      const testata = await m.Cassaforte.leggiTestata(await s.gestore.fabbrica.apriFile(copia));
      const { voce, copia: c } = await s.registro.aggiungiCopia(testata, copia);
      id = voce.id;
      if (f === file[0]) await s.registro.impostaPreferita(id, c.id);
    }
    const aperta = await s.gestore.apri(id, password, null, { confermaFondatore: true });
    await s.gestore.attendiDiffusioni();
    return { id, amministratori: s.registro.voce(id).amministratori, utente: aperta.io.nome };
  } finally {
    s.gestore.chiudi();
    s.gestore.fermaRiprova();
  }`;

describe("a revoked administrator's tombstone on another member's device", () => {
  let radice;
  let marco, anna, bruno;
  let dropbox, nextcloud;
  let id;
  let app;

  const avvia = async (cartelle) => {
    app = await avviaApp({ schermo, cartelle });
    await prepara(app);
    await caricaMotore(app, motore);
  };
  const chiudi = async () => {
    await app?.chiudi();
    app = undefined;
  };
  /** Runs `fn` while the Nextcloud folder is not on this machine (a device without that client). */
  const senzaNextcloud = async (fn) => {
    const via = join(radice, "Nextcloud-altrove");
    await rename(join(radice, "Nextcloud"), via);
    try {
      await fn();
    } finally {
      await rename(via, join(radice, "Nextcloud"));
    }
  };
  /** Has the shell read the registry again, on the Bunch panel. */
  const ricarica = async () => {
    await app.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
    await attendi(500);
    await prepara(app);
  };

  before(async () => {
    [marco, anna, bruno] = await Promise.all([
      cartelleTemporanee(),
      cartelleTemporanee(),
      cartelleTemporanee(),
    ]);
    radice = await mkdtemp(join(tmpdir(), "morvel-revocata-"));
    await Promise.all([mkdir(join(radice, "Dropbox")), mkdir(join(radice, "Nextcloud"))]);
    dropbox = join(radice, "Dropbox", `${NOME}.morvel`);
    nextcloud = join(radice, "Nextcloud", `${NOME}.morvel`);
  });
  after(async () => {
    await chiudi();
    await Promise.all([marco, anna, bruno].map((c) => c?.pulisci()));
    if (radice) await rm(radice, { recursive: true, force: true });
  });

  test("Marco founds the Bunch with Anna administering and Bruno a member; each opens it once", async () => {
    await avvia(marco);
    id = await nelMotore(
      app,
      `${PREPARA_GESTORE}
       ${bunchInDueFile(NOME)}
       try {
         await s.gestore.apri(s.id, args[2]);
         ${salvaLogin('"posta"')}
         await s.gestore.attivaUtenti("Marco");
         for (const [nome, password, amministra] of args[4]) {
           const r = await m.creaRichiesta(nome, password, args[3]);
           await s.gestore.approva(r.codice, r.impronta, { invita: false, amministra });
         }
         await s.gestore.riallinea(s.id);
         await s.gestore.attendiDiffusioni();
         return s.id;
       } finally {
         s.gestore.chiudi();
         s.gestore.fermaRiprova();
       }`,
      nextcloud,
      dropbox,
      PASSWORD,
      KDF,
      [
        ["Anna", PW_ANNA, true],
        ["Bruno", PW_BRUNO, false],
      ],
    );
    await chiudi();

    // Anna's device reaches the Bunch through Dropbox only (it has no
    // Nextcloud: it cannot link that sister by itself); Bruno's through
    // both, Nextcloud first.
    await senzaNextcloud(async () => {
      await avvia(anna);
      const r = await nelMotore(app, ISCRIVITI_E_APRI, [dropbox], PW_ANNA);
      assert.deepEqual([r.id, r.utente, r.amministratori.length], [id, "Anna", 2]);
      await chiudi();
    });
    await avvia(bruno);
    const r = await nelMotore(app, ISCRIVITI_E_APRI, [nextcloud, dropbox], PW_BRUNO);
    assert.deepEqual([r.id, r.utente, r.amministratori.length], [id, "Bruno", 2]);
    await chiudi();
  });

  test("Marco revokes Anna", async () => {
    await avvia(marco);
    const amministratori = await nelMotore(
      app,
      `${PREPARA_GESTORE}
       try {
         const aperta = await s.gestore.apri(args[0], args[1]);
         const anna = aperta.utenti().find((u) => u.nome === "Anna");
         await s.gestore.revoca(anna.id);
         await s.gestore.riallinea(args[0]);
         await s.gestore.attendiDiffusioni();
         return s.gestore.aperta.amministratori();
       } finally {
         s.gestore.chiudi();
         s.gestore.fermaRiprova();
       }`,
      id,
      PASSWORD,
    );
    assert.equal(amministratori.length, 1, "solo il fondatore");
    await chiudi();
  });

  test("Anna, who has not heard of it, deletes the Bunch from her card: Dropbox holds her tombstone", () =>
    senzaNextcloud(async () => {
      await avvia(anna);
      await ricarica();
      await vaiAlPannello(app, NOME);
      await cancellaBunchDallaScheda(app, NOME, PW_ANNA);
      const lapide = await lapideNelFile(dropbox);
      assert.equal(lapide?.bunch, id);
      assert.equal(typeof lapide?.firma, "string");
      await chiudi();
    }));

  test("Bruno opens the Bunch: the tombstone is turned down and the Bunch stays in use", async () => {
    const lapide = await lapideNelFile(dropbox);
    await avvia(bruno);
    await ricarica();
    await vaiAlPannello(app, NOME);
    await apriConPassword(app, PW_BRUNO, 20_000);
    await finché(
      () => app.esegui(`return location.hash.startsWith("#/login") && !__prova.dialogo();`),
      60_000,
      "Bunch aperto",
    ).catch(async (e) => {
      const dove = await app.esegui(
        `return { hash: location.hash, dialogo: __prova.dialogo()?.textContent ?? null, avviso: document.querySelector(".snackbar")?.textContent ?? null, scheda: document.querySelector(".card--bunch")?.textContent ?? null };`,
      );
      throw new Error(`${e.message}: ${JSON.stringify(dove)}`);
    });
    const titoli = await finché(
      () =>
        app.esegui(
          `const e = document.querySelector(".elenco");
           return e ? [...e.querySelectorAll("a.voce .voce__titolo")].map((x) => x.textContent) : null;`,
        ),
      30_000,
      "elenco dei login",
    );
    assert.deepEqual(titoli, ["Sito posta"]);
    // The opening's synchronisation reads every replica, then judges the
    // tombstone by who administers now: it turns it down and says so.
    await vaiAlPannello(app, NOME);
    const sync = await finché(
      async () => {
        const p = await pannelloSync(app);
        return ["ok", "parziale", "errore"].includes(p?.esito) ? p : null;
      },
      60_000,
      "sincronizzazione finita",
    );
    const lineaDropbox = sync.copie.find((c) => c.testo?.startsWith(dropbox));
    assert.match(lineaDropbox?.testo ?? "", /lapide non valida, ignorata/, JSON.stringify(sync));
    const stato = await app.esegui(
      `const s = document.querySelector(".card--bunch");
       return {
         banner: s.querySelector(".banner--lapide")?.textContent ?? null,
         chip: [...s.querySelectorAll(".card__stato .chip, .chips .chip")].map((c) => c.textContent.trim()),
       };`,
    );
    assert.equal(stato.banner, null, JSON.stringify(stato));
    assert.ok(!stato.chip.includes("Cancellato altrove"), JSON.stringify(stato));
    const righeBunch = await righe(app, NOME);
    const riga = righeBunch.find((r) => r.descrizione === dropbox);
    assert.ok(riga, JSON.stringify(righeBunch));
    assert.ok(!riga.chip.some((c) => c.startsWith("Lapide")), JSON.stringify(righeBunch));
    // Still open, on the replica Bruno uses; the tombstone is left where it is.
    assert.equal(
      await app.esegui(
        `return __prova.pulsante("Blocca", document.querySelector(".card--bunch")) != null;`,
      ),
      true,
    );
    assert.deepEqual(await lapideNelFile(dropbox), lapide);
    // What his device remembers of who administers followed what he read.
    await caricaMotore(app, motore);
    const ricordati = await nelMotore(
      app,
      `const r = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
       return r.voce(args[0]).amministratori;`,
      id,
    );
    assert.equal(ricordati.length, 1, "solo il fondatore");
    await chiudi();
  });
});
