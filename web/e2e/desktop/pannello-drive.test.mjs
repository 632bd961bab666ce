// The Bunch panel's Google Drive screens through the real desktop host (test
// build) against the fake Google on 127.0.0.1, as a user goes: a Bunch
// created on Drive gets a replica on the disk from its card; its Drive row
// shows the Google id with copy, share and a link to Drive, and the row's
// actions; with Google away a sync leaves the Drive row waiting, and the
// row's «Riprova ora» catches up once it is back; «Bunch su Drive…» lists
// every file morvel sees on Drive, each told for what it is.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { ambienteGoogle, EMAIL } from "../comune/ambiente-google.mjs";
import { avviaApp, avviaXvfb } from "../comune/desktop.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import {
  avvisoCon,
  creaReplicaSulDisco,
  menuScheda,
  pannelloFinito,
  righe,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOME = "Personale";

/** The Drive row of the card, as shown: description, chips, the id block. */
function rigaDrive(app) {
  return app.esegui(
    `const r = [...document.querySelectorAll(".card--bunch .riga-replica")].find((x) =>
       x.querySelector(".id-drive"));
     if (!r) return null;
     const b = r.querySelector(".id-drive");
     return {
       descrizione: r.querySelector(".riga-replica__nome")?.textContent,
       chip: [...r.querySelectorAll(".riga-replica__chip .chip")].map((c) => c.textContent.trim()),
       etichetta: b.querySelector(".id-drive__etichetta")?.textContent,
       id: b.querySelector(".id-drive__id")?.textContent,
       pulsanti: [...r.querySelectorAll("button")].map((x) => x.textContent.trim()).filter(Boolean),
       link: b.querySelector("a")?.getAttribute("href"),
       rel: b.querySelector("a")?.getAttribute("rel"),
       target: b.querySelector("a")?.getAttribute("target"),
       nota: b.querySelector(".id-drive__nota")?.textContent,
     };`,
  );
}

/** The window as it stands, in both themes. */
async function foto(app, nome) {
  await mkdir(SCHERMATE, { recursive: true });
  for (const tema of ["chiaro", "scuro"]) {
    await app.esegui(`document.documentElement.dataset.tema = arguments[0]; return true;`, tema);
    await writeFile(
      resolve(SCHERMATE, `pannello-drive-${nome}-${tema}.png`),
      await app.schermata(),
    );
  }
  await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
}

/** The items of a replica row's menu, read and closed again. */
async function vociMenu(app, descrizione) {
  const voci = await finché(
    () =>
      app.esegui(
        `const b = document.querySelector('button[aria-label="' + CSS.escape("Azioni per la replica " + arguments[0]) + '"]');
         if (!b || document.querySelector("dialog[open]")) return null;
         b.click();
         const v = [...document.querySelectorAll('.menu [role="menuitem"]')].map((x) => x.textContent.trim());
         return v.length > 0 ? v : null;`,
        descrizione,
      ),
    10_000,
    "menu della riga",
  );
  await app.esegui(
    `document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
     document.querySelector(".menu")?.remove();
     return true;`,
  );
  return voci;
}

describe("the Bunch panel with a Google Drive replica", () => {
  let schermo;
  let g;
  let app;
  let idDrive;
  let fileDisco;
  let descrizioneDrive;

  /** The clipboard's text as another program reads it; "" when it holds none. */
  const appunti = () =>
    new Promise((ok) => {
      execFile(
        "xclip",
        ["-selection", "clipboard", "-o"],
        { env: { ...process.env, DISPLAY: schermo.display }, timeout: 5000 },
        (errore, uscita) => ok(errore ? "" : uscita),
      );
    });

  before(async () => {
    schermo = await avviaXvfb();
    g = await ambienteGoogle();
    const cartella = join(g.cartelle.radice, "documenti");
    await mkdir(cartella);
    fileDisco = join(cartella, `${NOME}.morvel`);
    app = await avviaApp({
      schermo,
      cartelle: g.cartelle,
      env: { ...g.env, MORVEL_PROVA_DIALOGHI: cartella },
    });
    await prepara(app);
  });
  after(async () => {
    await app?.chiudi();
    await g?.chiudi();
    await schermo?.chiudi();
  });

  test("a Bunch made on Drive and a disk replica: the Drive row's id, its ways to pass it on, its menu", async () => {
    await creaBunch(app, PASSWORD, undefined, "drive");
    idDrive = (await g.google.fileChiamati(`${NOME}.morvel`))[0]?.id;
    assert.ok(idDrive, "il Bunch è su Drive");
    await vaiAlPannello(app, NOME);
    await creaReplicaSulDisco(app, NOME);
    await avvisoCon(app, "Replica creata e allineata.", 60_000);
    const r = await finché(
      async () => {
        const x = await righe(app, NOME);
        return x?.length === 2 ? x : null;
      },
      10_000,
      "due righe",
    );
    assert.deepEqual(r[1].descrizione, fileDisco);

    const drive = await rigaDrive(app);
    descrizioneDrive = drive.descrizione;
    assert.equal(r[0].descrizione, descrizioneDrive);
    assert.match(descrizioneDrive, new RegExp(`^Google Drive \\(${EMAIL}\\)`));
    // The Bunch was opened from Drive: its row is the one in use.
    assert.ok(drive.chip.includes("In uso"), JSON.stringify(drive.chip));
    assert.equal(drive.etichetta, "ID Google");
    assert.equal(drive.id, idDrive);
    assert.deepEqual(drive.pulsanti, ["Copia ID", "Condividi"]);
    // The test build's links lead to the fake's web pages.
    assert.equal(drive.link, `${g.google.origine}/web/file/d/${idDrive}/view`);
    assert.equal(drive.target, "_blank");
    assert.equal(drive.rel, "noopener noreferrer");
    assert.match(
      drive.nota,
      /^L'ID dice solo dove sta il Bunch: per aprirlo serve comunque la password/,
    );

    await app.esegui(
      `document.querySelector(".id-drive").scrollIntoView({ block: "center" }); return true;`,
    );
    await foto(app, "riga");

    // "Copia ID" copies the id alone; "Condividi", with no share sheet in
    // the desktop app, copies the text that says where the Bunch is (never
    // the password) and the link.
    await app.esegui(`return __prova.clicca("Copia ID", document.querySelector(".id-drive"));`);
    await finché(async () => (await appunti()) === idDrive, 10_000, "ID negli appunti");
    await app.esegui(`return __prova.clicca("Condividi", document.querySelector(".id-drive"));`);
    const condiviso = await finché(
      async () => {
        const t = await appunti();
        return t !== idDrive ? t : null;
      },
      10_000,
      "testo condiviso negli appunti",
    );
    assert.equal(
      condiviso,
      `Replica su Google Drive del Bunch «${NOME}». In morvel: Aggiungi una replica esistente → Google Drive, e incolla questo ID: ${idDrive}\n${drive.link}`,
    );
    assert.ok(!condiviso.includes(PASSWORD));

    // The replica in use cannot be declared dead or deleted from here.
    const voci = await vociMenu(app, descrizioneDrive);
    assert.ok(voci.includes("Dissocia (smetti di sincronizzare)"), JSON.stringify(voci));
    assert.ok(voci.includes("Togli dall'elenco"), JSON.stringify(voci));
    for (const assente of ["Dichiara morta…", "Cancella questa replica…", "Converti in file…"]) {
      assert.ok(!voci.some((v) => v.startsWith(assente)), `${assente} in ${JSON.stringify(voci)}`);
    }
  });

  test("Google away: the Drive row waits with its cause; its «Riprova ora» catches up", async () => {
    await g.google.sospendi();
    // A checksum Drive gave in the last moment and a half still vouches for
    // the cached copy without asking again: let it age first, or a sync
    // started right after the previous test's reads is rightly told aligned.
    await new Promise((ok) => setTimeout(ok, 2_500));
    await menuScheda(app, NOME, "Sincronizza ora");
    const parziale = await pannelloFinito(app, "parziale", 60_000);
    assert.equal(parziale.titolo, `«${NOME}»: allineamento parziale`);
    const inAttesa = await finché(
      async () => {
        const d = await rigaDrive(app);
        return d?.pulsanti.includes("Riprova ora") ? d : null;
      },
      20_000,
      "riga Drive in attesa",
    );
    assert.ok(
      inAttesa.chip.some((c) => c === "Da allineare" || c.startsWith("non vista da")),
      JSON.stringify(inAttesa.chip),
    );

    await g.google.riprendi();
    await finché(
      () =>
        app.esegui(
          `const r = document.querySelector(".id-drive")?.closest(".riga-replica");
           return __prova.clicca("Riprova ora", r);`,
        ),
      10_000,
      "«Riprova ora» nella riga",
    );
    await avvisoCon(app, "Tutte le repliche sono allineate", 60_000);
    const dopo = await finché(
      async () => {
        const d = await rigaDrive(app);
        return d && !d.pulsanti.includes("Riprova ora") ? d : null;
      },
      20_000,
      "riga Drive allineata",
    );
    assert.ok(!dopo.chip.includes("Da allineare"), JSON.stringify(dopo.chip));
  });

  test("«Bunch su Drive…» lists what morvel sees on Drive, each told for what it is", async () => {
    // A copy of the Bunch nobody registered, and a file that is no Bunch.
    const copia = g.google.crea({ name: `${NOME} copia.morvel` }, await readFile(fileDisco), EMAIL);
    const testo = g.google.crea(
      { name: "appunti.txt", mimeType: "text/plain" },
      Buffer.from("non è un Bunch\n"),
      EMAIL,
    );
    await vaiAlPannello(app, NOME);
    await finché(
      () => app.esegui(`return __prova.clicca("Bunch su Drive…");`),
      10_000,
      "pulsante «Bunch su Drive…»",
    );
    const elenco = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const t = d?.querySelector("h2")?.textContent;
           if (!t || !t.endsWith("file su Google Drive")) return null;
           return {
             etichetta: d.getAttribute("aria-label"),
             titolo: t,
             righe: [...d.querySelectorAll(".verifica__riga > span")].map((x) => x.textContent),
           };`,
        ),
      60_000,
      "elenco dei Bunch su Drive",
    );
    assert.equal(elenco.titolo, "3 file su Google Drive");
    const riga = (id) => elenco.righe.find((x) => x.endsWith(` ${id}`));
    assert.match(
      riga(idDrive),
      new RegExp(`^${NOME}\\.morvel — Bunch «${NOME}» \\(\\d+ segmenti\\) · replica già in uso `),
    );
    assert.match(
      riga(copia),
      new RegExp(
        `^${NOME} copia\\.morvel — Bunch «${NOME}» \\(\\d+ segmenti\\) · Bunch tuo, ma questa copia non è fra le repliche `,
      ),
    );
    assert.equal(riga(testo), `appunti.txt — Non è un Bunch di morvel ${testo}`);
    await foto(app, "elenco");
    await finché(
      () => app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`),
      5_000,
      "Chiudi",
    );
  });
});
