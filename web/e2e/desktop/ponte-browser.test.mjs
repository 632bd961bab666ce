// The browser bridge through the real host: a small "browser" written here
// starts the bridge host as a browser would (`morvel chrome-extension://…/`),
// writes length-prefixed frames on its stdin and reads the answers from its
// stdout, while the application runs under Xvfb. With no Bunch open it asks
// the status; it pairs (the dialog shows the four digits and the test clicks
// "Collega"); then, with a Bunch open, it saves typed credentials, which land
// in the Bunch file, finds them for the page and reads their values.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, readdir, stat } from "node:fs/promises";
import { connect } from "node:net";
import { userInfo } from "node:os";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import {
  BINARIO_PROVA,
  ambiente,
  avviaApp,
  avviaXvfb,
  cartelleTemporanee,
} from "../comune/desktop.mjs";
import { ESPORTAZIONI_GESTORE } from "../comune/gestore-pagina.mjs";
import { caricaMotoreSemina } from "../comune/semina.mjs";
import { caricaMotore, moduloMotore, nelMotore } from "../comune/motore.mjs";
import { apriConPassword, blocca, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import { entraNelBunch, titoli } from "../comune/utenti-desktop.mjs";

const ESTENSIONE = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
const PASSWORD_BUNCH = "Tramonto-viola-sul-lago-42!";
const PAGINA = "https://posta.example.org/accesso";
const PASSWORD_FAMIGLIA = "Quercia-sul-colle-del-vento-31";
const PASSWORD_ANNA = "Anna-ha-una-password-sua-77";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

/**
 * The browser's side of native messaging: one bridge host process, frames of
 * a 4-byte little-endian length and the JSON text, one answer per message.
 */
function browserFinto(env) {
  const host = spawn(BINARIO_PROVA, [ESTENSIONE], { env, stdio: ["pipe", "pipe", "pipe"] });
  let ricevuto = Buffer.alloc(0);
  let attesa = null;
  const consegna = () => {
    if (attesa === null || ricevuto.length < 4) return;
    const n = ricevuto.readUInt32LE(0);
    if (ricevuto.length < 4 + n) return;
    const testo = ricevuto.subarray(4, 4 + n).toString("utf8");
    ricevuto = ricevuto.subarray(4 + n);
    const { ok } = attesa;
    attesa = null;
    ok(JSON.parse(testo));
  };
  host.stdout.on("data", (d) => {
    ricevuto = Buffer.concat([ricevuto, d]);
    consegna();
  });
  let errori = "";
  host.stderr.on("data", (d) => (errori += d));
  const uscita = new Promise((ok) => host.on("exit", (codice) => ok(codice)));
  host.on("exit", () => attesa?.ko(new Error(`l'host del ponte è uscito: ${errori}`)));
  let numero = 0;
  return {
    /** Sends `messaggio` (with its own `n`) and waits for its answer. */
    chiedi(messaggio, ms = 30_000) {
      const corpo = Buffer.from(JSON.stringify({ ...messaggio, n: ++numero }), "utf8");
      const intestazione = Buffer.alloc(4);
      intestazione.writeUInt32LE(corpo.length, 0);
      const risposta = new Promise((ok, ko) => {
        attesa = { ok, ko };
        setTimeout(() => ko(new Error(`nessuna risposta a ${messaggio.tipo}`)), ms).unref();
      });
      host.stdin.write(Buffer.concat([intestazione, corpo]));
      consegna();
      return risposta.then((r) => {
        assert.equal(r.n, numero, "la risposta porta il numero della richiesta");
        delete r.n;
        return r;
      });
    },
    /** Closes stdin as the browser does and answers the host's exit code. */
    async chiudi() {
      host.stdin.end();
      const timer = setTimeout(() => host.kill("SIGKILL"), 5000);
      const codice = await uscita;
      clearTimeout(timer);
      return codice;
    },
  };
}

/** The total size of the files under `cartella`. */
async function dimensione(cartella) {
  let totale = 0;
  for (const voce of await readdir(cartella, { recursive: true, withFileTypes: true })) {
    if (voce.isFile()) totale += (await stat(join(voce.parentPath ?? voce.path, voce.name))).size;
  }
  return totale;
}

test("a scripted browser pairs, then saves, finds and fills a login through the bridge", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const env = { MORVEL_PROVA_DIALOGHI: dove };
  let app;
  let browser;
  try {
    app = await avviaApp({ schermo, cartelle, env });
    await prepara(app);
    browser = browserFinto(ambiente(schermo, cartelle, env));

    assert.deepEqual(await browser.chiedi({ tipo: "stato" }), {
      abbinato: false,
      aperto: false,
      bunch: "",
    });
    assert.deepEqual(await browser.chiedi({ tipo: "cerca", url: PAGINA }), {
      errore: "non-abbinato",
    });

    // Pairing: the dialog shows the extension's four digits; "Collega" gives a token.
    const abbinamento = browser.chiedi({ tipo: "abbina", codice: "4821", browser: "Chromium" });
    const cifre = await finché(
      () =>
        app.esegui(`return __prova.dialogo()?.querySelector(".codice-abbinamento")?.textContent;`),
      20_000,
      "dialogo di abbinamento",
    );
    assert.equal(cifre, "4821");
    assert.equal(await app.esegui(`return __prova.clicca("Collega", __prova.dialogo());`), true);
    const { gettone } = await abbinamento;
    assert.equal(typeof gettone, "string");
    assert.ok(gettone.length >= 20);
    const salvati = await app.esegui(`return localStorage.getItem("morvel.browser.abbinati");`);
    assert.ok(!salvati.includes(gettone), "la pagina tiene solo l'impronta del gettone");

    assert.deepEqual(await browser.chiedi({ tipo: "stato", gettone }), {
      abbinato: true,
      aperto: false,
      bunch: "",
    });
    assert.deepEqual(await browser.chiedi({ tipo: "cerca", gettone, url: PAGINA }), {
      errore: "bloccato",
    });

    await creaBunch(app, PASSWORD_BUNCH);
    const stato = await browser.chiedi({ tipo: "stato", gettone });
    assert.deepEqual(stato, { abbinato: true, aperto: true, bunch: "Personale" });

    // The save lands in the Bunch file.
    const prima = await dimensione(dove);
    assert.deepEqual(
      await browser.chiedi({
        tipo: "salva",
        gettone,
        url: PAGINA,
        utente: "anna@example.org",
        password: "Zx9!segreta-del-browser",
      }),
      { esito: "creato", nome: "posta.example.org" },
    );
    assert.ok((await dimensione(dove)) > prima, "il file del Bunch è cresciuto");
    assert.deepEqual(
      await browser.chiedi({
        tipo: "salva",
        gettone,
        url: PAGINA,
        utente: "anna@example.org",
        password: "Zx9!segreta-del-browser",
      }),
      { esito: "uguale", nome: "posta.example.org" },
    );

    const { voci } = await browser.chiedi({ tipo: "cerca", gettone, url: PAGINA });
    assert.equal(voci.length, 1);
    assert.equal(voci[0].nome, "posta.example.org");
    const valori = await browser.chiedi({ tipo: "valori", gettone, url: PAGINA, rec: voci[0].rec });
    assert.deepEqual(valori, { utente: "anna@example.org", password: "Zx9!segreta-del-browser" });
    assert.deepEqual(
      await browser.chiedi({ tipo: "cerca", gettone, url: "https://altro.example.net/" }),
      { voci: [] },
    );

    assert.equal(await browser.chiedi({ tipo: "stato" }).then((r) => r.abbinato), false);
    assert.equal(await browser.chiudi(), 0, "l'host del ponte esce con 0 quando il browser chiude");
    browser = undefined;
  } finally {
    await browser?.chiudi();
    await app?.chiudi();
    await cartelle.pulisci();
  }
});

/** One message through a bridge host of its own, as Chromium sends `sendNativeMessage`. */
async function unMessaggio(env, messaggio, ms) {
  const browser = browserFinto(env);
  try {
    return await browser.chiedi(messaggio, ms);
  } finally {
    await browser.chiudi();
  }
}

/** The application's end of the bridge for this user, as the host finds it. */
function socketPonte(cartelle) {
  const utente = (process.env.USER || userInfo().username).replace(/[^A-Za-z0-9_-]/g, "");
  return join(cartelle.runtime, `morvel-browser-${utente}`);
}

test("bridge scenarios through the real host: boot, pairing text, an app's login, idle connections", async (t) => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const env = { MORVEL_PROVA_DIALOGHI: dove };
  const envPonte = ambiente(schermo, cartelle, env);
  let app;
  const mute = [];
  try {
    await t.test("a request sent while the page boots is answered, not dropped", async () => {
      // Asked from the moment the app's socket exists, while the app starts.
      const avvio = avviaApp({ schermo, cartelle, env });
      let risposta;
      for (;;) {
        risposta = await unMessaggio(envPonte, { tipo: "stato" }, 30_000);
        if (risposta.errore !== "chiusa") break;
        await attendi(20);
      }
      app = await avvio;
      assert.deepEqual(risposta, { abbinato: false, aperto: false, bunch: "" });
      await prepara(app);
    });

    let gettone;
    await t.test(
      "the pairing dialog shows the name without bidi or control characters, focus on «Non collegare»",
      async () => {
        const browser = browserFinto(envPonte);
        try {
          const rifiutato = browser.chiedi({
            tipo: "abbina",
            codice: "1357",
            browser: "Chromium\u202e\u0007",
          });
          const visto = await finché(
            () =>
              app.esegui(
                `const d = __prova.dialogo();
               if (!d?.querySelector(".codice-abbinamento")) return null;
               return { titolo: d.querySelector("h2").textContent, fuoco: document.activeElement?.textContent.trim() };`,
              ),
            20_000,
            "dialogo di abbinamento",
          );
          assert.deepEqual(visto, {
            titolo: "Collegare l'estensione di Chromium?",
            fuoco: "Non collegare",
          });
          // The focused button is the safe one.
          await app.esegui(`document.activeElement.click(); return true;`);
          assert.deepEqual(await rifiutato, { errore: "rifiutato" });

          const abbinamento = browser.chiedi({
            tipo: "abbina",
            codice: "2468",
            browser: "Chromium",
          });
          await finché(
            () => app.esegui(`return __prova.clicca("Collega", __prova.dialogo());`),
            20_000,
          );
          ({ gettone } = await abbinamento);
          assert.equal(typeof gettone, "string");
        } finally {
          await browser.chiudi();
        }
      },
    );

    await t.test("an app's login is never offered to a web page with the same name", async () => {
      await creaBunch(app, PASSWORD_BUNCH);
      // Written into the Bunch's file by the engine: the app's login and the
      // site's, under the same name (".mobile" is a real top-level domain).
      await caricaMotoreSemina(app);
      await nelMotore(
        app,
        `const [percorso, password] = args;
         const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(percorso)), password, "pontetst", {});
         const voce = (url, utente, pw) => {
           const t = m.testataVuota();
           t.codice = utente;
           t.attr.descrizione.v = utente;
           t.attr.urlAccesso.v = url;
           const corpo = m.corpoVuoto();
           corpo.elementi.push(m.nuovoElemento("utente", utente));
           corpo.elementi.push(m.nuovoElemento("password", pw, { segreto: true }));
           return { rec: null, testata: t, corpo };
         };
         await c.salvaMolti([
           voce("android://it.banca.mobile", "anna-app", "pw-dell-app"),
           voce("https://it.banca.mobile", "bruno-sito", "pw-del-sito"),
         ]);
         c.chiudi();
         return true;`,
        join(dove, "Personale.morvel"),
        PASSWORD_BUNCH,
      );
      // Locked and opened again, the page reads the file anew.
      await blocca(app);
      await apriConPassword(app, PASSWORD_BUNCH, 20_000);
      await finché(() => app.esegui(`return location.hash === "#/login";`), 60_000, "Bunch aperto");
      const pagina = "https://it.banca.mobile/accesso";
      const trovati = await unMessaggio(envPonte, { tipo: "cerca", gettone, url: pagina });
      assert.deepEqual(
        trovati.voci?.map((v) => v.utente),
        ["bruno-sito"],
        JSON.stringify(trovati),
      );
      assert.deepEqual(
        await unMessaggio(envPonte, {
          tipo: "verifica",
          gettone,
          url: pagina,
          utente: "anna-app",
          password: "pw-dell-app",
        }),
        { tipo: "nuovo", nome: "it.banca.mobile" },
      );
    });

    await t.test("silent connections do not shut the extension out", async () => {
      const percorso = socketPonte(cartelle);
      // Opened one after the other, each once the app has taken the last:
      // a full queue of connections not yet taken answers EAGAIN.
      const apri = () =>
        new Promise((ok, ko) => {
          const s = connect(percorso, () => ok(s));
          s.on("error", ko);
        });
      while (mute.length < 300) {
        try {
          mute.push(await apri());
        } catch (e) {
          if (e.code !== "EAGAIN") throw e;
          await attendi(20);
        }
      }
      assert.deepEqual(await unMessaggio(envPonte, { tipo: "stato", gettone }, 30_000), {
        abbinato: true,
        aperto: true,
        bunch: "Personale",
      });
    });

    await t.test(
      "a login this user may only read answers «sola-lettura» and stays as it was",
      async () => {
        // The founder is a device of its own: the engine in the page with a
        // registry kept in memory. He writes a shared Bunch into the folder
        // the native dialogs answer with (the open-file dialog answers the
        // first file by name: "Famiglia" before "Personale"), invites Anna
        // and shares his login with her for reading.
        const pagina = "https://famiglia.example.org/accesso";
        await caricaMotore(
          app,
          await moduloMotore(`${ESPORTAZIONI_GESTORE}
            export { ArchivioMemoria } from "./registro";
            export { creaRichiesta } from "./utenti";`),
        );
        await nelMotore(
          app,
          `const [percorso, password, pwAnna, url, kdf] = args;
           const registro = await m.Registro.carica(new m.ArchivioMemoria(), m.byteCasuali);
           const gestore = new m.Gestore(registro, new m.Fabbrica());
           const copia = { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" };
           const nuova = await m.Cassaforte.crea(await gestore.fabbrica.apriFile(copia), {
             etichetta: "Famiglia", password, dispositivo: registro.dispositivo, kdf,
           });
           const testata = nuova.testata;
           nuova.chiudi();
           await registro.aggiungiCopia(testata, copia);
           const c = await gestore.apri(testata.id, password);
           try {
             await gestore.attivaUtenti("Marco");
             const r = await m.creaRichiesta("Anna", pwAnna, kdf);
             await gestore.approva(r.codice, r.impronta, { invita: false, amministra: false });
             const t = m.testataVuota();
             t.codice = "1";
             t.attr.descrizione.v = "Casa";
             t.attr.urlAccesso.v = url;
             const corpo = m.corpoVuoto();
             corpo.elementi.push(m.nuovoElemento("utente", "casa@example.org"));
             corpo.elementi.push(m.nuovoElemento("password", "pw-della-casa", { segreto: true }));
             const rec = await gestore.salva(null, t, corpo);
             const anna = c.utenti().find((u) => u.nome === "Anna");
             await gestore.condividi(rec, { [anna.id]: "lettura" });
             await gestore.attendiDiffusioni();
           } finally {
             gestore.chiudi();
           }
           return true;`,
          join(dove, "Famiglia.morvel"),
          PASSWORD_FAMIGLIA,
          PASSWORD_ANNA,
          pagina,
          { ops: 1, mem: 8192 },
        );

        // This device is Anna's: she adds the shared file and opens it.
        await entraNelBunch(app, PASSWORD_ANNA, "Famiglia");
        assert.deepEqual(await titoli(app), ["Casa"]);
        assert.deepEqual(await unMessaggio(envPonte, { tipo: "stato", gettone }), {
          abbinato: true,
          aperto: true,
          bunch: "Famiglia",
        });
        const { voci } = await unMessaggio(envPonte, { tipo: "cerca", gettone, url: pagina });
        assert.deepEqual(
          voci?.map((v) => [v.nome, v.utente]),
          [["Casa", "casa@example.org"]],
        );

        // Her browser saw a new password typed for that login: the answer is
        // the code the extension understands, and the login is untouched.
        assert.deepEqual(
          await unMessaggio(envPonte, {
            tipo: "salva",
            gettone,
            url: pagina,
            utente: "casa@example.org",
            password: "Una-nuova-scritta-da-Anna-9",
          }),
          { errore: "sola-lettura" },
        );
        assert.deepEqual(
          await unMessaggio(envPonte, { tipo: "valori", gettone, url: pagina, rec: voci[0].rec }),
          { utente: "casa@example.org", password: "pw-della-casa" },
        );
      },
    );
  } finally {
    for (const s of mute) s.destroy();
    await app?.chiudi();
    await cartelle.pulisci();
  }
});
