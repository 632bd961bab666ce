// Helpers for the Bunch panel in the real desktop host: the card's menu and a
// replica row's menu by their visible texts, the snackbar, the confirmation
// dialogs, and the floating synchronisation panel as the user reads it.
// They need the page helpers of pagina-app.mjs (`prepara`).

import { finché, sceltaDelLuogo } from "./pagina-app.mjs";

/** Goes to the Bunch panel and waits for the card of `nome`. */
export async function vaiAlPannello(app, nome) {
  await app.esegui(`location.hash = "#/cassaforti"; return true;`);
  await finché(
    () =>
      app.esegui(
        `return [...document.querySelectorAll(".card--bunch .card__titolo")].some((t) => t.textContent === arguments[0]);`,
        nome,
      ),
    15_000,
    `scheda di «${nome}»`,
  );
}

// Opens the menu under the button whose aria label is `etichetta` (inside
// the element `dove` finds), then clicks the item whose text holds `voce`.
async function sceltaDalMenu(app, dove, etichetta, voce) {
  await finché(
    () =>
      app.esegui(
        `const [dove, etichetta, voce] = arguments;
         const radice = (${dove})();
         const b = radice?.querySelector('button[aria-label="' + CSS.escape(etichetta) + '"]');
         if (!b || document.querySelector("dialog[open]")) return false;
         b.click();
         const v = [...document.querySelectorAll('.menu [role="menuitem"]')].find((x) =>
           x.textContent.includes(voce),
         );
         if (!v) {
           document.querySelector(".menu")?.remove();
           return false;
         }
         v.click();
         return true;`,
        dove,
        etichetta,
        voce,
      ),
    15_000,
    `voce «${voce}»`,
  );
}

/** Clicks `voce` in the card menu of the Bunch named `nome`. */
export function menuScheda(app, nome, voce) {
  return sceltaDalMenu(
    app,
    `() => document.querySelector("#contenuto")`,
    `Altre azioni per ${nome}`,
    voce,
  );
}

/**
 * «Crea una replica» from the card of `nome`, on the disk: the test build's
 * folder dialog answers the folder the app was started with.
 */
export async function creaReplicaSulDisco(app, nome) {
  await menuScheda(app, nome, "Crea una replica");
  await sceltaDelLuogo(app);
}

/** Clicks `voce` in the menu of the replica row described by `descrizione`. */
export function menuRiga(app, descrizione, voce) {
  return sceltaDalMenu(
    app,
    `() => document.querySelector("#contenuto")`,
    `Azioni per la replica ${descrizione}`,
    voce,
  );
}

/** Chooses the disk in the open place choice. */
export function scegliDisco(app) {
  return finché(
    () =>
      app.esegui(
        `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
      ),
    10_000,
    "scelta del luogo",
  );
}

/** «Aggiungi una replica esistente» on the disk: the file the test build's dialog answers. */
export async function aggiungiDaDisco(app) {
  await finché(
    () => app.esegui(`return __prova.clicca("Aggiungi una replica esistente");`),
    20_000,
    "pulsante Aggiungi",
  );
  await scegliDisco(app);
}

/** The rows of the card of `nome`: description, chips and whether it looks dissociated. */
export function righe(app, nome) {
  return app.esegui(
    `const scheda = [...document.querySelectorAll(".card--bunch")].find(
       (s) => s.querySelector(".card__titolo")?.textContent === arguments[0],
     );
     if (!scheda) return null;
     return [...scheda.querySelectorAll(".riga-replica")].map((r) => ({
       descrizione: r.querySelector(".riga-replica__nome")?.textContent,
       chip: [...r.querySelectorAll(".riga-replica__chip .chip")].map((c) => c.textContent.trim()),
       dissociata: r.classList.contains("riga-replica--dissociata"),
       copia: r.dataset.copia,
     }));`,
    nome,
  );
}

/** Waits for a snackbar whose text holds `testo`; answers its whole text. */
export function avvisoCon(app, testo, ms = 30_000) {
  return finché(
    () =>
      app.esegui(
        `const s = document.querySelector(".snackbar > span");
         return s && s.textContent.includes(arguments[0]) ? s.textContent : null;`,
        testo,
      ),
    ms,
    `avviso «${testo}»`,
  );
}

/** Clicks the snackbar's action button. */
export function azioneAvviso(app, testo) {
  return finché(
    () =>
      app.esegui(
        `return __prova.clicca(arguments[0], document.querySelector(".snackbar"));`,
        testo,
      ),
    5_000,
    `azione «${testo}» dell'avviso`,
  );
}

/** Clicks a button of the open dialog once it is there and enabled. */
export function nelDialogo(app, testo, ms = 15_000) {
  return finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo(); return d ? __prova.clicca(arguments[0], d) : false;`,
        testo,
      ),
    ms,
    `pulsante «${testo}» nel dialogo`,
  );
}

/** The synchronisation panel as shown: null when hidden. */
export function pannelloSync(app) {
  return app.esegui(
    `const p = document.querySelector(".pannello-sync");
     if (!p || p.hidden) return null;
     return {
       esito: p.dataset.esito,
       titolo: p.querySelector(".sync__titolo")?.textContent,
       passo: p.querySelector(".sync__passo")?.textContent,
       copie: [...p.querySelectorAll(".sync__copia")].map((c) => ({
         testo: c.querySelector("div > div")?.textContent,
         rimedio: c.querySelector(".sync__rimedio")?.textContent ?? null,
       })),
       pulsanti: [...p.querySelectorAll("button")].map((b) => b.textContent.trim()).filter(Boolean),
     };`,
  );
}

/** Waits until the panel shows a finished synchronisation with outcome `esito`. */
export function pannelloFinito(app, esito, ms = 30_000) {
  return finché(
    async () => {
      const p = await pannelloSync(app);
      return p?.esito === esito ? p : null;
    },
    ms,
    `pannello di sincronizzazione «${esito}»`,
  );
}

/** The texts of the lines of the open dialog's list, or null without a dialog. */
export function righeDialogo(app) {
  return app.esegui(
    `const d = __prova.dialogo();
     return d ? [...d.querySelectorAll(".elenco-righe li > span")].map((x) => x.textContent) : null;`,
  );
}

/** Picks the disk in the open choice of a place (the test build's dialog answers the folder). */
export function sceltaDisco(app) {
  return finché(
    () =>
      app.esegui(
        `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
      ),
    10_000,
    "scelta del luogo",
  );
}

/** «Crea una replica» on the card of `nome`, on the disk; waits until it is made and in sync. */
export async function creaReplicaAllineata(app, nome) {
  await creaReplicaSulDisco(app, nome);
  await avvisoCon(app, "Replica creata e allineata.", 60_000);
}

/** «Aggiungi una replica esistente» from the panel, on the disk; waits for the snackbar with `attesa`. */
export async function aggiungiReplicaDalDisco(app, attesa = "aprilo con la sua password") {
  await finché(
    () => app.esegui(`return __prova.clicca("Aggiungi una replica esistente");`),
    20_000,
    "pulsante Aggiungi",
  );
  await sceltaDisco(app);
  return avvisoCon(app, attesa, 60_000);
}

/**
 * «Cancella il Bunch…» on the card of `nome` through the slow confirmation
 * with `password`: the name, the password, the tick, the countdown and the
 * last question. Answers the lines the confirmation listed and those of the
 * outcome, whose dialog is left open.
 */
export async function cancellaBunchDallaScheda(app, nome, password) {
  await menuScheda(app, nome, "Cancella il Bunch…");
  const righe = await finché(() => righeDialogo(app), 10_000, "conferma");
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('input[type="text"]'), arguments[0]);
     __prova.scrivi(d.querySelector('input[type="password"]'), arguments[1]);
     const c = d.querySelector('input[type="checkbox"]');
     c.checked = true;
     c.dispatchEvent(new Event("change", { bubbles: true }));
     return true;`,
    nome,
    password,
  );
  // The action waits out its countdown; then the last question.
  await nelDialogo(app, "Cancella per sempre", 20_000);
  await finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo();
         return d?.textContent.includes("Ultima conferma") === true && __prova.clicca("Cancella per sempre", d);`,
      ),
    10_000,
    "ultima conferma",
  );
  await finché(
    () =>
      app.esegui(
        `return __prova.dialogo()?.querySelector("h2")?.textContent === arguments[0];`,
        `«${nome}» cancellato`,
      ),
    60_000,
    "esito della cancellazione",
  );
  return { righe, esiti: await righeDialogo(app) };
}

/** Waits until the panel shows no card of `nome` any more. */
export function schedaSparita(app, nome) {
  return finché(
    () =>
      app.esegui(
        `return ![...document.querySelectorAll(".card--bunch .card__titolo")].some((t) => t.textContent === arguments[0]);`,
        nome,
      ),
    10_000,
    "scheda tolta dal pannello",
  );
}
