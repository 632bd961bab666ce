// The web app's roads through a file of the computer, in Chromium over the
// built dist/: the file pickers are replaced by functions answering real
// handles from a private-storage folder "e2e-cartella" (they clone into
// IndexedDB and hold read-write permission), so a picked file behaves as one
// on the disk would. Also: a withdrawn permission, two pages appending to
// one Bunch at once, and the moved open-and-save file ("L'ho spostato…").

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { resolve } from "node:path";
import { avviaChromium } from "../comune/chromium.mjs";
import { finché } from "../comune/pagina-app.mjs";
import { avviaServer } from "../comune/server-statico.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const PASSWORD = "Tramonto-viola-sul-lago-42!";

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaChromium();
  await mkdir(SCHERMATE, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function nuovoContesto({ tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
  });
  await contesto.addInitScript(
    (impostazioni) => {
      if (localStorage.getItem("morvel.impostazioni") === null)
        localStorage.setItem("morvel.impostazioni", impostazioni);
    },
    JSON.stringify({ lingua: "it", tema }),
  );
  return contesto;
}

/** Pickers that answer handles of the private-storage folder "e2e-cartella". */
function pickerFinti() {
  const cartella = async () =>
    (await navigator.storage.getDirectory()).getDirectoryHandle("e2e-cartella", { create: true });
  window.showSaveFilePicker = async (o) =>
    (await cartella()).getFileHandle(o?.suggestedName ?? "Senza nome.morvel", { create: true });
  window.showOpenFilePicker = async () => [
    await (await cartella()).getFileHandle(window.e2eFileScelto ?? "Personale.morvel"),
  ];
  window.showDirectoryPicker = async () => cartella();
}

async function sceltaDelLuogo(pagina, nome = "Personale") {
  // The empty panel has its own button; once it lists a Bunch, "Nuovo Bunch".
  await pagina
    .getByRole("button", { name: nome === "Personale" ? "Crea un Bunch" : "Nuovo Bunch" })
    .first()
    .click();
  const d = pagina.locator("dialog[open]");
  await d.locator('[name="nome"]').fill(nome);
  await d.locator('[name="password"]').fill(PASSWORD);
  await d.locator('[name="ripeti"]').fill(PASSWORD);
  await d.locator('[name="capito"]').check();
  await d.locator("form").evaluate((f) => f.requestSubmit());
  await pagina.waitForSelector("dialog[open] .scelta");
}

async function creaIn(pagina, tipo, nome = "Personale") {
  if (nome === "Personale") {
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
  } else {
    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
  }
  await sceltaDelLuogo(pagina, nome);
  await pagina.locator(`dialog[open] .scelta[data-tipo="${tipo}"]`).click();
  await pagina.waitForFunction(
    () => location.hash === "#/login" && document.querySelector(".ed") !== null,
    null,
    { timeout: 60_000 },
  );
}

async function compilaLogin(pagina, descrizione, utente, password) {
  await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
  const f = pagina.locator("form.modulo--login");
  await f.locator('[name="descrizione"]').fill(descrizione);
  const valori = f.locator(".elemento__valore-input");
  await valori.nth(0).fill(utente);
  await valori.nth(1).fill(password);
  return f;
}

const salvato = (pagina) =>
  pagina.waitForFunction(
    () => location.hash.startsWith("#/login/") && !location.hash.endsWith("/nuovo"),
    null,
    { timeout: 60_000 },
  );

async function nuovoLogin(pagina, descrizione, utente, password) {
  const f = await compilaLogin(pagina, descrizione, utente, password);
  await f.evaluate((x) => x.requestSubmit());
  await salvato(pagina);
}

const voci = (pagina) =>
  pagina
    .locator(".elenco a.voce .voce__titolo")
    .evaluateAll((v) => v.map((x) => x.textContent).sort());

async function apriConPassword(pagina) {
  await pagina.locator(".card--bunch").getByRole("button", { name: "Apri", exact: true }).click();
  const d = pagina.locator("dialog[open]");
  await d.locator('input[type="password"]').fill(PASSWORD);
  await d.locator("form").evaluate((f) => f.requestSubmit());
}

async function apertoConVoci(pagina, n) {
  await pagina.waitForFunction((n) => document.querySelectorAll(".elenco a.voce").length === n, n, {
    timeout: 60_000,
  });
}

/** The picked file's bytes, read from the private storage. */
const fileScelto = (pagina, nome = "Personale.morvel") =>
  pagina.evaluate(async (nome) => {
    const radice = await navigator.storage.getDirectory();
    const c = await radice.getDirectoryHandle("e2e-cartella");
    const f = await (await c.getFileHandle(nome)).getFile();
    return Array.from(new Uint8Array(await f.arrayBuffer()));
  }, nome);

/** The picked file once it holds `n` segments, waiting for them up to a minute. */
const fileConSegmenti = (pagina, n) =>
  finché(
    async () => {
      const byte = await fileScelto(pagina);
      const segmenti = Buffer.from(byte).toString("latin1").split('{"n":"seg/').length - 1;
      return segmenti >= n && byte;
    },
    60_000,
    `${n} segmenti nel file`,
  );

const testa = (byte) => Buffer.from(byte.slice(0, 10)).toString("latin1");

test("a Bunch in a file on the computer: create, two logins, reload, reopen", async () => {
  const contesto = await nuovoContesto();
  await contesto.addInitScript(pickerFinti);
  try {
    const pagina = await contesto.newPage();
    const errori = [];
    pagina.on("pageerror", (e) => errori.push(e.message));
    await creaIn(pagina, "cartella");
    await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
    await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
    assert.equal(testa(await fileScelto(pagina)), "MORVEL-F1\n");

    await pagina.reload();
    await pagina
      .locator(".card--bunch")
      .getByRole("button", { name: "Apri", exact: true })
      .waitFor();
    await apriConPassword(pagina);
    await apertoConVoci(pagina, 2);
    assert.deepEqual(await voci(pagina), ["Banca", "Posta elettronica"]);
    assert.deepEqual(errori, []);
  } finally {
    await contesto.close();
  }
});

test("a withdrawn permission on the picked file: its text, and nothing written", async () => {
  const contesto = await nuovoContesto();
  await contesto.addInitScript(pickerFinti);
  try {
    const pagina = await contesto.newPage();
    await creaIn(pagina, "cartella");
    await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
    // The work after the creation's opening records the Bunch's deposit key in
    // a segment of its own while the user goes on: on a busy machine it lands
    // after the login's save.
    const prima = await fileConSegmenti(pagina, 2);

    // The browser forgot the grant, and the user refuses it when asked.
    await contesto.addInitScript(() => {
      FileSystemHandle.prototype.queryPermission = async () => "prompt";
      FileSystemHandle.prototype.requestPermission = async () => "denied";
    });
    await pagina.reload();
    await pagina
      .locator(".card--bunch")
      .getByRole("button", { name: "Apri", exact: true })
      .waitFor();
    await apriConPassword(pagina);
    await pagina
      .getByText("Permesso sul file non concesso: premi «Apri» per concederlo.")
      .first()
      .waitFor({ timeout: 60_000 });
    assert.deepEqual(await fileScelto(pagina), prima);
  } finally {
    await contesto.close();
  }
});

test("two pages append to one Bunch in the browser's storage at once", async () => {
  const contesto = await nuovoContesto();
  try {
    const prima = await contesto.newPage();
    await creaIn(prima, "browser");
    const seconda = await contesto.newPage();
    await seconda.goto(server.url);
    await seconda
      .locator(".card--bunch")
      .getByRole("button", { name: "Apri", exact: true })
      .waitFor();
    await apriConPassword(seconda);
    await seconda.waitForFunction(() => document.querySelector(".ed") !== null, null, {
      timeout: 60_000,
    });

    const a = await compilaLogin(prima, "Posta elettronica", "anna@example.org", "prima-1-abc");
    const b = await compilaLogin(seconda, "Banca", "anna.rossi", "seconda-2-def");
    await Promise.all([a.evaluate((x) => x.requestSubmit()), b.evaluate((x) => x.requestSubmit())]);
    await Promise.all([salvato(prima), salvato(seconda)]);

    await seconda.close();
    await prima.reload();
    await prima
      .locator(".card--bunch")
      .getByRole("button", { name: "Apri", exact: true })
      .waitFor();
    await apriConPassword(prima);
    await apertoConVoci(prima, 2);
    assert.deepEqual(await voci(prima), ["Banca", "Posta elettronica"]);
  } finally {
    await contesto.close();
  }
});

test("«L'ho spostato…»: the moved file is taken back with its folder; another file is not", async () => {
  for (const tema of ["chiaro", "scuro"]) {
    const contesto = await nuovoContesto({ tema });
    await contesto.addInitScript(() => {
      delete window.showOpenFilePicker;
      delete window.showSaveFilePicker;
      delete window.showDirectoryPicker;
    });
    try {
      const pagina = await contesto.newPage();
      const errori = [];
      pagina.on("pageerror", (e) => errori.push(e.message));
      await creaIn(pagina, "aprisalva");
      await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
      const barra = pagina.locator(".barra-file");
      const [scaricato] = await Promise.all([
        pagina.waitForEvent("download"),
        barra.getByRole("button", { name: "Scarica il file aggiornato" }).click(),
      ]);
      const percorso = await scaricato.path();

      // A file that is not this Bunch leaves the stored copy alone.
      const estraneo = resolve(tmpdir(), `estraneo-${tema}.morvel`);
      await writeFile(estraneo, "non sono un Bunch");
      const [scelta] = await Promise.all([
        pagina.waitForEvent("filechooser"),
        barra.getByRole("button", { name: "L'ho spostato…" }).click(),
      ]);
      await scelta.setFiles(estraneo);
      await pagina.locator("dialog[open]").getByRole("button", { name: "Salta" }).click();
      await pagina
        .getByText(
          `«estraneo-${tema}.morvel» non è lo stesso Bunch di «Personale.morvel»: non l'ho collegato.`,
        )
        .waitFor();

      const [ancora] = await Promise.all([
        pagina.waitForEvent("filechooser"),
        barra.getByRole("button", { name: "L'ho spostato…" }).click(),
      ]);
      await ancora.setFiles({
        name: "Personale.morvel",
        mimeType: "application/octet-stream",
        buffer: await readFile(percorso),
      });
      const dialogo = pagina.getByRole("dialog", { name: "Dove l'hai messo?" });
      await dialogo.getByRole("textbox", { name: "Cartella" }).fill("  Documenti/morvel ");
      await pagina.waitForFunction(() =>
        document.getAnimations().every((a) => a.playState !== "running"),
      );
      await pagina.screenshot({ path: resolve(SCHERMATE, `dove-lhai-messo-${tema}.png`) });
      await dialogo.getByRole("button", { name: "Ricorda" }).click();
      await pagina
        .getByText(
          "Fatto: «Personale.morvel» sta in «Documenti/morvel». I dati sono stati uniti; te lo ricorderò ai prossimi salvataggi.",
        )
        .waitFor();

      // The next change names the remembered folder, and so does its download.
      await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
      await barra
        .getByText(
          "«Personale.morvel» ha modifiche non ancora salvate sul computer (lo tieni in «Documenti/morvel»).",
        )
        .waitFor();
      await Promise.all([
        pagina.waitForEvent("download"),
        barra.getByRole("button", { name: "Scarica il file aggiornato" }).click(),
      ]);
      await barra
        .getByText("«Personale.morvel» scaricato fra i download: spostalo in «Documenti/morvel»", {
          exact: false,
        })
        .waitFor();
      await pagina.screenshot({ path: resolve(SCHERMATE, `barra-file-spostato-${tema}.png`) });
      assert.deepEqual(errori, []);
    } finally {
      await contesto.close();
    }
  }
});

test("open-and-save with its store hanging: the memory-only line, and the bar's three kinds of rows", async () => {
  for (const tema of ["chiaro", "scuro"]) {
    const contesto = await nuovoContesto({ tema });
    await contesto.addInitScript(() => {
      delete window.showOpenFilePicker;
      delete window.showSaveFilePicker;
      delete window.showDirectoryPicker;
      // The open-and-save database never answers; the others work.
      const apri = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (nome, ...resto) {
        if (nome === "morvel-apri-salva") return {};
        return apri.call(this, nome, ...resto);
      };
    });
    try {
      const pagina = await contesto.newPage();
      const errori = [];
      pagina.on("pageerror", (e) => errori.push(e.message));
      await creaIn(pagina, "aprisalva");
      await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
      const barra = pagina.locator(".barra-file");
      await barra
        .getByText(
          "Le modifiche restano solo finché la pagina è aperta: scaricale prima di chiuderla.",
        )
        .waitFor({ timeout: 20_000 });
      await Promise.all([
        pagina.waitForEvent("download"),
        barra.getByRole("button", { name: "Scarica il file aggiornato" }).click(),
      ]);
      await barra.getByText("«Personale.morvel» scaricato").waitFor();

      await creaIn(pagina, "aprisalva", "Lavoro");
      await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
      await barra.getByText("«Lavoro.morvel» ha modifiche non ancora salvate").waitFor();
      // Unsaved files first, then downloaded ones, then the memory-only line.
      const righe = await barra
        .locator(".barra-file__testo")
        .evaluateAll((v) => v.map((x) => x.textContent));
      assert.equal(righe.length, 3);
      assert.match(righe[0], /^«Lavoro\.morvel» ha modifiche/);
      assert.match(righe[1], /^«Personale\.morvel» scaricato/);
      assert.match(righe[2], /^Le modifiche restano solo/);
      await pagina.waitForFunction(() =>
        document.getAnimations().every((a) => a.playState !== "running"),
      );
      await pagina.screenshot({ path: resolve(SCHERMATE, `barra-file-tre-righe-${tema}.png`) });
      assert.deepEqual(errori, []);
    } finally {
      await contesto.close();
    }
  }
});

/** The block names of a container: each frame is a 4-byte length, a JSON header {"n",…}, the data. */
function nomiDeiBlocchi(dati) {
  const nomi = [];
  let p = 10;
  while (p + 4 <= dati.length) {
    const h = dati.readUInt32BE(p);
    const testata = JSON.parse(dati.subarray(p + 4, p + 4 + h).toString("utf8"));
    nomi.push(testata.n);
    p += 4 + h + testata.l;
  }
  return nomi;
}

test("open-and-save round trip: a picked file, a change, the download holds its blocks and a new one", async () => {
  const senzaPicker = () => {
    delete window.showOpenFilePicker;
    delete window.showSaveFilePicker;
    delete window.showDirectoryPicker;
  };
  const primo = await nuovoContesto();
  await primo.addInitScript(senzaPicker);
  let percorso;
  try {
    const pagina = await primo.newPage();
    await creaIn(pagina, "aprisalva");
    await nuovoLogin(pagina, "Posta elettronica", "anna@example.org", "prima-password-1");
    const [scaricato] = await Promise.all([
      pagina.waitForEvent("download"),
      pagina
        .locator(".barra-file")
        .getByRole("button", { name: "Scarica il file aggiornato" })
        .click(),
    ]);
    percorso = resolve(tmpdir(), "morvel-apri-salva-fixture.morvel");
    await scaricato.saveAs(percorso);
  } finally {
    await primo.close();
  }
  const fixture = await readFile(percorso);

  const secondo = await nuovoContesto();
  await secondo.addInitScript(senzaPicker);
  try {
    const pagina = await secondo.newPage();
    const errori = [];
    pagina.on("pageerror", (e) => errori.push(e.message));
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app main#contenuto");
    const scegliFixture = async () => {
      await pagina.evaluate(() => (location.hash = "#/cassaforti"));
      await pagina.getByRole("button", { name: "Aggiungi una replica esistente" }).click();
      const [scelta] = await Promise.all([
        pagina.waitForEvent("filechooser"),
        pagina.locator('dialog[open] .scelta[data-tipo="aprisalva"]').click(),
      ]);
      await scelta.setFiles({
        name: "Personale.morvel",
        mimeType: "application/octet-stream",
        buffer: fixture,
      });
    };
    await scegliFixture();
    await pagina
      .locator(".card--bunch")
      .getByRole("button", { name: "Apri", exact: true })
      .waitFor();
    await apriConPassword(pagina);
    await apertoConVoci(pagina, 1);
    await nuovoLogin(pagina, "Banca", "anna.rossi", "seconda-password-2");
    const barra = pagina.locator(".barra-file");
    const [scaricato] = await Promise.all([
      pagina.waitForEvent("download"),
      barra.getByRole("button", { name: "Scarica il file aggiornato" }).click(),
    ]);
    const aggiornato = await readFile(await scaricato.path());
    const prima = nomiDeiBlocchi(fixture);
    const dopo = nomiDeiBlocchi(aggiornato);
    assert.deepEqual(dopo.slice(0, prima.length), prima);
    assert.ok(dopo.slice(prima.length).some((n) => n.startsWith("seg/")));

    // The old copy picked again lacks the new block: the file is to be saved again.
    await scegliFixture();
    await barra.getByText("«Personale.morvel» ha modifiche non ancora salvate").waitFor();
    assert.deepEqual(errori, []);
  } finally {
    await secondo.close();
  }
});
