// Who left or was revoked stays out, through the real desktop host: data
// folders as devices sharing one folder, the users screens only.
//
// Anna joins, then leaves with her logins; the founder's next opening gives
// the Bunch a key she lacks, so the shared login he changes afterwards stays
// out of her fresh opening. Then, in another folder, Bruno is revoked and
// the folder is put back to a copy from before the revocation (as a cloud
// client restoring yesterday would): the founder's device says the replica
// went back in time and what it lost, and Bruno stays out: he neither reads
// what the founder writes next nor writes himself.
//
// Key derivation runs at the product's own cost.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { creaBunch, finché } from "../comune/pagina-app.mjs";
import {
  apri,
  approva,
  avviso,
  chiediDiEntrare,
  dispositivo,
  entraNelBunch,
  nuovoLogin,
  righeUtenti,
  rinomina,
  titoli,
  voceScheda,
} from "../comune/utenti-desktop.mjs";

const PASSWORD = "Quercia-sul-colle-del-vento-31";
const PW_ANNA = "Anna-ha-una-password-sua-77";
const PW_BRUNO = "Bruno-ha-una-password-sua-88";

let schermo;
const daPulire = [];

before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  for (const x of daPulire) await x();
  await schermo?.chiudi();
});

/** A fresh shared folder and a device for each name, removed at the end. */
async function mondo(...nomi) {
  const luogo = await mkdtemp(join(tmpdir(), "morvel-uscita-"));
  daPulire.push(() => rm(luogo, { recursive: true, force: true }));
  const dispositivi = {};
  for (const n of nomi) {
    const cartelle = await cartelleTemporanee();
    daPulire.push(() => cartelle.pulisci());
    dispositivi[n] = () => dispositivo(schermo, cartelle, luogo);
  }
  return { luogo, ...dispositivi };
}

/** Runs `fn` with an app started by `avvia`, closing it whatever happens. */
async function con(avvia, fn) {
  const app = await avvia();
  try {
    return await fn(app);
  } finally {
    await app.chiudi();
  }
}

/**
 * The founder creates "Personale" with the shared login "Posta" (written
 * before there are users, so it belongs to the whole Bunch), then approves
 * the request `nome` makes on her own device; she adds the shared file and
 * opens it, reading "Posta".
 */
async function invita(m, fondatore, ospite, nome, password) {
  const richiesta = await con(ospite, (app) => chiediDiEntrare(app, nome, password));
  await con(fondatore, async (app) => {
    await creaBunch(app, PASSWORD);
    await titoli(app);
    assert.equal(await nuovoLogin(app, "Posta", "segreto-della-posta"), "Login creato.");
    await approva(app, richiesta.codice);
  });
  await con(ospite, async (app) => {
    await entraNelBunch(app, password);
    assert.deepEqual(await titoli(app), ["Posta"]);
  });
}

test("after Anna leaves, the founder's next opening keeps what he writes out of her reach", async () => {
  const m = await mondo("fondatore", "anna");
  await invita(m, m.fondatore, m.anna, "Anna", PW_ANNA);

  // Anna leaves, taking her (no) logins into a Bunch of her own.
  await con(m.anna, async (app) => {
    await apri(app, PW_ANNA);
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
          PW_ANNA,
        ),
      10_000,
      "modulo di uscita",
    );
    await finché(
      () =>
        app.esegui(
          `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
        ),
      10_000,
      "luogo del Bunch nuovo",
    );
    // One login or more: the sentence counts them.
    await avviso(app, "nel Bunch nuovo «", 120_000);
  });

  // The founder opens: her exit arrives, and the opening makes the epoch she never gets.
  await con(m.fondatore, async (app) => {
    await apri(app, PASSWORD);
    await titoli(app);
    const righe = await finché(
      async () => {
        const r = await righeUtenti(app, 2);
        await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
        return r[1].permessi.includes("uscito dal Bunch") && r[1].avviso === "" ? r : null;
      },
      60_000,
      "Anna uscita, e la chiave nuova fatta",
    );
    assert.equal(righe[1].nome, "Anna");
    await rinomina(app, "Posta", "Posta dopo l'uscita");
    await app.esegui(`location.hash = "#/login"; return true;`);
    assert.deepEqual(await titoli(app), ["Posta dopo l'uscita"]);
  });

  // A fresh opening of the Bunch she left, with her own password.
  await con(m.anna, async (app) => {
    await apri(app, PW_ANNA, "Personale");
    const suoi = await titoli(app);
    assert.ok(!suoi.includes("Posta dopo l'uscita"), JSON.stringify(suoi));
  });
});

test("the folder put back to before a revocation: the founder's device says so, and Bruno stays out", async () => {
  const m = await mondo("fondatore", "bruno");
  await invita(m, m.fondatore, m.bruno, "Bruno", PW_BRUNO);
  const [file] = (await readdir(m.luogo)).filter((n) => n.endsWith(".morvel"));
  assert.ok(file, "il file del Bunch nella cartella comune");
  const copia = join(m.luogo, "..", `${file}.ieri-${process.pid}`);
  await copyFile(join(m.luogo, file), copia);
  daPulire.push(() => rm(copia, { force: true }));

  await con(m.fondatore, async (app) => {
    await apri(app, PASSWORD);
    await titoli(app);
    await voceScheda(app, "Utenti…");
    await finché(
      () =>
        app.esegui(
          `const r = [...(__prova.dialogo()?.querySelectorAll(".riga-utente") ?? [])]
             .find((x) => x.querySelector(".riga-utente__nome").textContent === "Bruno");
           return r ? __prova.clicca("Revoca…", r) : false;`,
        ),
      20_000,
      "Revoca… sulla riga di Bruno",
    );
    await finché(
      () => app.esegui(`return __prova.clicca("Revoca", __prova.dialogo());`),
      10_000,
      "conferma della revoca",
    );
    await avviso(app, "«Bruno» non fa più parte del Bunch.", 120_000);
    assert.equal(await nuovoLogin(app, "Dopo la revoca", "segreto-nuovo"), "Login creato.");
  });

  // A cloud client puts yesterday's copy back.
  await copyFile(copia, join(m.luogo, file));

  await con(m.fondatore, async (app) => {
    await apri(app, PASSWORD);
    const detto = await avviso(app, "è tornata indietro nel tempo", 120_000);
    assert.match(detto, /chi è stato tolto resta fuori/);
    assert.match(detto, /Mancano almeno \d+ salvataggi/);
    const righe = await righeUtenti(app, 2);
    assert.deepEqual(righe[1], {
      nome: "Bruno",
      permessi: "nessun permesso sul Bunch · tolto dal Bunch",
      avviso: "",
    });
    await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
    // The card keeps saying it until read.
    await app.esegui(`location.hash = "#/cassaforti"; return true;`);
    await finché(
      () => app.esegui(`return document.querySelector(".banner--indietro")?.textContent ?? null;`),
      20_000,
      "avviso sulla scheda",
    );
    // What he writes now is sealed with the key Bruno never got.
    await rinomina(app, "Posta", "Posta dopo il ritorno");
    await app.esegui(`location.hash = "#/login"; return true;`);
    assert.ok((await titoli(app)).includes("Posta dopo il ritorno"));
  });

  await con(m.bruno, async (app) => {
    await apri(app, PW_BRUNO);
    const suoi = await titoli(app);
    assert.ok(!suoi.includes("Posta dopo il ritorno"), JSON.stringify(suoi));
    assert.match(
      await nuovoLogin(app, "Di Bruno", "suo"),
      /^Salvataggio non riuscito: Non hai la chiave attuale del Bunch: /,
    );
  });
});
