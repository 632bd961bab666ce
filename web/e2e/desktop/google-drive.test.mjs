// Google Drive in the real desktop host (test build) against the fake
// Google on 127.0.0.1, with a fake browser that follows the consent page and
// a private Secret Service. The host is pointed at the fake through
// MORVEL_PROVA_GOOGLE, which only the test build reads.
//
// 1. The place choice offers Google Drive first; choosing it signs in (the
//    consent completes through the fake browser), creates the Bunch's file
//    on Drive, and the refresh token lands in the Secret Service.
// 2. A Bunch with a folder replica and a Drive replica: a saved login
//    reaches both; with Google stopped the Drive replica waits with a
//    network cause and catches up once it is back; a permission revoked on
//    Google's side turns into a permission cause.
// 3. A build without the OAuth client (no fake named) says so, and hides
//    Google Drive.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { ambienteGoogle, EMAIL } from "../comune/ambiente-google.mjs";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, corniciDi, nelMotore } from "../comune/motore.mjs";
import { finché, prepara } from "../comune/pagina-app.mjs";
import { salvaLogin, schermoConGestore } from "../comune/gestore-pagina.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => {
  await mkdir(SCHERMATE, { recursive: true });
  ({ schermo, motore } = await schermoConGestore(`
  export { causaDi } from "./sincronia";
  export { clienteDrive, costruttoreDrive, creaFileDrive, driveDisponibile, ultimoAccount } from "../integrations";
`));
});
after(() => schermo?.chiudi());

/** The refresh token as the Secret Service holds it (UTF-16 little-endian). */
async function permessoConservato(portachiavi) {
  const b = await portachiavi.cerca("morvel.google-drive", EMAIL);
  return b === null ? null : b.toString("utf16le");
}

async function foto(app, nome) {
  for (const tema of ["chiaro", "scuro"]) {
    await app.esegui(`document.documentElement.dataset.tema = arguments[0]; return true;`, tema);
    await writeFile(resolve(SCHERMATE, `drive-${nome}-${tema}.png`), await app.schermata());
  }
  await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
}

test("the place choice signs in through the browser and creates the Bunch on Drive", async () => {
  const g = await ambienteGoogle();
  try {
    const app = await avviaApp({ schermo, cartelle: g.cartelle, env: g.env });
    try {
      await prepara(app);
      // The morvel scheme is a secure context: Web Crypto's digest works there.
      const sicuro = await app.eseguiAsync(
        `const f = arguments[0];
         crypto.subtle.digest("SHA-256", new TextEncoder().encode("abc")).then(
           (d) => f({ sicuro: isSecureContext, hex: [...new Uint8Array(d)].map((b) => b.toString(16).padStart(2, "0")).join("") }),
           (e) => f({ sicuro: isSecureContext, errore: String(e) }));`,
      );
      assert.deepEqual(sicuro, {
        sicuro: true,
        hex: "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      });
      assert.equal(await app.esegui(`return window.__MORVEL_SERVIZI__.google;`), true);

      // The new-Bunch form, then the place choice.
      await finché(
        () =>
          app.esegui(`return __prova.clicca("Crea un Bunch") || __prova.clicca("Nuovo Bunch");`),
        10_000,
        "pulsante Crea",
      );
      await finché(
        () => app.esegui(`return __prova.dialogo()?.querySelector('input[name="nome"]') != null;`),
        10_000,
        "modulo",
      );
      await app.esegui(
        `const d = __prova.dialogo();
         __prova.scrivi(d.querySelector('input[name="nome"]'), "Casa");
         __prova.scrivi(d.querySelector('input[name="password"]'), arguments[0]);
         __prova.scrivi(d.querySelector('input[name="ripeti"]'), arguments[0]);
         const c = d.querySelector('input[name="capito"]'); c.checked = true;
         c.dispatchEvent(new Event("change", { bubbles: true }));
         d.querySelector("form").requestSubmit();
         return true;`,
        PASSWORD,
      );
      const scelte = await finché(
        () =>
          app.esegui(
            `const d = __prova.dialogo(); return d && [...d.querySelectorAll(".scelta")].map((b) => b.dataset.tipo);`,
          ),
        10_000,
        "scelta del luogo",
      );
      assert.deepEqual(scelte, ["drive", "disco"]);
      await foto(app, "scelta");
      await app.esegui(
        `document.querySelector('.scelta[data-tipo="drive"]').click(); return true;`,
      );

      // The consent: the fake browser follows the page, the host exchanges the code.
      const creato = await finché(
        async () => (await g.google.fileChiamati("Casa.morvel"))[0],
        60_000,
        "file su Drive",
      );
      assert.match(await g.browser.avvii(), /\/o\/oauth2\/v2\/auth\?client_id=123-desktop/);
      // The Bunch is created and written there.
      await finché(
        () =>
          corniciDi(Buffer.from(g.google.file(creato.id).contenuto, "base64")).some(
            (c) => c.nome === "morvel.json",
          ),
        60_000,
        "Bunch scritto su Drive",
      );
      const rinnovi = g.google.stato().rinnovi;
      assert.equal(rinnovi.length, 1);
      assert.equal(await permessoConservato(g.portachiavi), rinnovi[0].token);
      await finché(
        () =>
          app.esegui(
            `return location.hash === "#/login" && document.querySelector(".ed") != null;`,
          ),
        30_000,
        "Bunch creato",
      );
      await foto(app, "creato");
    } finally {
      await app.chiudi();
    }
  } finally {
    await g.chiudi();
  }
});

// Loads the registry and builds the manager with Drive places, as the boot does.
const PREPARA = `
  s.registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
  s.gestore = new m.Gestore(s.registro, new m.Fabbrica(m.costruttoreDrive));`;

const STATO = `
  const voce = s.registro.voce(s.id);
  return {
    inAttesa: s.registro.inAttesa(s.id),
    copie: voce.copie.map((c) => ({ tipo: c.tipo, daAllineare: c.daAllineare, esito: c.ultimoEsito ?? "" })),
  };`;

const nomiBlocchi = (byte) =>
  new Set(
    corniciDi(byte)
      .map((c) => c.nome)
      .filter((n) => n !== "copia.json"),
  );

test("a Drive replica stays equal through edits, an outage and a revoked permission", async () => {
  const g = await ambienteGoogle();
  const cartella = await mkdtemp(join(tmpdir(), "morvel-drive-"));
  const fileDisco = join(cartella, "Casa.morvel");
  const drive = () => Buffer.from(g.google.file(s.idDrive).contenuto, "base64");
  const s = {};
  try {
    const app = await avviaApp({ schermo, cartelle: g.cartelle, env: g.env });
    try {
      await caricaMotore(app, motore);
      // Sign in once: a consent through the fake browser.
      const accesso = await nelMotore(
        app,
        `await m.clienteDrive().permessi.tokenDrive(true);
         return { ultimo: m.ultimoAccount(), disponibile: m.driveDisponibile() };`,
      );
      assert.deepEqual(accesso, { ultimo: EMAIL, disponibile: true });

      // A Bunch in a folder, and a new replica of it on Drive.
      s.idDrive = await nelMotore(
        app,
        `const [fileDisco, password, kdf, email] = args;
         ${PREPARA}
         const disco = { tipo: "disco", descrizione: fileDisco, rif: fileDisco, formato: "file" };
         const c = await m.Cassaforte.crea(await s.gestore.fabbrica.apriFile(disco), {
           etichetta: "Casa", password, dispositivo: s.registro.dispositivo, kdf,
         });
         const testata = c.testata;
         c.chiudi();
         await s.registro.aggiungiCopia(testata, disco);
         const id = await m.creaFileDrive(m.clienteDrive(), "Casa.morvel", undefined, { puo: true, account: email });
         await s.registro.aggiungiCopia(testata, {
           tipo: "drive", descrizione: "Google Drive (" + email + ") · Casa.morvel", rif: id,
           formato: "file", account: email, daCreare: true,
         });
         s.id = testata.id;
         await s.gestore.apri(s.id, password);
         return id;`,
        fileDisco,
        PASSWORD,
        KDF,
        EMAIL,
      );
      assert.deepEqual(nomiBlocchi(drive()), nomiBlocchi(await readFile(fileDisco)));
      const prima = corniciDi(drive()).length;

      // A saved login reaches both replicas; the Drive file carries no lease.
      const dopo = await nelMotore(app, salvaLogin() + STATO, "posta");
      assert.equal(dopo.inAttesa, 0, JSON.stringify(dopo));
      assert.equal(corniciDi(drive()).length, prima + 1);
      assert.deepEqual(nomiBlocchi(drive()), nomiBlocchi(await readFile(fileDisco)));
      assert.deepEqual(g.google.file(s.idDrive).appProperties, {});

      // Google stops: the folder takes the edit, Drive waits with a network cause.
      await g.google.sospendi();
      const fermo = await nelMotore(app, salvaLogin() + STATO, "banca");
      const copiaDrive = (st) => st.copie.find((c) => c.tipo === "drive");
      assert.equal(fermo.inAttesa, 1, JSON.stringify(fermo));
      assert.equal(copiaDrive(fermo).daAllineare, true);
      assert.match(copiaDrive(fermo).esito, /rete/);
      assert.equal(
        await nelMotore(
          app,
          `return m.causaDi({ stato: "irraggiungibile", errore: args[0] });`,
          copiaDrive(fermo).esito,
        ),
        "rete",
      );

      // Back again: the retry timer brings the Drive replica up to date.
      await g.google.riprendi();
      let stato;
      await finché(
        async () => (stato = await nelMotore(app, STATO)).inAttesa === 0,
        40_000,
        "ripresa",
      );
      assert.deepEqual(nomiBlocchi(drive()), nomiBlocchi(await readFile(fileDisco)));

      // The permission is revoked on Google's side: the replica waits for the user.
      g.google.revoca();
      const revocato = await nelMotore(app, salvaLogin() + STATO, "posta2");
      assert.equal(revocato.inAttesa, 1);
      assert.match(copiaDrive(revocato).esito, /permesso/);
      // The next attempt finds the permission dead and forgets it.
      await finché(
        async () => (await permessoConservato(g.portachiavi)) === null,
        40_000,
        "permesso dimenticato",
      );
      stato = await nelMotore(app, STATO);
      assert.match(copiaDrive(stato).esito, /permesso/);
    } finally {
      await app.chiudi();
    }
  } finally {
    await g.chiudi();
  }
});

test("a build without the OAuth client says so and hides Google Drive", async () => {
  const cartelle = await cartelleTemporanee();
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await prepara(app);
      assert.equal(await app.esegui(`return window.__MORVEL_SERVIZI__.google;`), false);
      const r = await app.invoca("google_rinnova", { account: EMAIL });
      assert.equal(r.stato, 400);
      assert.match(r.testo, /^Google Drive non è configurato in questa build di morvel/);
      const consenso = await app.invoca("google_consenso", {
        ambito: "https://www.googleapis.com/auth/drive.file",
        sfida: "x",
        verificatore: "y",
        stato: "z",
      });
      assert.equal(consenso.testo, r.testo);
    } finally {
      await app.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});
