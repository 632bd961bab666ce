// Who left or was revoked stays out, through the real desktop host: data
// folders as devices sharing one folder, the users screens only.
//
// Anna joins, then leaves with her logins; the founder's next opening gives
// the Bunch a key she lacks, so the shared login he changes afterwards stays
// out of her fresh opening. Then, in another folder, Bruno is revoked and
// the folder is put back to a copy from before the revocation (as a cloud
// client restoring yesterday would): the founder's device says the replica
// went back in time and what it lost, and Bruno stays out: he neither reads
// what the founder writes next nor writes himself. Last, Anna joins as an
// administrator and leaves; her device, through an engine opening from
// before her exit that never reads the folder again, then renames the shared
// login, changes its password and writes a second exit of hers listing that
// write: the founder's device, and a third one opening the folder afresh,
// keep the login as it was and log the write as discarded.
//
// Key derivation runs at the product's own cost.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, moduloMotore, nelMotore } from "../comune/motore.mjs";
import { creaBunch, finché } from "../comune/pagina-app.mjs";
import {
  aggiungiReplicaEsistente,
  aperturaConclusa,
  apri,
  approva,
  avviso,
  chiediDiEntrare,
  dispositivo,
  entraNelBunch,
  esciDalBunch,
  nuovoLogin,
  righeUtenti,
  rinomina,
  titoli,
  voceScheda,
} from "../comune/utenti-desktop.mjs";

const PASSWORD = "Quercia-sul-colle-del-vento-31";
const PW_ANNA = "Anna-ha-una-password-sua-77";
const PW_BRUNO = "Bruno-ha-una-password-sua-88";

let schermo, motore;
const daPulire = [];

before(async () => {
  schermo = await avviaXvfb();
  motore = await moduloMotore(`
    export { Cassaforte } from "./cassaforte";
    export { FileDisco, FileReplica } from "./luoghi";
    export { sostituisciElemento } from "./formato";`);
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
 * the request `nome` makes on her own device, with `permessi`; she adds the
 * shared file and opens it, reading "Posta".
 */
async function invita(m, fondatore, ospite, nome, password, permessi) {
  const richiesta = await con(ospite, (app) => chiediDiEntrare(app, nome, password));
  await con(fondatore, async (app) => {
    await creaBunch(app, PASSWORD);
    await titoli(app);
    assert.equal(await nuovoLogin(app, "Posta", "segreto-della-posta"), "Login creato.");
    await approva(app, richiesta.codice, permessi);
  });
  await con(ospite, async (app) => {
    await entraNelBunch(app, password);
    assert.deepEqual(await titoli(app), ["Posta"]);
    // This device's sighting of the shared file goes in only after the list
    // shows. Without it, an opening here once the person is out (and can
    // write nothing) finds the founder's sighting alone, judges the device
    // an island and opens the replica procedure over the list, at a moment
    // no test can foresee.
    await aperturaConclusa(app);
  });
}

/** The shared folder's one Bunch file, as a full path. */
async function fileDelBunch(luogo) {
  const file = (await readdir(luogo)).filter((n) => n.endsWith(".morvel"));
  assert.equal(file.length, 1, file.join(", "));
  return join(luogo, file[0]);
}

/** The detailed log of «Verifica e ripara…» on the open Bunch; the report is closed again. */
async function registroVerifica(app) {
  await voceScheda(app, "Verifica e ripara…");
  const testo = await finché(
    () =>
      app.esegui(
        `const d = __prova.dialogo();
         return d?.querySelector(".verifica__righe") ? d.querySelector(".verifica__registro pre").textContent : null;`,
      ),
    120_000,
    "registro della verifica",
  );
  await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
  return testo;
}

test("after Anna leaves, the founder's next opening keeps what he writes out of her reach", async () => {
  const m = await mondo("fondatore", "anna");
  await invita(m, m.fondatore, m.anna, "Anna", PW_ANNA);

  // Anna leaves, taking her (no) logins into a Bunch of her own.
  await con(m.anna, (app) => esciDalBunch(app, PW_ANNA));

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
  const file = await fileDelBunch(m.luogo);
  const copia = join(m.luogo, "..", `${basename(file)}.ieri-${process.pid}`);
  await copyFile(file, copia);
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
  await copyFile(copia, file);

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

/**
 * Anna's modified client, in her own app's page: an engine opening of the
 * shared file (`args[0]`) with her password (`args[1]`), made while she is
 * still in and kept in the page, which never reads the folder again and so
 * goes on writing with her keys whatever the folder says.
 */
const APRE_E_TIENE = `
  s.suo = await m.Cassaforte.apri(
    new m.FileReplica(new m.FileDisco(args[0])), args[1], "dispanna", { confermaFondatore: true },
  );
  return s.suo.elenco().map((v) => v.testata.attr.descrizione.v);`;

/**
 * Once she has left through the app, that opening renames "Posta" to
 * `args[2]` and gives it a new password, then writes a second exit of hers,
 * which lists that write. A fresh opening with her password answers the
 * write's segment, how many exits of hers there are, and whether one lists it.
 */
const SCRIVE_DOPO_USCITA = `
  let segmento;
  try {
    const c = s.suo;
    const posta = c.elenco().find((v) => v.testata.attr.descrizione.v === "Posta");
    const testata = c.testataLogin(posta.rec);
    testata.attr.descrizione.v = args[2];
    const corpo = c.corpo(posta.rec);
    const vecchia = corpo.elementi.find((e) => e.valore === "segreto-della-posta");
    m.sostituisciElemento(corpo, vecchia.id, new Date().toISOString(), "di chi è uscita");
    // The block is "seg/" and the name the segment goes by.
    segmento = (await c.salva(posta.rec, testata, corpo)).segmento.nome.slice("seg/".length);
    await c.esci();
  } finally {
    s.suo.chiudi();
  }
  const f = await m.Cassaforte.apri(
    new m.FileReplica(new m.FileDisco(args[0])), args[1], "dispann2", { confermaFondatore: true },
  );
  try {
    const sue = f.statoUtenti().uscite.filter((x) => x.id === f.idUtente);
    return { segmento, uscite: sue.length, elencato: sue.some((x) => x.segmenti.includes(segmento)) };
  } finally {
    f.chiudi();
  }`;

test("a write of Anna's after she left, listed by a second exit of hers, changes nothing for the others", async () => {
  const m = await mondo("fondatore", "anna", "terzo");
  await invita(m, m.fondatore, m.anna, "Anna", PW_ANNA, { invita: true, amministra: true });
  const file = await fileDelBunch(m.luogo);

  const attacco = await con(m.anna, async (app) => {
    await caricaMotore(app, motore);
    assert.deepEqual(await nelMotore(app, APRE_E_TIENE, file, PW_ANNA), ["Posta"]);
    await esciDalBunch(app, PW_ANNA);
    return nelMotore(app, SCRIVE_DOPO_USCITA, file, PW_ANNA, "Posta rubata");
  });
  assert.deepEqual(
    { ...attacco, segmento: typeof attacco.segmento },
    { segmento: "string", uscite: 2, elencato: true },
  );
  const scartato = `Segmento ${attacco.segmento} scartato: scritto da un utente tolto dal Bunch (o uscito), dopo la sua uscita.`;

  // The founder's device, which knew the Bunch before, and a third one opening it afresh.
  await con(m.fondatore, async (app) => {
    await apri(app, PASSWORD, "Personale");
    assert.deepEqual(await titoli(app), ["Posta"]);
    const righe = await righeUtenti(app, 2);
    await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
    assert.match(righe[1].permessi, /uscito dal Bunch/);
    const registro = await registroVerifica(app);
    assert.ok(registro.includes(scartato), registro);
  });
  // Her new Bunch is hers: out of the shared folder, whose first file the
  // third device's dialog answers.
  for (const n of await readdir(m.luogo)) {
    if (n.endsWith(".morvel") && join(m.luogo, n) !== file) await rm(join(m.luogo, n));
  }
  await con(m.terzo, async (app) => {
    await aggiungiReplicaEsistente(app);
    await apri(app, PASSWORD, "Personale");
    assert.deepEqual(await titoli(app), ["Posta"]);
    const registro = await registroVerifica(app);
    assert.ok(registro.includes(scartato), registro);
  });
});
