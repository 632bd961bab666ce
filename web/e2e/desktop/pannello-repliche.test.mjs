// The Bunch panel through the real desktop host, as a user goes: a Bunch
// created in one folder gets a second replica in another folder from its
// card, is renamed, one replica is preferred, dissociated and brought back
// with the snackbar's «Annulla», and «Sincronizza ora» shows the floating
// synchronisation panel; with a folder moved away a save leaves the panel
// partial with its cause, and «Riprova ora» catches up once it is back; a
// torn tail written outside the app is found by «Verifica e ripara…» and
// repaired, its copy from before kept first; a replica is deleted through
// the slow confirmation; the replica map highlights the replica chosen on
// it. Each step reads both the screen and the disk.
//
// The test build answers a folder dialog with MORVEL_PROVA_DIALOGHI, which
// is fixed for a run of the app: each step that needs another folder starts
// the app again over the same data folder.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { appendFile, mkdir, readdir, readFile, rename, stat } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { corniciDi } from "../comune/motore.mjs";
import {
  apriConPassword,
  apriEditorNuovo,
  creaBunch,
  finché,
  prepara,
} from "../comune/pagina-app.mjs";
import {
  avvisoCon,
  azioneAvviso,
  creaReplicaSulDisco,
  menuRiga,
  menuScheda,
  nelDialogo,
  pannelloFinito,
  pannelloSync,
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

async function apriEAttendi(app, password) {
  await apriConPassword(app, password);
  await finché(
    () => app.esegui(`return location.hash.startsWith("#/login") && !__prova.dialogo();`),
    60_000,
    "Bunch aperto",
  );
}

/** Saves a new login through the editor. */
async function nuovoLogin(app, descrizione, utente, password) {
  await apriEditorNuovo(app);
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     const valori = f.querySelectorAll(".elemento__valore-input");
     __prova.scrivi(valori[0], arguments[1]);
     __prova.scrivi(valori[1], arguments[2]);
     f.requestSubmit();
     return true;`,
    descrizione,
    utente,
    password,
  );
  await finché(
    () =>
      app.esegui(
        `return location.hash.startsWith("#/login/") && !location.hash.endsWith("/nuovo");`,
      ),
    20_000,
    "login salvato",
  );
}

const segmenti = (nomi) => nomi.filter((n) => n.startsWith("seg/")).length;

describe("the Bunch panel on two folder replicas", () => {
  let schermo;
  let cartelle;
  let primo;
  let secondo;
  let fileA;
  let fileB;
  let copie;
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
    copie = join(cartelle.radice, "copie");
    await Promise.all([primo, secondo, copie].map((c) => mkdir(c)));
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
    // A second replica in the same folder is offered only with a word that
    // it protects nothing; choosing another place makes none.
    await vaiAlPannello(app, "Personale");
    await creaReplicaSulDisco(app, "Personale");
    const avvertimento = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo(); return d?.querySelector("h2")?.textContent === "Accanto a un'altra replica" ? d.textContent : null;`,
        ),
      10_000,
      "avvertimento della stessa cartella",
    );
    assert.ok(avvertimento.includes(`c'è già la replica «${fileA}»`), avvertimento);
    assert.ok(avvertimento.includes("non protegge da nulla"), avvertimento);
    await nelDialogo(app, "Scegli un altro posto");
    await finché(() => app.esegui(`return __prova.dialogo() == null;`), 10_000, "dialogo chiuso");
    assert.equal((await righe(app, "Personale")).length, 1);
    await app.chiudi();

    await avvia(secondo);
    await vaiAlPannello(app, "Personale");
    await creaReplicaSulDisco(app, "Personale");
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
  test("a folder moved away, a save, the partial panel with its cause, «Riprova ora»", async () => {
    await apriEAttendi(app, PASSWORD);
    const prima = segmenti(await blocchi(fileA));
    const altrove = `${secondo}-spostata`;
    await rename(secondo, altrove);
    await nuovoLogin(app, "Posta elettronica", "anna@example.org", "prima-password-1");

    // The save reached the first replica; the retry that follows cannot
    // reach the second and shows why, with what to do.
    const dopoSalvataggio = segmenti(await blocchi(fileA));
    assert.ok(dopoSalvataggio > prima);
    const parziale = await pannelloFinito(app, "parziale");
    assert.equal(parziale.titolo, "«Casa»: allineamento parziale");
    assert.deepEqual(parziale.copie, [
      { testo: `${fileA} — allineata`, rimedio: null },
      {
        testo: `${fileB} — la cartella non si trova`,
        rimedio:
          "Come rimediare: se è su un disco esterno o di rete, collegalo e premi «Riprova ora». Se hai spostato la cartella, togli questa replica dall'elenco (pannello Bunch) e aggiungila dal posto nuovo con «Aggiungi una replica esistente».",
      },
    ]);
    assert.deepEqual(parziale.pulsanti.slice(-2), ["Vai alle repliche", "Riprova ora"]);
    assert.ok(segmenti(await blocchi(join(altrove, "Personale.morvel"))) < dopoSalvataggio);

    // The folder is back: «Riprova ora» brings the second replica up to date.
    await rename(altrove, secondo);
    // Every state the panel goes through from here, as the user saw it.
    await app.esegui(
      `const p = document.querySelector(".pannello-sync");
       window.__statiSync = [];
       const annota = () =>
         __statiSync.push({
           nascosto: p.hidden,
           esito: p.dataset.esito,
           titolo: p.querySelector(".sync__titolo")?.textContent,
           copie: [...p.querySelectorAll(".sync__copia > div > div")].map((c) => c.textContent),
         });
       new MutationObserver(annota).observe(p, {
         subtree: true, childList: true, attributes: true, characterData: true,
       });
       return true;`,
    );
    // An automatic retry that fails again the same way may have put the
    // panel away meanwhile: the shell's sync button shows it again. One that
    // started before the folder came back may also finish the job first.
    const come = await finché(
      () =>
        app.esegui(
          `const p = document.querySelector(".pannello-sync");
           if (p.hidden) document.querySelector("button.sincro")?.click();
           if (__prova.clicca("Riprova ora", p)) return "premuto";
           return p.dataset.esito === "ok" ? "già allineata" : null;`,
        ),
      20_000,
      "«Riprova ora» nel pannello",
    );
    // The user's sync shows from its start and brings the second replica the
    // new login (and whatever the opening wrote while the folder was away).
    const ricevuta = await finché(
      () =>
        app.esegui(
          `return __statiSync.find((x) => !x.nascosto && x.copie[1]?.startsWith(arguments[0])) ?? null;`,
          `${fileB} — allineata`,
        ),
      30_000,
      "seconda replica allineata nel pannello",
    ).catch(async (e) => {
      const stati = await app.esegui(`return __statiSync;`);
      throw new Error(`${e.message}: ${JSON.stringify(stati)}`);
    });
    assert.equal(ricevuta.titolo.includes("«Casa»"), true);
    // An automatic retry due at that moment may have brought the files
    // first; then this sync finds nothing left to copy.
    assert.match(ricevuta.copie[1], / — allineata(, \d+ file ricevut[oi])?$/);
    assert.equal(ricevuta.copie[0], `${fileA} — allineata`);
    // Once the work is over the panel leaves by itself (the open Bunch may
    // run an automatic sync of its own right after, which ends in line);
    // shown through the sync button, it stays until closed.
    if (come === "già allineata") {
      await app.esegui(
        `document.querySelector('.pannello-sync button[aria-label="Chiudi"]').click(); return true;`,
      );
    }
    await finché(async () => (await pannelloSync(app)) === null, 20_000, "pannello chiuso");
    await vaiAlPannello(app, "Casa");
    // The open Bunch notes the sync in its own blocks right after: the rows
    // settle once those have spread too.
    await finché(
      async () => (await righe(app, "Casa")).every((x) => !x.chip.includes("Da allineare")),
      20_000,
      "repliche allineate nella scheda",
    );
    assert.deepEqual(await blocchi(fileB), await blocchi(fileA));
  });
  test("a torn tail written outside the app, checked and repaired with its copy from before", async () => {
    await app.chiudi();
    // A frame cut short, as a write that never finished leaves it.
    const sana = await readFile(fileB);
    const intestazione = Buffer.from('{"n":"seg/interrotto","l":4096,"h":"');
    const lunghezza = Buffer.alloc(4);
    lunghezza.writeUInt32BE(intestazione.length + 40);
    await appendFile(fileB, Buffer.concat([lunghezza, intestazione]));
    const danneggiata = await readFile(fileB);
    assert.ok(danneggiata.length > sana.length);

    await avvia(copie);
    await mkdir(join(cartelle.home, "Downloads"), { recursive: true });
    await vaiAlPannello(app, "Casa");
    await menuScheda(app, "Casa", "Verifica e ripara…");
    const rapporto = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const t = d?.querySelector("h2")?.textContent;
           return t && d.querySelector(".verifica__righe") ? { titolo: t, testo: d.textContent } : null;`,
        ),
      60_000,
      "rapporto della verifica",
    );
    assert.match(rapporto.titolo, /^«Casa»: 1 riparazion/);
    assert.ok(rapporto.testo.includes("coda interrotta"), rapporto.testo);

    // «Ripara» asks where the copies from before go (the test build answers
    // the third folder), keeps them, then rewrites the replica.
    await nelDialogo(app, "Ripara");
    await avvisoCon(app, "Riparato: «Casa» è in salute.", 60_000);
    const nomi = await readdir(copie);
    assert.equal(nomi.length, 1, nomi.join(", "));
    assert.match(nomi[0], /^Casa_prima-della-riparazione_.+_1\.morvel$/);
    assert.ok((await readFile(join(copie, nomi[0]))).equals(danneggiata));
    assert.equal((await stat(fileB)).size, sana.length);
    assert.ok((await readFile(fileB)).equals(sana));

    // The report shows again, sound; its log goes where the native save
    // dialog says (the test build answers the third folder), as an export
    // does, and nothing lands in Downloads behind the user's back.
    await finché(
      () => app.esegui(`return __prova.dialogo()?.querySelector("h2")?.textContent;`),
      10_000,
      "nuovo rapporto",
    ).then((t) => assert.equal(t, "«Casa» è in salute"));
    await nelDialogo(app, "Salva il registro");
    const salvato = await avvisoCon(app, "Registro salvato in", 15_000);
    const nome = (await readdir(copie)).find((n) => /^morvel-verifica_.+\.txt$/.test(n));
    assert.ok(nome !== undefined && salvato.includes(join(copie, nome)), salvato);
    const testo = await readFile(join(copie, nome), "utf8");
    assert.ok(testo.endsWith("\n") && testo.includes("Coda interrotta"), testo);
    assert.deepEqual(await readdir(join(cartelle.home, "Downloads")), []);
    await nelDialogo(app, "Chiudi");
  });
  test("a replica deleted through the slow confirmation; the wrong case keeps it disabled", async () => {
    // The manager keeps at least one replica besides the one in use: a
    // third one comes first, in another folder.
    await app.chiudi();
    const terzo = join(cartelle.radice, "terzo");
    await mkdir(terzo);
    await avvia(terzo);
    await vaiAlPannello(app, "Casa");
    await creaReplicaSulDisco(app, "Casa");
    await avvisoCon(app, "Replica creata e allineata.", 60_000);
    await apriEAttendi(app, PASSWORD);
    await vaiAlPannello(app, "Casa");
    // One that is not in use goes.
    const [via, resta] = (await righe(app, "Casa"))[0].chip.includes("In uso")
      ? [fileB, fileA]
      : [fileA, fileB];
    await menuRiga(app, via, "Cancella questa replica…");
    await finché(
      () =>
        app.esegui(`return __prova.dialogo()?.querySelector("form.dialogo--cancella") != null;`),
      10_000,
      "dialogo di cancellazione",
    );
    const stato = (nome) =>
      app.esegui(
        `const f = __prova.dialogo().querySelector("form.dialogo--cancella");
         __prova.scrivi(f.querySelector('input[type="text"]'), arguments[0]);
         const c = f.querySelector('input[type="checkbox"]');
         if (!c.checked) { c.checked = true; c.dispatchEvent(new Event("change", { bubbles: true })); }
         const b = f.querySelector('button[type="submit"]');
         return { disabilitato: b.disabled, testo: b.textContent };`,
        nome,
      );
    // Once the countdown is over only the exact name, case included, enables it.
    await finché(
      async () => (await stato("casa")).testo === "Cancella la replica",
      15_000,
      "fine del conto alla rovescia",
    );
    assert.deepEqual(await stato("casa"), { disabilitato: true, testo: "Cancella la replica" });
    assert.deepEqual(await stato("Casa"), { disabilitato: false, testo: "Cancella la replica" });
    await app.esegui(
      `__prova.dialogo().querySelector("form.dialogo--cancella").requestSubmit(); return true;`,
    );
    await finché(
      () =>
        app.esegui(
          `return __prova.dialogo()?.querySelector("h2")?.textContent === "Ultima conferma";`,
        ),
      10_000,
      "ultima conferma",
    );
    await nelDialogo(app, "Cancella la replica");
    const esito = await finché(
      () =>
        app.esegui(
          `const t = document.querySelector(".snackbar > span")?.textContent ?? "";
           return /cancellata|Non riuscito/.test(t) ? t : null;`,
        ),
      60_000,
      "esito della cancellazione",
    );
    assert.equal(esito, `Replica «${via}» cancellata.`);
    await assert.rejects(stat(via), { code: "ENOENT" });
    assert.ok((await blocchi(resta)).includes("morvel.json"));
    // Its record is gone; the Bunch remembers it as a dead sister.
    const dopo = await finché(
      async () => {
        const x = await righe(app, "Casa");
        return x?.filter((r) => r.copia).length === 2 ? x : null;
      },
      10_000,
      "due repliche dopo la cancellazione",
    );
    assert.deepEqual(
      dopo.filter((r) => r.copia).map((r) => r.descrizione),
      [resta, join(terzo, "Casa.morvel")],
    );
    const morta = dopo.find((r) => !r.copia && r.descrizione === via);
    assert.ok(
      morta?.chip.some((c) => c.startsWith("morta dal")),
      JSON.stringify(dopo),
    );
  });
  test("the replica map, and a replica chosen on it highlighted in the card", async () => {
    await vaiAlPannello(app, "Casa");
    const copie = (await righe(app, "Casa")).filter((r) => r.copia).map((r) => r.copia);
    await app.esegui(
      `const b = document.querySelector('.card--bunch button[aria-label="Mappa delle repliche"]');
       b.click();
       return true;`,
    );
    const nodi = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo()?.querySelector(".dialogo--mappa svg.mappa__svg");
           if (!d) return null;
           return [...d.querySelectorAll("[data-rep]")].map((n) => ({
             sceglibile: n.getAttribute("role") === "button",
             titolo: n.querySelector("title")?.textContent ?? "",
           }));`,
        ),
      10_000,
      "mappa",
    );
    // This device's two replicas can be chosen; the dead one is drawn, not chosen.
    assert.equal(nodi.filter((n) => n.sceglibile).length, 2, JSON.stringify(nodi));
    await app.esegui(
      `const n = [...__prova.dialogo().querySelectorAll('[data-rep][role="button"]')].at(-1);
       n.dispatchEvent(new MouseEvent("click", { bubbles: true }));
       return true;`,
    );
    const evidenziata = await finché(
      () =>
        app.esegui(
          `return __prova.dialogo() ? null : document.querySelector(".riga-replica.evidenziata")?.dataset.copia ?? null;`,
        ),
      10_000,
      "riga evidenziata",
    );
    assert.ok(copie.includes(evidenziata), `${evidenziata} fra ${copie}`);
  });
});
