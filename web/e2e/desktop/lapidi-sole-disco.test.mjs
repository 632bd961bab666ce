// A device left with nothing but tombstones, through the real host's
// screens. Two data folders are two devices sharing a folder a cloud client
// would keep in sync ("Dropbox"); the second reaches the Bunch only there.
// The first deletes the Bunch, which turns the shared file into its signed
// tombstone. The second cannot open the Bunch any more, and is not told to:
// its opening records the tombstone, the card says the Bunch was deleted
// elsewhere, and «Togli dall'elenco…» takes it off the list, writing nothing.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { bunchInDueCartelle, dueDispositivi } from "../comune/dispositivi.mjs";
import { apriConPassword, finché, fotoNeiTemi } from "../comune/pagina-app.mjs";
import {
  aggiungiReplicaDalDisco,
  avvisoCon,
  cancellaBunchDallaScheda,
  menuScheda,
  nelDialogo,
  pannelloSync,
  schedaSparita,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOME = "Personale";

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
  let d;
  let nuvola;
  let app;

  before(async () => {
    d = await dueDispositivi();
    nuvola = join(d.comune, `${NOME}.morvel`);
  });
  after(() => d?.pulisci());

  test("the first device keeps the Bunch in its own folder and the shared one; the second only there", async () => {
    await bunchInDueCartelle(d, PASSWORD, NOME);
    app = await d.avvia(d.secondo, d.comune);
    await aggiungiReplicaDalDisco(app);
    await d.chiudi();
  });

  test("the first device deletes it: the shared file becomes its tombstone", async () => {
    app = await d.avvia(d.primo, d.comune);
    await vaiAlPannello(app, NOME);
    await cancellaBunchDallaScheda(app, NOME, PASSWORD);
    const byte = await readFile(nuvola);
    assert.ok(byte.includes(Buffer.from("lapide.json")), "la replica condivisa è una lapide");
    await nelDialogo(app, "Chiudi");
    await d.chiudi();
  });

  test("the second device, asked to open it, is shown the tombstone instead and takes the Bunch off its list", async () => {
    const lapide = await readFile(nuvola);
    app = await d.avvia(d.secondo, d.comune);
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
    await fotoNeiTemi(app, "lapidi-sole-banner");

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
    await schedaSparita(app, NOME);
    // The device remembers the deletion; the tombstone stays for the others.
    assert.equal(
      await app.esegui(
        `return document.querySelector(".cancellati-qui summary")?.textContent ?? null;`,
      ),
      "1 Bunch cancellato da qui",
    );
    assert.ok((await readFile(nuvola)).equals(lapide), "la lapide è cambiata");
    await d.chiudi();
  });
});
