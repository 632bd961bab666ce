// The Bunch panel through the real desktop host, as a user goes: a Bunch
// created in one folder gets a second replica in another folder from its
// card, is renamed, one replica is preferred, dissociated and brought back
// with the snackbar's «Annulla», and «Sincronizza ora» shows the floating
// synchronisation panel. Each step reads both the screen and the disk.
//
// The test build answers a folder dialog with MORVEL_PROVA_DIALOGHI, which
// is fixed for a run of the app: each step that needs another folder starts
// the app again over the same data folder.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { corniciDi } from "../comune/motore.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import {
  avvisoCon,
  azioneAvviso,
  menuRiga,
  menuScheda,
  nelDialogo,
  pannelloFinito,
  righe,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";

/** The block names of a replica file, without its own identity block. */
async function blocchi(percorso) {
  return corniciDi(await readFile(percorso))
    .map((c) => c.nome)
    .filter((n) => n !== "copia.json")
    .sort();
}

describe("the Bunch panel on two folder replicas", () => {
  let schermo;
  let cartelle;
  let primo;
  let secondo;
  let fileA;
  let fileB;
  /** The app of the current step; each step closes it. */
  let app;

  const avvia = async (cartellaDialoghi) => {
    app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: cartellaDialoghi } });
    await prepara(app);
  };

  before(async () => {
    schermo = await avviaXvfb();
    cartelle = await cartelleTemporanee();
    primo = join(cartelle.radice, "primo");
    secondo = join(cartelle.radice, "secondo");
    await Promise.all([primo, secondo].map((c) => mkdir(c)));
    fileA = join(primo, "Personale.morvel");
    fileB = join(secondo, "Personale.morvel");
  });
  after(async () => {
    await app?.chiudi();
    await cartelle?.pulisci();
    await schermo?.chiudi();
  });

  test("create, a second replica, rename, prefer, dissociate and undo, sync now", async () => {
    await avvia(primo);
    await creaBunch(app, PASSWORD);
    assert.ok((await blocchi(fileA)).includes("morvel.json"));
    await app.chiudi();

    await avvia(secondo);
    await vaiAlPannello(app, "Personale");
    await menuScheda(app, "Personale", "Crea una replica");
    await finché(
      () =>
        app.esegui(
          `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
        ),
      10_000,
      "scelta del luogo",
    );
    await avvisoCon(app, "Replica creata e allineata.", 60_000);
    assert.deepEqual(await blocchi(fileB), await blocchi(fileA));
    let r = await finché(
      async () => {
        const x = await righe(app, "Personale");
        return x?.length === 2 ? x : null;
      },
      10_000,
      "due righe",
    );
    assert.deepEqual(
      r.map((x) => x.descrizione),
      [fileA, fileB],
    );

    // The name changes on this device only: the files stay as they are.
    const primaDelNome = await readFile(fileA);
    await menuScheda(app, "Personale", "Rinomina");
    await app.esegui(
      `const d = __prova.dialogo();
       __prova.scrivi(d.querySelector('input[type="text"]'), "  Casa  ");
       d.querySelector("form").requestSubmit();
       return true;`,
    );
    await vaiAlPannello(app, "Casa");
    assert.ok((await readFile(fileA)).equals(primaDelNome));

    await menuRiga(app, fileB, "Apri da questa per prima");
    r = await finché(
      async () => {
        const x = await righe(app, "Casa");
        return x?.[1]?.chip.includes("Preferita") ? x : null;
      },
      10_000,
      "replica preferita",
    );
    assert.ok(!r[0].chip.includes("Preferita"));

    // Dissociated, then back through the snackbar's undo.
    await menuRiga(app, fileB, "Dissocia");
    await nelDialogo(app, "Dissocia");
    await avvisoCon(app, "Replica dissociata.");
    r = await righe(app, "Casa");
    assert.equal(r[1].dissociata, true);
    assert.ok(r[1].chip.includes("Dissociata"));
    await azioneAvviso(app, "Annulla");
    await avvisoCon(app, "Replica riassociata");
    r = await finché(
      async () => {
        const x = await righe(app, "Casa");
        return x?.[1]?.dissociata === false ? x : null;
      },
      10_000,
      "replica riassociata",
    );
    assert.ok(!r[1].chip.includes("Dissociata"));

    // A sync the user started shows the panel from its start; it ends in line.
    await menuScheda(app, "Casa", "Sincronizza ora");
    const pannello = await pannelloFinito(app, "ok");
    assert.equal(pannello.titolo, "«Casa»: tutte le repliche sono allineate");
    assert.deepEqual(
      pannello.copie.map((c) => c.testo),
      [`${fileA} — allineata`, `${fileB} — allineata`],
    );
    assert.match(pannello.passo, /^Finito alle \d\d:\d\d/);
    await avvisoCon(app, "Tutte le repliche sono allineate");
    assert.deepEqual(await blocchi(fileB), await blocchi(fileA));
  });
});
