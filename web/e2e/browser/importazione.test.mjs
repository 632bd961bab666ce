// Importing through the shell's menu over the manager double: a CSV sheet
// from pick to the warning to destroy it, an exported JSON file, a failing
// import, a file too big to read, the empty list's buttons, and screenshots
// of the dialogs in both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, truncate, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
let server;
let browser;

before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function apri({ larghezza = 1280, tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 800 },
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify({ tema }),
  );
  const pagina = await contesto.newPage();
  await pagina.goto(server.url + "?completo#/bunch");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
  return { pagina, chiudi: () => contesto.close() };
}

const CSV = "codice;descrizione;username;password\n1;Banca;mario;Segreta-1\n;Posta;io;x\n;;;\n";

/** Picks `file` (a path, or a name, type and bytes) through the menu item. */
async function dalMenu(pagina, voce, file) {
  await pagina.getByRole("button", { name: "Menu" }).click();
  const scelta = pagina.waitForEvent("filechooser");
  await pagina.getByRole("menuitem", { name: voce }).click();
  await (await scelta).setFiles(file);
}

/** Picks a file through the menu item, handing the page the given bytes. */
function scegliDalMenu(pagina, voce, nome, testo) {
  return dalMenu(pagina, voce, { name: nome, mimeType: "text/plain", buffer: Buffer.from(testo) });
}

describe("importing", () => {
  test("a CSV sheet: summary without values, import, notice, list, warning", async () => {
    const { pagina, chiudi } = await apri();
    await scegliDalMenu(pagina, "Importa un foglio Excel o Google…", "logins.csv", CSV);
    const conferma = pagina.getByRole("alertdialog");
    await conferma.getByText("Importare 2 login?").waitFor();
    const testo = await conferma.textContent();
    assert.match(testo, /Dal foglio «csv» di «logins\.csv»: 2 login con 4 elementi/);
    assert.match(testo, /Un login senza codice: se reimporti lo stesso foglio nasce di nuovo\./);
    assert.ok(!testo.includes("Segreta-1") && !testo.includes("mario"), testo);
    await conferma.getByRole("button", { name: "Importa" }).click();
    const avviso = pagina.getByRole("alertdialog").filter({ hasText: "Distruggi il foglio" });
    await avviso.waitFor();
    await pagina
      .getByRole("status")
      .getByText("Importazione: 1 creato, 1 aggiornato, 0 rifiutati.")
      .waitFor();
    assert.match(pagina.url(), /#\/login$/);
    await avviso.getByRole("button", { name: "Ho capito" }).click();
    const [fatta] = await pagina.evaluate(() => window.banco.gestore.importazioni);
    assert.equal(fatta.nome, "importazione: logins.csv");
    assert.deepEqual(
      fatta.voci.map((v) => [v.codice, v.attr.descrizione, v.elementi.map((e) => e.segreto)]),
      [
        ["1", "Banca", [false, true]],
        ["2", "Posta", [false, true]],
      ],
    );
    await chiudi();
  });

  test("an exported JSON file through the file item; a failure says why", async () => {
    const { pagina, chiudi } = await apri();
    const json = JSON.stringify([{ id: 7, descrizione: "Posta", elementi: [] }]);
    await scegliDalMenu(pagina, "Importa un file esportato…", "export.json", json);
    await pagina.getByRole("alertdialog").getByText("Importare un login?").waitFor();
    await pagina.evaluate(() => (window.banco.gestore.importaFallisce = "disco pieno"));
    await pagina.getByRole("alertdialog").getByRole("button", { name: "Importa" }).click();
    await pagina.getByRole("status").getByText("Importazione non riuscita: disco pieno").waitFor();
    await chiudi();
  });

  test("a file over 1 GiB is refused by its size before a byte is read", async () => {
    // Sparse: 2.5 GB on the file system, nothing on the disk. Reading it
    // whole would fail with the browser's permission text instead.
    const cartella = await mkdtemp(join(tmpdir(), "morvel-grande-"));
    const grande = join(cartella, "grande.json");
    await writeFile(grande, "");
    await truncate(grande, 2_500_000_000);
    try {
      const { pagina, chiudi } = await apri();
      await dalMenu(pagina, "Importa un file esportato…", grande);
      await pagina
        .getByRole("status")
        .getByText("Non leggo «grande.json»: file troppo grande (oltre 1 GiB).")
        .waitFor();
      assert.deepEqual(await pagina.evaluate(() => window.banco.gestore.importazioni), []);
      await chiudi();
    } finally {
      await rm(cartella, { recursive: true, force: true });
    }
  });

  test("a sheet without a description column imports nothing and says so", async () => {
    const { pagina, chiudi } = await apri();
    await scegliDalMenu(pagina, "Importa un file esportato…", "a.tsv", "codice\tpassword\n1\tx\n");
    await pagina
      .getByRole("status")
      .getByText("Nella riga 1 del foglio «data» manca la colonna «descrizione».")
      .waitFor();
    assert.deepEqual(await pagina.evaluate(() => window.banco.gestore.importazioni), []);
    await chiudi();
  });

  test("an empty Bunch's list offers the imports and the empty sheet", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => window.banco.apriConPassword([]));
    await pagina.evaluate(() => (location.hash = "#/login"));
    const vuoto = pagina.locator(".elenco__vuoto");
    await vuoto.getByText("Il Bunch è vuoto: crea il primo login o importa un file.").waitFor();
    const azioni = await vuoto.locator("a, button").allTextContents();
    assert.deepEqual(
      azioni.map((t) => t.trim()),
      ["Nuovo login", "Importa un file", "Importa un foglio", "Scarica il foglio vuoto"],
    );
    const scelta = pagina.waitForEvent("filechooser");
    await vuoto.getByRole("button", { name: "Importa un foglio" }).click();
    await (
      await scelta
    ).setFiles({ name: "logins.csv", mimeType: "text/plain", buffer: Buffer.from(CSV) });
    await pagina.getByRole("alertdialog").getByText("Importare 2 login?").waitFor();
    await chiudi();
  });

  test("screenshots of the import dialogs, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const [forma, larghezza] of [
        ["telefono", 360],
        ["desktop", 1280],
      ]) {
        const { pagina, chiudi } = await apri({ larghezza, tema });
        const foto = (nome) =>
          pagina.screenshot({ path: resolve(SCHERMATE, `${nome}-${tema}-${forma}.png`) });
        await pagina.getByRole("button", { name: "Menu" }).click();
        await pagina.getByRole("menuitem", { name: "Scarica il foglio per importare…" }).waitFor();
        await foto("importa-menu");
        await pagina.keyboard.press("Escape");
        await scegliDalMenu(pagina, "Importa un foglio Excel o Google…", "logins.csv", CSV);
        await pagina.getByRole("alertdialog").getByText("Importare 2 login?").waitFor();
        await pagina.waitForTimeout(250);
        await foto("importa-conferma");
        await pagina.getByRole("alertdialog").getByRole("button", { name: "Importa" }).click();
        await pagina.getByRole("alertdialog").getByText("Distruggi il foglio").waitFor();
        await pagina.waitForTimeout(250);
        await foto("importa-distruggi");
        await chiudi();
      }
    }
  });
});
