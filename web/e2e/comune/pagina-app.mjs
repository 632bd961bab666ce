// Helpers for the pages of the real desktop host in the end-to-end tests:
// waiting for a condition, and the page helpers (clicks by visible text,
// typing that fires the input events the screens listen to) injected once
// the interface is up, in Italian whatever the machine's language.

import { mkdir, writeFile } from "node:fs/promises";
import { resolve } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";

/** Polls `condizione` until it answers a true value, for at most `ms`. */
export async function finché(condizione, ms = 30_000, testo = "condizione") {
  const fine = Date.now() + ms;
  let ultimo;
  while (Date.now() < fine) {
    try {
      const v = await condizione();
      if (v) return v;
      ultimo = v;
    } catch (e) {
      ultimo = e;
    }
    await attendi(150);
  }
  throw new Error(
    `${testo}: non raggiunta (${ultimo instanceof Error ? ultimo.message : JSON.stringify(ultimo)})`,
  );
}

const AIUTI = `
  window.__prova = {
    visibile(el) { return el && el.getClientRects().length > 0; },
    pulsante(testo, dentro = document) {
      return [...dentro.querySelectorAll("button, a")].find(
        (b) => this.visibile(b) && b.textContent.trim().includes(testo),
      );
    },
    clicca(testo, dentro) {
      const b = this.pulsante(testo, dentro);
      if (!b || b.disabled) return false;
      b.click();
      return true;
    },
    scrivi(el, valore) {
      el.focus();
      el.value = valore;
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.dispatchEvent(new Event("change", { bubbles: true }));
      return true;
    },
    dialogo() { return document.querySelector("dialog[open]"); },
  };
  return true;`;

const INTERFACCIA_SU = `return document.querySelector("#app main#contenuto") !== null;`;

/** Waits until the interface is up, as it is (no helpers, no language switch). */
export async function pronta(app) {
  await finché(() => app.esegui(INTERFACCIA_SU), 20_000, "avvio");
}

/**
 * Waits for the interface, switches it to Italian, injects `__prova`, then
 * `altriAiuti` (a script body adding to `window.__prova`) when a test needs more.
 */
export async function prepara(app, altriAiuti) {
  const pronta = () => app.esegui(INTERFACCIA_SU);
  await finché(pronta, 20_000, "avvio");
  const italiano = await app.esegui(
    `const i = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
     if (i.lingua === "it") return true;
     localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...i, lingua: "it" }));
     location.reload();
     return false;`,
  );
  if (!italiano) {
    await attendi(500);
    await finché(pronta, 20_000, "avvio in italiano");
  }
  await app.esegui(AIUTI);
  if (altriAiuti) await app.esegui(altriAiuti);
}

/**
 * Creates a Bunch with `password` through the create dialog, on the disk (in
 * the folder the test build's dialog answers with); the new Bunch is open
 * when this returns. `primaDiInviare(app, nome)` runs with the form filled in,
 * before it is sent: for a test's own checks on the dialog. `tipo` is the
 * place chosen ("drive" when the test runs against the fake Google).
 */
export async function creaBunch(app, password, primaDiInviare, tipo = "disco") {
  await finché(
    () => app.esegui(`return __prova.clicca("Crea un Bunch");`),
    20_000,
    "pulsante Crea",
  );
  const nome = await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector('[name="nome"]')?.value;`),
    10_000,
    "modulo",
  );
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('[name="password"]'), arguments[0]);
     __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[0]);
     const c = d.querySelector('[name="capito"]'); c.checked = true; c.dispatchEvent(new Event("change"));
     return true;`,
    password,
  );
  if (primaDiInviare) await primaDiInviare(app, nome);
  await app.esegui(`__prova.dialogo().querySelector("form").requestSubmit(); return true;`);
  await sceltaDelLuogo(app, tipo);
  await finché(
    () =>
      app.esegui(`return location.hash === "#/login" && document.querySelector(".ed") != null;`),
    60_000,
    "Bunch creato",
  );
}

/** Picks the kind of place `tipo` in the place choice, once it shows. */
export function sceltaDelLuogo(app, tipo = "disco") {
  return finché(
    () =>
      app.esegui(
        `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="' + arguments[0] + '"]'); if (!b) return false; b.click(); return true;`,
        tipo,
      ),
    10_000,
    "scelta del luogo",
  );
}

/** Opens the shell's ⋮ menu and picks the item whose text holds `testo`. */
export async function voceMenu(app, testo) {
  await finché(
    () =>
      app.esegui(
        `const m = document.querySelector('button[aria-label="Menu"]'); if (!m) return false; m.click(); return true;`,
      ),
    10_000,
    "menu",
  );
  await voceAperta(app, testo);
}

/** Picks the item of the open menu whose text holds `testo`. */
export function voceAperta(app, testo) {
  return finché(
    () =>
      app.esegui(
        `const v = [...document.querySelectorAll('[role="menuitem"]')].find((x) => x.textContent.includes(arguments[0]));
         if (!v) return false; v.click(); return true;`,
        testo,
      ),
    10_000,
    `voce «${testo}»`,
  );
}

/**
 * Locks the open Bunch with Ctrl+L and waits for its card's "Apri". In the
 * desktop app a lock ends the page's web process and loads the interface
 * afresh in a new one: the old page is marked first, so that the wait knows
 * the new one from it, and the test helpers are put in the new page.
 */
export async function blocca(app) {
  // The key is pressed after the script has answered: the lock may end the
  // page before the driver reads an answer given later. On a busy machine
  // the driver may still be reading it when the page ends: the script ran
  // whole by then, so the lock is under way all the same.
  await app
    .esegui(
      `window.__primaDelBlocco = true;
       document.body.focus();
       setTimeout(() =>
         document.dispatchEvent(new KeyboardEvent("keydown", { key: "l", ctrlKey: true, bubbles: true })),
       );
       return true;`,
    )
    .catch((e) => {
      if (!String(e.message).includes("Could not parse script result")) throw e;
    });
  // The new page comes once nothing would be lost by it; while something
  // holds it back (a dialog, a job) the old page, helpers and all, stays.
  const nuova = await finché(
    () =>
      app.esegui(
        `return window.__primaDelBlocco !== true && ${INTERFACCIA_SU.replace(/^return /, "")}`,
      ),
    15_000,
    "pagina nuova dopo il blocco",
  ).catch(() => false);
  if (nuova) await prepara(app);
  await finché(
    () =>
      app.esegui(
        `return location.hash === "#/cassaforti" && __prova.pulsante("Apri", document.querySelector(".card--bunch")) != null;`,
      ),
    20_000,
    "Bunch bloccato",
  );
}

/**
 * Presses "Apri" on the Bunch card (the one whose text holds `etichetta`, or
 * the first) and waits for the password field of the dialog it opens.
 */
export async function dialogoApri(app, ms = 10_000, etichetta = "") {
  await finché(
    () =>
      app.esegui(
        `const c = [...document.querySelectorAll(".card--bunch")].find((x) => x.textContent.includes(arguments[0]));
         return c ? __prova.clicca("Apri", c) : false;`,
        etichetta,
      ),
    ms,
    "pulsante Apri",
  );
  await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector('input[type="password"]') != null;`),
    10_000,
    "dialogo Apri",
  );
}

/**
 * Presses "Apri" on the Bunch card (the one whose text holds `etichetta`, or
 * the first) and submits `password` in the dialog it opens.
 */
export async function apriConPassword(app, password, ms = 10_000, etichetta = "") {
  await dialogoApri(app, ms, etichetta);
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('input[type="password"]'), arguments[0]);
     d.querySelector("form").requestSubmit();
     return true;`,
    password,
  );
}

/** Waits until the open Bunch shows its logins with no dialog over them. */
export function bunchAperto(app, ms = 60_000) {
  return finché(
    () => app.esegui(`return location.hash.startsWith("#/login") && !__prova.dialogo();`),
    ms,
    "Bunch aperto",
  );
}

/**
 * The window as it stands, in both themes, as PNG files named
 * `{nome}-chiaro.png` and `{nome}-scuro.png` in artefatti/schermate.
 */
export async function fotoNeiTemi(app, nome) {
  const cartella = resolve(import.meta.dirname, "../../../artefatti/schermate");
  await mkdir(cartella, { recursive: true });
  for (const tema of ["chiaro", "scuro"]) {
    await app.esegui(`document.documentElement.dataset.tema = arguments[0]; return true;`, tema);
    await writeFile(resolve(cartella, `${nome}-${tema}.png`), await app.schermata());
  }
  await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
}

/** Goes to the editor of a new login and waits for its elements. */
export async function apriEditorNuovo(app) {
  await app.esegui(`location.hash = "#/login/nuovo"; return true;`);
  await finché(
    () =>
      app.esegui(
        `return document.querySelector("form.modulo--login .elemento__valore-input") != null;`,
      ),
    10_000,
    "editor",
  );
}

/**
 * A new login through the editor, `descrizione` and the values of its first
 * elements (a user name and a password for a new login); answers the route
 * of its detail once it shows.
 */
export async function nuovoLoginEditor(app, descrizione, valori) {
  await apriEditorNuovo(app);
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     const v = f.querySelectorAll(".elemento__valore-input");
     arguments[1].forEach((x, i) => __prova.scrivi(v[i], x));
     f.requestSubmit();
     return true;`,
    descrizione,
    valori,
  );
  return finché(
    () =>
      app.esegui(
        `return document.querySelector("article.dettaglio") && !location.hash.endsWith("/nuovo") ? location.hash : null;`,
      ),
    20_000,
    "dettaglio",
  );
}
