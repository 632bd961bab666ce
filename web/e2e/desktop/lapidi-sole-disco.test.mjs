// A device left with nothing but tombstones, through the real host's
// screens. Two data folders are two devices sharing a folder a cloud client
// would keep in sync ("Dropbox"); the second reaches the Bunch only there.
// The first deletes the Bunch, which turns the shared file into its signed
// tombstone. The second cannot open the Bunch any more, and is not told to:
// its opening records the tombstone, the card says the Bunch was deleted
// elsewhere, and «Togli dall'elenco…» takes it off the list, writing nothing.
//
// The test build answers a folder dialog with MORVEL_PROVA_DIALOGHI, fixed
// for a run of the app: each step that needs another folder starts the app
// again over the same data folder.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { apriConPassword, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import {
  avvisoCon,
  menuScheda,
  nelDialogo,
  pannelloSync,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOME = "Personale";

/** The window as it stands, in both themes. */
async function foto(app, nome) {
  await mkdir(SCHERMATE, { recursive: true });
  for (const tema of ["chiaro", "scuro"]) {
    await app.esegui(`document.documentElement.dataset.tema = arguments[0]; return true;`, tema);
    await writeFile(resolve(SCHERMATE, `lapidi-sole-${nome}-${tema}.png`), await app.schermata());
  }
  await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
}

/** The card of the Bunch as the user reads it: its chip, its banner, its buttons. */
const scheda = (app) =>
  app.esegui(
    `const s = [...document.querySelectorAll(".card--bunch")].find(
       (x) => x.querySelector(".card__titolo")?.textContent === arguments[0]);
     if (!s) return null;
     return {
       chip: [...s.querySelectorAll(".chip")].map((c) => c.textContent.trim()),
       banner: s.querySelector(".banner--lapide span")?.textContent ?? null,
       pulsanti: [...s.querySelectorAll("button")].map((b) => b.textContent.trim()).filter(Boolean),
     };`,
    NOME,
  );

describe("a device whose every replica is a tombstone", () => {
  let schermo;
  let primo;
  let secondo;
  let comune;
  let nuvola;
  let app;

  const avvia = async (cartelle, cartellaDialoghi) => {
    app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: cartellaDialoghi } });
    await prepara(app);
  };
  const chiudi = async () => {
    await app?.chiudi();
    app = undefined;
  };

  before(async () => {
    schermo = await avviaXvfb();
    [primo, secondo] = await Promise.all([cartelleTemporanee(), cartelleTemporanee()]);
    comune = join(primo.radice, "Dropbox");
    await Promise.all([mkdir(join(primo.radice, "documenti")), mkdir(comune)]);
    nuvola = join(comune, `${NOME}.morvel`);
  });
  after(async () => {
    await chiudi();
    await primo?.pulisci();
    await secondo?.pulisci();
    await schermo?.chiudi();
  });

  test("the first device keeps the Bunch in its own folder and the shared one; the second only there", async () => {
    await avvia(primo, join(primo.radice, "documenti"));
    await creaBunch(app, PASSWORD);
    await chiudi();
    await avvia(primo, comune);
    await vaiAlPannello(app, NOME);
    await menuScheda(app, NOME, "Crea una replica");
    await finché(
      () =>
        app.esegui(
          `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
        ),
      10_000,
      "scelta del luogo",
    );
    await avvisoCon(app, "Replica creata e allineata.", 60_000);
    await chiudi();

    await avvia(secondo, comune);
    await finché(
      () => app.esegui(`return __prova.clicca("Aggiungi una replica esistente");`),
      20_000,
      "pulsante Aggiungi",
    );
    await finché(
      () =>
        app.esegui(
          `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
        ),
      10_000,
      "scelta del luogo",
    );
    await avvisoCon(app, "aprilo con la sua password", 60_000);
    await chiudi();
  });

  test("the first device deletes it: the shared file becomes its tombstone", async () => {
    await avvia(primo, comune);
    await vaiAlPannello(app, NOME);
    await menuScheda(app, NOME, "Cancella il Bunch…");
    await finché(() => app.esegui(`return __prova.dialogo() != null;`), 10_000, "conferma");
    await app.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('input[type="text"]'), arguments[0]);
       __prova.scrivi(d.querySelector('input[type="password"]'), arguments[1]);
       const c = d.querySelector('input[type="checkbox"]');
       c.checked = true;
       c.dispatchEvent(new Event("change", { bubbles: true }));
       return true;`,
      NOME,
      PASSWORD,
    );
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
          `«${NOME}» cancellato`,
        ),
      60_000,
      "esito della cancellazione",
    );
    const byte = await readFile(nuvola);
    assert.ok(byte.includes(Buffer.from("lapide.json")), "la replica condivisa è una lapide");
    await nelDialogo(app, "Chiudi");
    await chiudi();
  });

  test("the second device, asked to open it, is shown the tombstone instead and takes the Bunch off its list", async () => {
    const lapide = await readFile(nuvola);
    await avvia(secondo, comune);
    await vaiAlPannello(app, NOME);
    // Nothing here has seen the tombstone yet: the card still offers «Apri».
    await apriConPassword(app, PASSWORD, 20_000);
    const avviso = await avvisoCon(app, "risulta cancellato su un altro dispositivo", 60_000);
    assert.match(avviso, /il pannello Bunch dice da chi e quando/);
    assert.equal(await app.esegui(`return __prova.dialogo() == null;`), true);

    const vista = await finché(
      async () => {
        const s = await scheda(app);
        return s?.banner ? s : null;
      },
      20_000,
      "banner della lapide",
    );
    assert.ok(vista.chip.includes("Cancellato altrove"), JSON.stringify(vista));
    assert.ok(!vista.pulsanti.includes("Apri"), JSON.stringify(vista));
    assert.match(
      vista.banner,
      /^Al posto della replica «.+» c'è una lapide: il Bunch risulta cancellato da «.+» il .+\. Su questo dispositivo non resta nessun'altra replica, quindi nessun dato da cancellare\.$/,
    );
    await app.esegui(`document.querySelector(".snackbar")?.remove(); return true;`);
    await app.esegui(
      `document.querySelector(".banner--lapide").scrollIntoView({ block: "center" }); return true;`,
    );
    await foto(app, "banner");

    // A synchronisation now sends nobody to an opening either.
    await menuScheda(app, NOME, "Sincronizza ora");
    const sync = await finché(
      async () => {
        const p = await pannelloSync(app);
        return p?.esito === "errore" ? p : null;
      },
      60_000,
      "sincronizzazione finita",
    );
    assert.doesNotMatch(JSON.stringify(sync), /apri il Bunch/i);

    await finché(
      () =>
        app.esegui(
          `return __prova.clicca("Togli dall'elenco…", document.querySelector(".banner--lapide"));`,
        ),
      10_000,
      "pulsante Togli dall'elenco",
    );
    await nelDialogo(app, "Togli dall'elenco");
    await finché(
      () =>
        app.esegui(
          `return ![...document.querySelectorAll(".card--bunch .card__titolo")].some((t) => t.textContent === arguments[0]);`,
          NOME,
        ),
      10_000,
      "scheda tolta dal pannello",
    );
    // The device remembers the deletion; the tombstone stays for the others.
    assert.equal(
      await app.esegui(
        `return document.querySelector(".cancellati-qui summary")?.textContent ?? null;`,
      ),
      "1 Bunch cancellato da qui",
    );
    assert.ok((await readFile(nuvola)).equals(lapide), "la lapide è cambiata");
    await chiudi();
  });
});
