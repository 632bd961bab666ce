// Helpers for the desktop tests of shared Bunches: two or more data folders
// as devices whose native dialogs answer with one shared folder, and the
// steps of the users screens (asking to join, approving, adding the shared
// file and opening it as an invited user, leaving, revoking) done the way a
// person does them, through the interface only.

import { avviaApp } from "./desktop.mjs";
import { apriConPassword, finché, prepara, sceltaDelLuogo, voceAperta } from "./pagina-app.mjs";
import { aggiungiDaDisco } from "./pannello-bunch.mjs";

/**
 * An app on `cartelle` whose native dialogs answer with the folder `luogo`,
 * ready for the page helpers; `env` adds to its environment.
 */
export async function dispositivo(schermo, cartelle, luogo, env = {}) {
  const app = await avviaApp({
    schermo,
    cartelle,
    env: { ...env, MORVEL_PROVA_DIALOGHI: luogo },
  });
  try {
    await prepara(app);
  } catch (e) {
    await app.chiudi();
    throw e;
  }
  return app;
}

/** Where the page is: for the message of a wait that failed. */
export function statoPagina(app) {
  return app.esegui(
    `return {
       hash: location.hash,
       dialogo: document.querySelector("dialog[open]")?.textContent ?? null,
       avviso: document.querySelector(".snackbar")?.textContent ?? null,
     };`,
  );
}

/** The snackbar's text once it holds `parte`. */
export function avviso(app, parte, ms = 30_000) {
  return finché(
    () =>
      app.esegui(
        `const t = document.querySelector(".snackbar:not([data-visto]) > span")?.textContent ?? "";
         return t.includes(arguments[0]) ? t : null;`,
        parte,
      ),
    ms,
    `avviso «${parte}»`,
  );
}

/** The Bunch card whose name is `etichetta`, or the only one, as a script expression. */
function scheda(etichetta) {
  return etichetta === undefined
    ? `document.querySelector(".card--bunch")`
    : `[...document.querySelectorAll(".card--bunch")].find((c) => c.textContent.includes(${JSON.stringify(etichetta)}))`;
}

/** Picks `testo` in the ⋮ menu of the Bunch card named `etichetta` (or of the only one). */
export async function voceScheda(app, testo, etichetta) {
  await app.esegui(`location.hash = "#/cassaforti"; return true;`);
  await finché(
    () =>
      app.esegui(
        `const m = ${scheda(etichetta)}?.querySelector('button[aria-label^="Altre azioni per"]');
         if (!m) return false; m.click(); return true;`,
      ),
    20_000,
    "menu della scheda",
  );
  await voceAperta(app, testo);
}

/** Opens the Bunch named `etichetta` (or the only one) with `password` through the open dialog. */
export async function apri(app, password, etichetta = "") {
  await app.esegui(`location.hash = "#/cassaforti"; return true;`);
  await apriConPassword(app, password, 20_000, etichetta);
}

/** Waits for the login list of the open Bunch and answers its titles. */
export function titoli(app) {
  return finché(
    () =>
      app.esegui(
        `if (location.hash !== "#/login" || document.querySelector("dialog[open]")) return null;
         const e = document.querySelector(".elenco");
         return e ? [...e.querySelectorAll("a.voce .voce__titolo")].map((x) => x.textContent) : null;`,
      ),
    60_000,
    "elenco dei login",
  ).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await statoPagina(app))}`);
  });
}

/**
 * Waits until the work after the open Bunch's opening has ended, as the top
 * bar's synchronisation button shows it: what the opening writes into the
 * replicas by itself (this device's sighting of each one) is there, and an
 * app closed now takes none of it away.
 */
export function aperturaConclusa(app) {
  return finché(
    () => app.esegui(`return document.querySelector("button.sincro")?.dataset.fase === "ferma";`),
    60_000,
    "lavoro dopo l'apertura finito",
  ).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await statoPagina(app))}`);
  });
}

/** Creates a login through the editor; answers the snackbar's text. */
export async function nuovoLogin(app, descrizione, valore) {
  await app.esegui(`location.hash = "#/login/nuovo"; return true;`);
  await finché(
    () =>
      app.esegui(
        `return document.querySelector('form.modulo--login [name="descrizione"]') != null;`,
      ),
    10_000,
    "editor",
  );
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     const valori = f.querySelectorAll(".elemento__valore-input");
     __prova.scrivi(valori[valori.length - 1], arguments[1]);
     // A notice still shown from before is not this save's answer.
     document.querySelector(".snackbar")?.setAttribute("data-visto", "1");
     f.requestSubmit();
     return true;`,
    descrizione,
    valore,
  );
  return finché(
    () =>
      app.esegui(
        `const t = document.querySelector(".snackbar:not([data-visto]) > span")?.textContent ?? "";
         return /^(Login creato|Salvato|Salvataggio non riuscito)/.test(t) ? t : null;`,
      ),
    30_000,
    `salvataggio di «${descrizione}»`,
  );
}

/** Opens the detail of the login titled `titolo` from the list. */
export async function apriDettaglio(app, titolo) {
  await app.esegui(`location.hash = "#/login"; return true;`);
  await finché(
    () =>
      app.esegui(
        `const a = [...document.querySelectorAll(".elenco a.voce")].find((x) => x.querySelector(".voce__titolo")?.textContent === arguments[0]);
         if (!a) return false; a.click(); return true;`,
        titolo,
      ),
    30_000,
    `«${titolo}» nell'elenco`,
  );
}

/** Opens the login titled `titolo` from the list and renames it through its editor. */
export async function rinomina(app, titolo, nuovo) {
  await apriDettaglio(app, titolo);
  await finché(
    () => app.esegui(`return /^#\\/login\\/./.test(location.hash);`),
    10_000,
    "dettaglio",
  );
  await app.esegui(`location.hash = location.hash + "/modifica"; return true;`);
  await finché(
    () =>
      app.esegui(
        `const f = document.querySelector("form.modulo--login"); if (!f) return false;
         __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
         document.querySelector(".snackbar")?.setAttribute("data-visto", "1");
         f.requestSubmit();
         return true;`,
        nuovo,
      ),
    10_000,
    `modifica di «${titolo}»`,
  );
  await avviso(app, "Salvato.");
}

/** On the joining person's device: a request code from the Bunch panel; answers {codice, impronta}. */
export async function chiediDiEntrare(app, nome, password) {
  await finché(
    () => app.esegui(`return __prova.clicca("Chiedi di entrare in un Bunch");`),
    20_000,
    "pulsante della richiesta",
  );
  await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector('[name="nome"]') != null;`),
    10_000,
    "modulo della richiesta",
  );
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('[name="nome"]'), arguments[0]);
     __prova.scrivi(d.querySelector('[name="password"]'), arguments[1]);
     __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[1]);
     const c = d.querySelector('[name="capito"]'); c.checked = true;
     c.dispatchEvent(new Event("change", { bubbles: true }));
     d.querySelector("form").requestSubmit();
     return true;`,
    nome,
    password,
  );
  const richiesta = await finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo();
         const area = d?.querySelector("textarea");
         return area ? { codice: area.value, impronta: d.querySelector(".impronta-grande").textContent } : null;`,
      ),
    60_000,
    "codice di richiesta",
  );
  await app.esegui(`return __prova.clicca("Fatto", __prova.dialogo());`);
  return richiesta;
}

/**
 * On a device with the Bunch open: approves `codice`, fingerprint confirmed,
 * with the permissions ticked in `permessi` ({ invita, amministra }; none unless said).
 */
export async function approva(app, codice, permessi = {}) {
  await voceScheda(app, "Invita…");
  await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector('[name="codice"]') != null;`),
    10_000,
    "dialogo d'invito",
  );
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('[name="codice"]'), arguments[0]);
     const spunta = (nome) => {
       const c = d.querySelector('[name="' + nome + '"]');
       c.checked = true;
       c.dispatchEvent(new Event("change", { bubbles: true }));
     };
     spunta("identica");
     for (const [nome, si] of Object.entries(arguments[1])) if (si) spunta(nome);
     return true;`,
    codice,
    permessi,
  );
  await finché(
    () => app.esegui(`return __prova.clicca("Approva", __prova.dialogo());`),
    5_000,
    "Approva",
  );
  await avviso(app, "Fatto. Ora condividi", 60_000);
}

/** Adds the Bunch file of the shared folder as an existing replica (the native dialog answers it). */
export async function aggiungiReplicaEsistente(app) {
  // The button is on the Bunches screen, where an app with a Bunch open is not.
  await app.esegui(`location.hash = "#/cassaforti"; return true;`);
  await aggiungiDaDisco(app);
  await avviso(app, "aprilo con la sua password");
}

/**
 * On an invited person's device: adds the shared file and opens it (the card
 * named `etichetta`, or the first), confirming the founder.
 */
export async function entraNelBunch(app, password, etichetta = "") {
  await aggiungiReplicaEsistente(app);
  await apri(app, password, etichetta);
  await finché(
    () =>
      app.esegui(
        `return __prova.clicca("È identica: apri", [...document.querySelectorAll("dialog[open]")].pop());`,
      ),
    60_000,
    "primo ingresso",
  ).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await statoPagina(app))}`);
  });
}

/**
 * Opens the Bunch with `password` and leaves it through its card, the new
 * Bunch for the person's own logins in the shared folder. Waits for the
 * notice of a person with no logins of her own, whose new Bunch is empty.
 */
export async function esciDalBunch(app, password) {
  await apri(app, password);
  await titoli(app);
  await voceScheda(app, "Esci dal Bunch…");
  await finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo();
         const p = d?.querySelector('[name="password"]');
         if (!p) return false;
         __prova.scrivi(p, arguments[0]);
         d.querySelector("form").requestSubmit();
         return true;`,
        password,
      ),
    10_000,
    "modulo di uscita",
  );
  await sceltaDelLuogo(app);
  await avviso(app, "Fatto: il Bunch nuovo", 120_000);
}

/** The rows of the users dialog of the open Bunch: name and permission line; the dialog stays open. */
export async function righeUtenti(app, quante) {
  await voceScheda(app, "Utenti…");
  return finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo();
         const righe = d ? [...d.querySelectorAll(".riga-utente")] : [];
         return righe.length === arguments[0]
           ? righe.map((r) => ({
               nome: r.querySelector(".riga-utente__nome").textContent,
               permessi: r.querySelector(".riga-utente__permessi").textContent,
               avviso: r.querySelector(".riga-utente__avviso")?.textContent ?? "",
             }))
           : null;`,
        quante,
      ),
    20_000,
    "utenti",
  );
}
