// The main road in the real desktop host: from an empty start, create a
// Bunch in a folder, add two logins, see them in the list and the table,
// lock, fail and then succeed at opening it again, and find it again after
// a restart of the application with the same data folder; then a close
// while a synchronisation cannot finish asks the user, and "Esci comunque"
// ends the application with code 0.
//
// The test build answers the native folder dialog with the folder given in
// MORVEL_PROVA_DIALOGHI. Key derivation runs at the product's own cost:
// the road takes four derivations in all.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, readdir, rename, symlink, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import {
  apriConPassword,
  apriEditorNuovo,
  creaBunch as creaBunchComune,
  finché,
  prepara,
} from "../comune/pagina-app.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "Tramonto-viola-sul-lago-42!";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await schermo?.chiudi();
});

async function foto(app, nome) {
  for (const tema of ["chiaro", "scuro"]) {
    await app.esegui(`document.documentElement.dataset.tema = arguments[0]; return true;`, tema);
    await writeFile(resolve(SCHERMATE, `strada-${nome}-${tema}.png`), await app.schermata());
  }
  await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
}

const voci = (app) =>
  app.esegui(
    `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
  );

async function nuovoLogin(app, descrizione, utente, password, conGeneratore = false) {
  await apriEditorNuovo(app);
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     const valori = f.querySelectorAll(".elemento__valore-input");
     __prova.scrivi(valori[0], arguments[1]);
     __prova.scrivi(valori[1], arguments[2]);
     return true;`,
    descrizione,
    utente,
    password,
  );
  if (conGeneratore) {
    await foto(app, "editor");
    await app.esegui(
      `document.querySelector('form.modulo--login button[aria-label="Genera una password"]').click(); return true;`,
    );
    await finché(
      () =>
        app.esegui(
          `return __prova.dialogo()?.querySelector(".generatore__password")?.textContent.length === 20;`,
        ),
      10_000,
      "generatore",
    );
    await foto(app, "generatore");
    await app.esegui(`return __prova.clicca("Usa questa", __prova.dialogo());`);
    const generata = await finché(
      () =>
        app.esegui(
          `return __prova.dialogo() ? null : document.querySelectorAll(".elemento__valore-input")[1].value;`,
        ),
      10_000,
      "password generata",
    );
    assert.equal(generata.length, 20);
  }
  const prima = await app.esegui(`return location.hash;`);
  await app.esegui(`document.querySelector("form.modulo--login").requestSubmit(); return true;`);
  await finché(
    () =>
      app.esegui(
        `return location.hash !== arguments[0] && location.hash.startsWith("#/login/") && !location.hash.endsWith("/nuovo");`,
        prima,
      ),
    20_000,
    "login salvato",
  );
}

// Creates "Personale" in the folder the test build's dialog answers with;
// the new Bunch is open when this returns.
function creaBunch(app, conFoto = false) {
  return creaBunchComune(app, PASSWORD, async (app, nome) => {
    assert.equal(nome, "Personale");
    assert.equal(
      await app.esegui(`return __prova.pulsante("Avanti", __prova.dialogo()).disabled;`),
      false,
    );
    if (conFoto) await foto(app, "crea");
  });
}

test("create a Bunch, add logins, lock, reopen, restart", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const env = { MORVEL_PROVA_DIALOGHI: dove };
  try {
    const app = await avviaApp({ schermo, cartelle, env });
    try {
      await prepara(app);
      await creaBunch(app, true);

      const file = await readdir(dove);
      assert.deepEqual(file, ["Personale.morvel"]);
      const testa = (await readFile(join(dove, "Personale.morvel"))).subarray(0, 10);
      assert.equal(testa.toString("latin1"), "MORVEL-F1\n");

      await nuovoLogin(app, "Posta elettronica", "anna@example.org", "prima-password-1");
      await nuovoLogin(app, "Banca", "anna.rossi", "", true);

      await app.esegui(`location.hash = "#/login"; return true;`);
      await finché(async () => (await voci(app)).length === 2, 10_000, "elenco");
      assert.deepEqual(await voci(app), ["Banca", "Posta elettronica"]);
      await foto(app, "elenco");

      await app.esegui(`return __prova.clicca("Tabella");`);
      const righe = await finché(
        () =>
          app.esegui(
            `const r = [...document.querySelectorAll(".tabella__dati tbody tr[data-indice]")]; return r.length ? r.map((x) => x.cells[0].textContent) : null;`,
          ),
        10_000,
        "tabella",
      );
      assert.deepEqual(righe, ["Banca", "Posta elettronica"]);
      await foto(app, "tabella");
      await app.esegui(`return __prova.clicca("Elenco");`);

      // Ctrl+L locks: the Bunch closes and the panel shows its card.
      await app.esegui(
        `document.body.focus(); document.dispatchEvent(new KeyboardEvent("keydown", { key: "l", ctrlKey: true, bubbles: true })); return true;`,
      );
      await finché(
        () =>
          app.esegui(
            `return location.hash === "#/cassaforti" && __prova.pulsante("Apri", document.querySelector(".card--bunch")) != null;`,
          ),
        10_000,
        "bloccato",
      );

      await apriConPassword(app, "password-sbagliata-123");
      const errore = await finché(
        () =>
          app.esegui(
            `const d = __prova.dialogo(); const a = d?.querySelector("[role=status]")?.textContent; return a && a !== "Verifico la password…" ? a : null;`,
          ),
        60_000,
        "esito della password sbagliata",
      );
      assert.equal(errore, "Password sbagliata.");
      assert.ok(await app.esegui(`return __prova.dialogo() != null;`));
      await app.esegui(
        `const d = __prova.dialogo();
         __prova.scrivi(d.querySelector('input[type="password"]'), arguments[0]);
         d.querySelector("form").requestSubmit();
         return true;`,
        PASSWORD,
      );
      await finché(async () => (await voci(app))?.length === 2, 60_000, "riaperto");
    } finally {
      await app.chiudi();
    }

    const dopo = await avviaApp({ schermo, cartelle, env });
    try {
      await prepara(dopo);
      const titolo = await finché(
        () =>
          dopo.esegui(`return document.querySelector(".card--bunch .card__titolo")?.textContent;`),
        20_000,
        "scheda dopo il riavvio",
      );
      assert.equal(titolo, "Personale");
      await apriConPassword(dopo, PASSWORD);
      await finché(async () => (await voci(dopo))?.length === 2, 60_000, "aperto dopo il riavvio");
      assert.deepEqual(await voci(dopo), ["Banca", "Posta elettronica"]);

      // A change leaves a synchronisation pending; with the Bunch's folder
      // gone it cannot finish, so a close is held and the user is asked.
      await nuovoLogin(dopo, "Biblioteca", "anna", "terza-password-3");
      await rename(dove, dove + "-altrove");
      await dopo.invoca("prova:chiudi");
      await finché(
        () =>
          dopo.esegui(
            `const t = __prova.dialogo()?.textContent ?? ""; return t.includes("Sincronizzazione non completata") && t.includes("Una replica non ha ancora ricevuto le ultime modifiche.");`,
          ),
        30_000,
        "dialogo di uscita",
      );
      await foto(dopo, "uscita");
      await dopo
        .esegui(`__prova.clicca("Esci comunque", __prova.dialogo()); return true;`)
        .catch(() => {});
      assert.equal(await dopo.esito(), 0);
    } finally {
      await dopo.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});

// The guards of the road: damaged settings fall back field by field, an
// "Annulla" while the password is checked leaves the Bunch locked, and typed
// changes in an editor hold the window's close until the user chooses.
test("damaged settings, a cancelled opening and a dirty editor at close", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const env = { MORVEL_PROVA_DIALOGHI: dove };
  try {
    const app = await avviaApp({ schermo, cartelle, env });
    try {
      await prepara(app);
      // "abc" minutes once locked every Bunch within seconds.
      await app.esegui(
        `localStorage.setItem("morvel.impostazioni", JSON.stringify({
           lingua: "klingon", tema: "viola", bloccoMinuti: "abc", appuntiSecondi: -30,
           sincroniaMinuti: null, riservata: "sì" }));
         location.reload();
         return true;`,
      );
      await new Promise((ok) => setTimeout(ok, 500));
      await finché(
        () => app.esegui(`return document.querySelector("#app main#contenuto") !== null;`),
        20_000,
        "avvio con le impostazioni danneggiate",
      );
      const scelte = () =>
        app.esegui(
          `return [...document.querySelectorAll(".segmentato[aria-label]")].map((g) => [
             g.getAttribute("aria-label"),
             [...g.querySelectorAll('button[aria-pressed="true"]')].map((b) => b.textContent.trim()),
           ]);`,
        );
      await app.esegui(`location.hash = "#/impostazioni"; return true;`);
      const gruppi = await finché(
        async () => {
          const g = await scelte();
          return g.length >= 4 ? g : null;
        },
        10_000,
        "impostazioni",
      );
      for (const [gruppo, premuti] of gruppi) {
        assert.equal(premuti.length, 1, `una scelta premuta in «${gruppo}»: ${premuti}`);
      }
      assert.ok(
        ["it", "en"].includes(await app.esegui(`return document.documentElement.lang;`)),
        "una lingua conosciuta",
      );
      assert.notEqual(await app.esegui(`return document.documentElement.dataset.tema;`), "viola");

      await prepara(app);
      await app.esegui(`location.hash = "#/impostazioni"; return true;`);
      const blocco = await finché(
        async () => (await scelte()).find(([g]) => g === "Blocco automatico")?.[1],
        10_000,
        "blocco automatico",
      );
      assert.deepEqual(blocco, ["10 min"]);

      await app.esegui(`location.hash = "#/cassaforti"; return true;`);
      await creaBunch(app);
      await new Promise((ok) => setTimeout(ok, 4000));
      assert.equal(await app.esegui(`return location.hash;`), "#/login", "il Bunch resta aperto");

      await app.esegui(
        `document.body.focus(); document.dispatchEvent(new KeyboardEvent("keydown", { key: "l", ctrlKey: true, bubbles: true })); return true;`,
      );
      await finché(
        () =>
          app.esegui(
            `return location.hash === "#/cassaforti" && __prova.pulsante("Apri", document.querySelector(".card--bunch")) != null;`,
          ),
        10_000,
        "bloccato",
      );

      // "Annulla" while the key is derived: nothing opens, not even later.
      await apriConPassword(app, PASSWORD);
      await finché(
        () =>
          app.esegui(
            `return __prova.dialogo()?.querySelector("[role=status]")?.textContent === "Verifico la password…";`,
          ),
        10_000,
        "verifica in corso",
      );
      assert.ok(await app.esegui(`return __prova.clicca("Annulla", __prova.dialogo());`));
      await new Promise((ok) => setTimeout(ok, 8000));
      assert.equal(await app.esegui(`return location.hash;`), "#/cassaforti");
      assert.ok(
        await app.esegui(
          `return __prova.dialogo() == null && __prova.pulsante("Apri", document.querySelector(".card--bunch")) != null;`,
        ),
        "il Bunch resta chiuso",
      );

      await apriConPassword(app, PASSWORD);
      await finché(
        () => app.esegui(`return location.hash === "#/login" && __prova.dialogo() == null;`),
        60_000,
        "aperto",
      );

      // A login being typed holds the close; "Annulla" keeps the text.
      await app.esegui(`location.hash = "#/login/nuovo"; return true;`);
      await finché(
        () =>
          app.esegui(
            `const c = document.querySelector('form.modulo--login [name="descrizione"]');
             return c != null && __prova.scrivi(c, "Bozza da non perdere");`,
          ),
        10_000,
        "editor",
      );
      const dialogoUscita = () =>
        finché(
          () =>
            app.esegui(
              `return (__prova.dialogo()?.textContent ?? "").includes("Il login nuovo «Bozza da non perdere» non è ancora salvato.");`,
            ),
          30_000,
          "dialogo di uscita",
        );
      // The page tells the host of the typing over the channel; a close
      // asked a moment sooner than a person could would pass it.
      await finché(
        async () => (await app.invoca("prova:uscita")).valore === false,
        10_000,
        "uscita trattenuta",
      );
      // The answer can be lost when the exit dialog opens at the same moment;
      // the dialog itself is what is checked.
      await app.invoca("prova:chiudi").catch(() => {});
      await dialogoUscita();
      await foto(app, "uscita-modifiche");
      assert.ok(await app.esegui(`return __prova.clicca("Annulla", __prova.dialogo());`));
      await new Promise((ok) => setTimeout(ok, 1000));
      assert.equal(
        await app.esegui(
          `return __prova.dialogo() == null ? document.querySelector('form.modulo--login [name="descrizione"]')?.value : "dialogo aperto";`,
        ),
        "Bozza da non perdere",
      );

      await app.invoca("prova:chiudi").catch(() => {});
      await dialogoUscita();
      await app
        .esegui(`__prova.clicca("Esci comunque", __prova.dialogo()); return true;`)
        .catch(() => {});
      assert.equal(await app.esito(), 0);
    } finally {
      await app.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});

// One file reached through a symlinked folder is the replica already known:
// adding it again adds nothing and says so.
test("the same file through a symlinked folder is not a second replica", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  const collegamento = join(cartelle.radice, "collegamento");
  await mkdir(dove, { recursive: true });
  await symlink(dove, collegamento);
  try {
    const app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
    try {
      await prepara(app);
      await creaBunch(app);
    } finally {
      await app.chiudi();
    }

    const dopo = await avviaApp({
      schermo,
      cartelle,
      env: { MORVEL_PROVA_DIALOGHI: collegamento },
    });
    try {
      await prepara(dopo);
      await finché(
        () =>
          dopo.esegui(
            `return __prova.clicca("Aggiungi una replica esistente", document.querySelector("main"));`,
          ),
        20_000,
        "pulsante Aggiungi",
      );
      await finché(
        () =>
          dopo.esegui(
            `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
          ),
        10_000,
        "scelta del luogo",
      );
      const avviso = await finché(
        () =>
          dopo.esegui(
            `const t = document.querySelector(".snackbar")?.textContent ?? ""; return t.includes("Personale") ? t : null;`,
          ),
        30_000,
        "avviso",
      );
      assert.match(
        avviso,
        /Questo luogo è già una replica di «Personale»: non c'è nulla da aggiungere\./,
      );
      assert.deepEqual(await readdir(dove), ["Personale.morvel"]);
    } finally {
      await dopo.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});
