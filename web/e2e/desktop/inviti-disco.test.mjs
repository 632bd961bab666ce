// An invitation between two devices of the real desktop host, through the
// users screens only: two data folders are two devices sharing one folder,
// which the test build's native dialogs answer with. Anna asks to join from
// the Bunch panel; the founder pastes her code in the invitation dialog,
// compares her fingerprint, ticks the box and approves, then shares a new
// login with her for reading. On her device Anna adds the file, confirms the
// founder's fingerprint at her first opening, reads the login and cannot
// change it. Revoked by the founder while her Bunch is open, after a
// synchronisation she can no longer save, and what the founder changes or
// saves afterwards stays out of her list, then and at her next opening.
//
// The tests run in order on the same two devices: each one starts where the
// one before ended. Key derivation runs at the product's own cost.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { dueDispositivi } from "../comune/dispositivi.mjs";
import { creaBunch, finché, fotoNeiTemi } from "../comune/pagina-app.mjs";
import {
  aggiungiReplicaEsistente,
  apri,
  apriDettaglio,
  avviso,
  dispositivo as dispositivoCon,
  nuovoLogin,
  statoPagina,
  titoli,
  voceScheda,
} from "../comune/utenti-desktop.mjs";

const PASSWORD = "Quercia-sul-colle-del-vento-31";
const PW_ANNA = "Anna-ha-una-password-sua-77";

/** The founder's device, Anna's, and the folder both reach. */
let d;
/** What Anna's request screen showed. */
let richiesta;
/** The founder's fingerprint, as the users dialog shows it. */
let improntaFondatore;

before(async () => {
  d = await dueDispositivi();
});
after(() => d?.pulisci());

/** An app on `cartelle` whose native dialogs answer with the shared folder. */
function dispositivo(cartelle) {
  return dispositivoCon(d.schermo, cartelle, d.comune);
}

/** The page in both themes, for a look at the dialogs. */
const foto = (app, nome) => fotoNeiTemi(app, `inviti-${nome}`);

/** Opens the detail of the login titled `titolo`, then answers its "Chi lo vede" text. */
async function dettaglio(app, titolo) {
  await apriDettaglio(app, titolo);
  return finché(
    () => app.esegui(`return document.querySelector(".chi-lo-vede")?.textContent ?? null;`),
    10_000,
    "sezione «Chi lo vede»",
  );
}

test("Anna's request from the panel is approved in the founder's invitation dialog", async () => {
  const suaApp = await dispositivo(d.secondo);
  try {
    await finché(
      () => suaApp.esegui(`return __prova.clicca("Chiedi di entrare in un Bunch");`),
      20_000,
      "pulsante della richiesta",
    );
    await finché(
      () => suaApp.esegui(`return __prova.dialogo()?.querySelector('[name="nome"]') != null;`),
      10_000,
      "modulo della richiesta",
    );
    const pronto = await suaApp.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('[name="nome"]'), "Anna");
       __prova.scrivi(d.querySelector('[name="password"]'), arguments[0]);
       __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[0]);
       const prima = __prova.pulsante("Prepara il codice", d).disabled;
       const c = d.querySelector('[name="capito"]'); c.checked = true;
       c.dispatchEvent(new Event("change", { bubbles: true }));
       return { prima, dopo: __prova.pulsante("Prepara il codice", d).disabled };`,
      PW_ANNA,
    );
    // Without the box about the lost password there is no code.
    assert.deepEqual(pronto, { prima: true, dopo: false });
    await suaApp.esegui(`__prova.dialogo().querySelector("form").requestSubmit(); return true;`);
    richiesta = await finché(
      () =>
        suaApp.esegui(
          `const d = __prova.dialogo();
           const area = d?.querySelector("textarea");
           if (!area) return null;
           return {
             titolo: d.querySelector("h2").textContent,
             codice: area.value,
             impronta: d.querySelector(".impronta-grande").textContent,
             password: [...document.querySelectorAll('input[type="password"]')].map((i) => i.value),
           };`,
        ),
      60_000,
      "codice di richiesta",
    );
    assert.equal(richiesta.titolo, "La tua richiesta");
    assert.match(richiesta.codice, /^morvel-richiesta\/1:/);
    assert.ok(richiesta.impronta.length > 0);
    // The password typed for the request is nowhere left on the page.
    assert.deepEqual(richiesta.password, []);
    await suaApp.esegui(`return __prova.clicca("Fatto", __prova.dialogo());`);
  } finally {
    await suaApp.chiudi();
  }

  const app = await dispositivo(d.primo);
  try {
    await creaBunch(app, PASSWORD);
    await titoli(app);
    await voceScheda(app, "Invita…");
    await finché(
      () => app.esegui(`return __prova.dialogo()?.querySelector('[name="codice"]') != null;`),
      10_000,
      "dialogo d'invito",
    );
    // A damaged code is read as such, with nothing to approve.
    const rotto = await app.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('[name="codice"]'), arguments[0].slice(0, -12));
       return {
         impronta: d.querySelector(".impronta-grande").textContent.trim(),
         spunta: d.querySelector('[name="identica"]').disabled,
         approva: __prova.pulsante("Approva", d).disabled,
       };`,
      richiesta.codice,
    );
    assert.deepEqual(rotto, { impronta: "", spunta: true, approva: true });
    const letto = await app.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('[name="codice"]'), "\\n" + arguments[0] + "\\n");
       return {
         impronta: d.querySelector(".impronta-grande").textContent,
         aiuto: d.querySelector('[name="codice"]').closest(".campo")?.textContent ?? d.textContent,
         approva: __prova.pulsante("Approva", d).disabled,
       };`,
      richiesta.codice,
    );
    assert.equal(letto.impronta, richiesta.impronta);
    assert.match(letto.aiuto, /Richiesta di «Anna»/);
    // The fingerprint is there, but the approval waits for the box.
    assert.equal(letto.approva, true);
    await app.esegui(
      `const c = __prova.dialogo().querySelector('[name="identica"]');
       c.checked = true;
       c.dispatchEvent(new Event("change", { bubbles: true }));
       return true;`,
    );
    await foto(app, "invito");
    await finché(
      () => app.esegui(`return __prova.clicca("Approva", __prova.dialogo());`),
      5_000,
      "Approva",
    );
    const fatto = await avviso(app, "Fatto. Ora condividi", 60_000);

    // The users dialog lists both, the founder with the fingerprint the notice gave.
    await voceScheda(app, "Utenti…");
    const utenti = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const righe = d ? [...d.querySelectorAll(".riga-utente")] : [];
           return righe.length === 2
             ? righe.map((r) => ({
                 nome: r.querySelector(".riga-utente__nome").textContent,
                 permessi: r.querySelector(".riga-utente__permessi").textContent,
                 impronta: r.querySelector(".riga-utente__impronta").textContent,
               }))
             : null;`,
        ),
      20_000,
      "utenti",
    );
    assert.deepEqual(
      utenti.map((u) => [u.nome, u.permessi]),
      [
        ["Proprietario (tu)", "fondatore: tutti i permessi"],
        ["Anna", "nessun permesso sul Bunch"],
      ],
    );
    improntaFondatore = utenti[0].impronta;
    assert.ok(improntaFondatore.length > 0);
    assert.ok(fatto.includes(improntaFondatore), fatto);
    assert.equal(utenti[1].impronta, richiesta.impronta);
    await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);

    // A new login is the founder's own; he shares it with Anna for reading.
    assert.equal(await nuovoLogin(app, "Posta", "segreto-della-posta"), "Login creato.");
    assert.equal(await dettaglio(app, "Posta"), "Chi lo vede Privato: lo vedi solo tu.Condividi…");
    await app.esegui(
      `[...document.querySelectorAll(".chi-lo-vede button")].find((b) => b.textContent.includes("Condividi")).click();
       return true;`,
    );
    await finché(
      () =>
        app.esegui(`
          const s = __prova.dialogo()?.querySelector('select[aria-label="Accesso di Anna"]');
          if (!s) return false;
          __prova.scrivi(s, "lettura");
          __prova.dialogo().querySelector("form").requestSubmit();
          return true;`),
      10_000,
      "dialogo «Chi lo vede»",
    );
    await avviso(app, "Fatto: chi lo vede è aggiornato.");
  } finally {
    await app.chiudi();
  }
  assert.deepEqual(
    (await readdir(d.comune)).filter((n) => n.endsWith(".morvel")).length,
    1,
    "un solo file del Bunch nella cartella comune",
  );
});

test("Anna adds the shared file, opens it with her password after the founder's fingerprint, and only reads", async () => {
  assert.ok(improntaFondatore, "serve l'invito del test precedente");
  const app = await dispositivo(d.secondo);
  try {
    await aggiungiReplicaEsistente(app);
    await apri(app, PW_ANNA);
    const domanda = await finché(
      () =>
        app.esegui(
          `// The question opens over the password dialog.
           const d = [...document.querySelectorAll("dialog[open]")].pop();
           return d && __prova.pulsante("È identica: apri", d)
             ? { titolo: d.querySelector("h2").textContent, testo: d.querySelector(".dialogo__testo").textContent }
             : null;`,
        ),
      60_000,
      "primo ingresso",
    ).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await statoPagina(app))}`);
    });
    assert.equal(domanda.titolo, "Primo ingresso: controlla il fondatore");
    await foto(app, "primo-ingresso");
    assert.ok(
      domanda.testo.includes(`Deve essere IDENTICA a questa: ${improntaFondatore}.`),
      domanda.testo,
    );
    await app.esegui(
      `return __prova.clicca("È identica: apri", [...document.querySelectorAll("dialog[open]")].pop());`,
    );
    assert.deepEqual(await titoli(app), ["Posta"]);

    assert.equal(
      await dettaglio(app, "Posta"),
      "Chi lo vede Di Proprietario, condiviso con: Anna (lettura). Tu puoi solo leggerlo.",
    );
    // The editor's address does not open for a login she may only read: it
    // goes back to the detail and says why (the engine would refuse the save).
    const dettaglioPosta = await app.esegui(`return location.hash;`);
    await app.esegui(`location.hash = location.hash + "/modifica"; return true;`);
    assert.equal(
      await avviso(app, "puoi solo leggerlo"),
      "«Posta»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).",
    );
    assert.equal(await app.esegui(`return location.hash;`), dettaglioPosta);
    assert.equal(
      await app.esegui(`return document.querySelector("form.modulo--login") == null;`),
      true,
    );
  } finally {
    await app.chiudi();
  }
});

test("revoked by the founder, Anna can no longer save nor read what he saves afterwards", async () => {
  assert.ok(improntaFondatore, "serve l'invito del primo test");
  // Anna's device has the Bunch open all along.
  const suaApp = await dispositivo(d.secondo);
  try {
    await apri(suaApp, PW_ANNA);
    assert.deepEqual(await titoli(suaApp), ["Posta"]);
    await revocaEScrivi();
    // A synchronisation on her device brings the revocation in.
    await voceScheda(suaApp, "Sincronizza ora");
    await avviso(suaApp, "Tutte le repliche sono allineate", 60_000);
    await suaApp.esegui(`location.hash = "#/login"; return true;`);
    assert.deepEqual(await titoli(suaApp), ["Posta"]);
    assert.equal(
      await nuovoLogin(suaApp, "Di Anna", "suo"),
      "Salvataggio non riuscito: Non hai la chiave attuale del Bunch: chi amministra ti ha tolto, o il tuo blocco d'accesso non è ancora arrivato in questa replica (sincronizza e riapri).",
    );
  } finally {
    await suaApp.chiudi();
  }

  // Opened again, her Bunch still shows only what she could read before.
  const ancora = await dispositivo(d.secondo);
  try {
    await apri(ancora, PW_ANNA);
    assert.deepEqual(await titoli(ancora), ["Posta"]);
  } finally {
    await ancora.chiudi();
  }
});

/** On the founder's device: Anna revoked, "Posta" changed, a new login saved. */
async function revocaEScrivi() {
  const app = await dispositivo(d.primo);
  try {
    await apri(app, PASSWORD);
    assert.deepEqual(await titoli(app), ["Posta"]);
    await voceScheda(app, "Utenti…");
    await finché(
      () =>
        app.esegui(
          `const r = [...(__prova.dialogo()?.querySelectorAll(".riga-utente") ?? [])]
             .find((x) => x.querySelector(".riga-utente__nome").textContent === "Anna");
           return r ? __prova.clicca("Revoca…", r) : false;`,
        ),
      20_000,
      "Revoca… sulla riga di Anna",
    );
    const conferma = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const b = d && __prova.pulsante("Revoca", d);
           return b ? { titolo: d.querySelector("h2").textContent, pericolo: b.classList.contains("btn--errore") } : null;`,
        ),
      10_000,
      "conferma della revoca",
    );
    assert.deepEqual(conferma, { titolo: "Togliere «Anna» dal Bunch?", pericolo: true });
    await foto(app, "revoca");
    await app.esegui(`return __prova.clicca("Revoca", __prova.dialogo());`);
    await avviso(app, "«Anna» non fa più parte del Bunch.", 120_000);
    await voceScheda(app, "Utenti…");
    const rigaAnna = await finché(
      () =>
        app.esegui(
          `const r = [...(__prova.dialogo()?.querySelectorAll(".riga-utente") ?? [])]
             .find((x) => x.querySelector(".riga-utente__nome").textContent === "Anna");
           return r?.querySelector(".riga-utente__permessi").textContent ?? null;`,
        ),
      10_000,
      "Anna fra gli utenti",
    );
    assert.equal(rigaAnna, "nessun permesso sul Bunch · tolto dal Bunch");
    await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);

    // The founder changes the login Anna could read, and saves a new one.
    await dettaglio(app, "Posta");
    await app.esegui(`location.hash = location.hash + "/modifica"; return true;`);
    await finché(
      () =>
        app.esegui(
          `const f = document.querySelector("form.modulo--login"); if (!f) return false;
           __prova.scrivi(f.querySelector('[name="descrizione"]'), "Posta nuova");
           f.requestSubmit();
           return true;`,
        ),
      10_000,
      "modifica di Posta",
    );
    await avviso(app, "Salvato.");
    assert.equal(await nuovoLogin(app, "Dopo la revoca", "segreto-nuovo"), "Login creato.");
    await app.esegui(`location.hash = "#/login"; return true;`);
    assert.deepEqual((await titoli(app)).sort(), ["Dopo la revoca", "Posta nuova"]);
  } finally {
    await app.chiudi();
  }
}
