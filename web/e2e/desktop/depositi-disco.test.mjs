// Deposits into the ".morvel" file of a closed Bunch, through the real host:
// one deposit of two new logins and one that changes login "1". Opening the
// Bunch through the app's own dialog applies the first, tells of the second
// as waiting, and lists the new logins; login "1" keeps its password until
// the waiting deposit is confirmed.
//
// Then a stranger's deposit key in place of the Bunch's own, seen from two
// data folders as two devices: the owner's opening says so and writes the
// Bunch's key back, «Depositi ricevuti» shows the Bunch's drop-box code, and
// a colleague's «Deposita un file senza aprire…» asks for that code and
// seals to it.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, nelMotore } from "../comune/motore.mjs";
import { apriConPassword, finché, prepara, pronta } from "../comune/pagina-app.mjs";
import { menuScheda, vaiAlPannello } from "../comune/pannello-bunch.mjs";
import { schermoConGestore } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };
const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");

let schermo, motore;
before(async () => {
  await mkdir(SCHERMATE, { recursive: true });
  ({ schermo, motore } = await schermoConGestore(`
  export { codiceBuca, scriviDeposito } from "./cassaforte";
  export { FileDisco, FileReplica } from "./luoghi";
  export { aBase64url, improntaHex, jsonBlocco, nuovaCoppiaBox } from "./cripto";
`));
});
after(() => schermo?.chiudi());

// The password of login "1" in use, read from the file by a second opening.
const PASSWORD_DI_1 = `
  const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(args[0])), args[1], "prova002", {});
  const inUso = () => c.corpo(c.trovaCodice("1")).elementi.filter((e) => !e.obsoletoDal).map((e) => e.valore);
  try {
    const prima = inUso();
    const attesa = await c.depositiDaConfermare();
    if (args[2]) await c.confermaDeposito(attesa[0].nome);
    return { prima, dopo: inUso(), attesa: attesa.length };
  } finally {
    c.chiudi();
  }`;

test("deposits into a closed Bunch's file arrive at the opening; a change waits", async () => {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-depositi-"));
  const percorso = join(luogo, "Casa.morvel");
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await pronta(app);
      await app.esegui(
        `const i = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
         localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...i, lingua: "it" }));
         return true;`,
      );
      await caricaMotore(app, motore);
      await nelMotore(
        app,
        `const [percorso, password, kdf] = args;
         const registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
         const gestore = new m.Gestore(registro, new m.Fabbrica());
         const copia = { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" };
         const file = await gestore.fabbrica.apriFile(copia);
         const c = await m.Cassaforte.crea(file, { etichetta: "Casa", password, dispositivo: registro.dispositivo, kdf });
         const testata = c.testata;
         c.chiudi();
         await registro.aggiungiCopia(testata, copia);
         await gestore.apri(testata.id, password);
         const t = m.testataVuota();
         t.codice = "1";
         t.attr.descrizione.v = "Banca";
         const corpo = m.corpoVuoto();
         corpo.elementi.push(m.nuovoElemento("password", "vecchia"));
         await gestore.salva(null, t, corpo);
         gestore.chiudi();
         const voce = (codice, valore) => ({ codice, attr: { descrizione: "Deposito " + codice }, elementi: [{ etichetta: "password", valore }] });
         await m.scriviDeposito(file, [voce("a", "x1"), voce("b", "x2")], "ufficio");
         await m.scriviDeposito(file, [voce("1", "nuova")], "ufficio");
         return true;`,
        percorso,
        PASSWORD,
        KDF,
      );

      // The shell reads the registry again and shows the Bunch's card.
      await app.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
      await new Promise((ok) => setTimeout(ok, 500));
      await pronta(app);
      await finché(
        () =>
          app.esegui(
            `const b = [...document.querySelectorAll(".card--bunch button")].find((x) => x.textContent.trim().includes("Apri"));
             if (!b) return false; b.click(); return true;`,
          ),
        20_000,
        "pulsante Apri",
      );
      await finché(
        () =>
          app.esegui(
            `return document.querySelector('dialog[open] input[type="password"]') != null;`,
          ),
        10_000,
        "dialogo Apri",
      );
      await app.esegui(
        `const d = document.querySelector("dialog[open]");
         const i = d.querySelector('input[type="password"]');
         i.value = arguments[0];
         i.dispatchEvent(new Event("input", { bubbles: true }));
         d.querySelector("form").requestSubmit();
         return true;`,
        PASSWORD,
      );
      const avviso = await finché(
        () =>
          app.esegui(
            `const t = document.querySelector(".snackbar")?.textContent ?? ""; return t.includes("Applicat") ? t : null;`,
          ),
        60_000,
        "avviso dei depositi",
      );
      assert.ok(avviso.includes("Applicato 1 deposito: 2 login creati, 0 aggiornati."), avviso);
      assert.ok(
        avviso.includes("1 deposito aspetta la tua conferma: cambierebbe login che ci sono già."),
        avviso,
      );
      for (const tema of ["chiaro", "scuro"]) {
        await app.esegui(
          `document.documentElement.dataset.tema = arguments[0]; return true;`,
          tema,
        );
        await writeFile(resolve(SCHERMATE, `depositi-avviso-${tema}.png`), await app.schermata());
      }
      await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
      const titoli = await finché(
        async () => {
          const v = await app.esegui(
            `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
          );
          return v?.length === 3 ? v : null;
        },
        20_000,
        "elenco con i login depositati",
      );
      assert.deepEqual([...titoli].sort(), ["Banca", "Deposito a", "Deposito b"]);

      await caricaMotore(app, motore);
      assert.deepEqual(await nelMotore(app, PASSWORD_DI_1, percorso, PASSWORD, false), {
        prima: ["vecchia"],
        dopo: ["vecchia"],
        attesa: 1,
      });
      assert.deepEqual(await nelMotore(app, PASSWORD_DI_1, percorso, PASSWORD, true), {
        prima: ["vecchia"],
        dopo: ["nuova"],
        attesa: 1,
      });
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(luogo, { recursive: true, force: true });
  }
});

// Creates the Bunch in `args[0]` through the manager, whose opening makes the
// device remember the deposit key; then puts a stranger's key file, with the
// Bunch's id, in place of the Bunch's own. Answers the Bunch's drop-box code
// as the device remembers it, and the path of its key file.
const CHIAVE_SCAMBIATA = `
  const [percorso, password, kdf] = args;
  const registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
  const gestore = new m.Gestore(registro, new m.Fabbrica());
  const copia = { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" };
  const c = await m.Cassaforte.crea(await gestore.fabbrica.apriFile(copia), {
    etichetta: "Casa", password, dispositivo: registro.dispositivo, kdf,
  });
  const id = c.testata.id;
  await registro.aggiungiCopia(c.testata, copia);
  c.chiudi();
  await gestore.apri(id, password);
  gestore.chiudi();
  const codice = m.codiceBuca(id, registro.voce(id).chiaveDeposito.pubblica);
  const file = new m.FileReplica(new m.FileDisco(percorso));
  const [nome] = await file.elenca("dep");
  const propria = "dep/" + nome;
  await new m.FileDisco(percorso).sostituisciTutto(await file.esportaSenza([propria]));
  const estranea = m.jsonBlocco({
    formato: "morvel-dep/1",
    cassaforte: id,
    pubblica: m.aBase64url(m.nuovaCoppiaBox().pubblica),
    privata: m.aBase64url(m.byteCasuali(72)),
  });
  await new m.FileReplica(new m.FileDisco(percorso)).scriviSeNonEsiste(
    "dep/" + m.improntaHex(estranea) + ".json",
    estranea,
  );
  return { codice, propria };`;

const CHIAVI_NEL_FILE = `
  const file = new m.FileReplica(new m.FileDisco(args[0]));
  return (await file.elenca("dep")).map((n) => "dep/" + n).sort();`;

// A colleague's device: knows the file, not the password.
const SOLO_IL_FILE = `
  const [percorso] = args;
  const registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
  const copia = { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" };
  const testata = await m.Cassaforte.leggiTestata(new m.FileReplica(new m.FileDisco(percorso)));
  await registro.aggiungiCopia(testata, copia);
  return true;`;

// The deposits the owner's key opens, applied by an opening with the password.
const APPLICATI_DAL_PROPRIETARIO = `
  const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(args[0])), args[1], "prova003", {});
  try {
    const r = await c.applicaDepositi();
    return (r?.esiti ?? []).map((e) => ({ da: e.da, creati: e.creati, errore: e.errore ?? null }));
  } finally {
    c.chiudi();
  }`;

const testoDialogo = (app) => app.esegui(`return __prova.dialogo()?.textContent ?? "";`);

test("a stranger's deposit key in the file: the owner is told, a colleague is asked for the code", async () => {
  const cartelle = await cartelleTemporanee();
  const cartelleCollega = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-depositi-"));
  const percorso = join(luogo, "Casa.morvel");
  // What the test build's file dialog answers the colleague's «Deposita…» with.
  const dialoghi = await mkdtemp(join(tmpdir(), "morvel-depositi-scelta-"));
  await writeFile(
    join(dialoghi, "colleghi.json"),
    JSON.stringify([{ id: 7, descrizione: "Posta del reparto", elementi: [] }]),
  );
  let codice, propria;
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await prepara(app);
      await caricaMotore(app, motore);
      ({ codice, propria } = await nelMotore(app, CHIAVE_SCAMBIATA, percorso, PASSWORD, KDF));

      await app.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
      await new Promise((ok) => setTimeout(ok, 500));
      await prepara(app);
      await apriConPassword(app, PASSWORD, 20_000);
      const avviso = await finché(
        () =>
          app.esegui(
            `const t = document.querySelector(".snackbar")?.textContent ?? ""; return t.includes("chiave di deposito") ? t : null;`,
          ),
        60_000,
        "avviso della chiave estranea",
      );
      assert.ok(
        avviso.startsWith("La chiave di deposito nella cartella non è di questo Bunch:"),
        avviso,
      );
      await app.esegui(`return __prova.clicca("Dettagli", document.querySelector(".snackbar"));`);
      await finché(
        () =>
          app.esegui(
            `return __prova.dialogo()?.getAttribute("aria-label") === "Dopo l'apertura" &&
               __prova.dialogo().querySelector('[data-problema="avviso"]') != null;`,
          ),
        10_000,
        "dialogo dei dettagli",
      );
      for (const tema of ["chiaro", "scuro"]) {
        await app.esegui(
          `document.documentElement.dataset.tema = arguments[0]; return true;`,
          tema,
        );
        await writeFile(
          resolve(SCHERMATE, `depositi-chiave-estranea-${tema}.png`),
          await app.schermata(),
        );
      }
      await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
      await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);

      // The Bunch's own key is back beside the stranger's: writers without a code refuse both.
      await caricaMotore(app, motore);
      const chiavi = await nelMotore(app, CHIAVI_NEL_FILE, percorso);
      assert.equal(chiavi.length, 2);
      assert.ok(chiavi.includes(propria), JSON.stringify(chiavi));

      await vaiAlPannello(app, "Casa");
      await menuScheda(app, "Casa", "Depositi ricevuti");
      const mostrato = await finché(
        () => app.esegui(`return __prova.dialogo()?.querySelector(".codice-buca")?.textContent;`),
        10_000,
        "codice di deposito",
      );
      assert.equal(mostrato, codice);
      await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
    } finally {
      await app.chiudi();
    }

    const collega = await avviaApp({
      schermo,
      cartelle: cartelleCollega,
      env: { MORVEL_PROVA_DIALOGHI: dialoghi },
    });
    try {
      await prepara(collega);
      await caricaMotore(collega, motore);
      await nelMotore(collega, SOLO_IL_FILE, percorso);
      await collega.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
      await new Promise((ok) => setTimeout(ok, 500));
      await prepara(collega);
      await vaiAlPannello(collega, "Casa");
      await menuScheda(collega, "Casa", "Deposita un file senza aprire…");
      await finché(
        () => collega.esegui(`return __prova.dialogo()?.querySelector('[name="buca"]') != null;`),
        20_000,
        "campo del codice di deposito",
      );
      assert.ok((await testoDialogo(collega)).includes("La cartella ha 2 chiavi di deposito"));
      await writeFile(resolve(SCHERMATE, "depositi-codice-chiesto.png"), await collega.schermata());
      const invia = (testo) =>
        collega.esegui(
          `const d = __prova.dialogo();
           __prova.scrivi(d.querySelector('[name="buca"]'), arguments[0]);
           d.querySelector("form").requestSubmit();
           return true;`,
          testo,
        );
      await invia("morvel-buca/1:corto");
      await finché(
        async () =>
          (await testoDialogo(collega)).includes(
            "Codice di deposito non valido (atteso «morvel-buca/1:…»).",
          ),
        10_000,
        "codice rifiutato",
      );
      await invia(codice);
      await finché(
        () =>
          collega.esegui(
            `return (document.querySelector(".snackbar")?.textContent ?? "").includes("Deposito scritto in");`,
          ),
        20_000,
        "deposito scritto",
      );
      await caricaMotore(collega, motore);
      assert.deepEqual(await nelMotore(collega, APPLICATI_DAL_PROPRIETARIO, percorso, PASSWORD), [
        { da: "importazione: colleghi.json", creati: ["7"], errore: null },
      ]);
    } finally {
      await collega.chiudi();
    }
  } finally {
    await rm(luogo, { recursive: true, force: true });
    await rm(dialoghi, { recursive: true, force: true });
    await cartelle.pulisci();
    await cartelleCollega.pulisci();
  }
});
