// Check and repair on the shell's bench (web/e2e/banco): the report over a
// sound replica, one with an interrupted write and one out of reach; in a
// browser the copies from before are downloaded before the repair.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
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

async function apri(larghezza = 1280, tema = "chiaro") {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 800 },
    acceptDownloads: true,
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify({ tema }),
  );
  const pagina = await contesto.newPage();
  await pagina.goto(server.url);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.verifica());
  const dialogo = pagina.getByRole("dialog", { name: "Verifica e ripara" });
  await dialogo.waitFor();
  return { pagina, dialogo, chiudi: () => contesto.close() };
}

describe("check and repair", () => {
  test("reports each replica, and repairs after downloading the copy from before", async () => {
    const { pagina, dialogo, chiudi } = await apri();
    await dialogo.getByRole("heading", { name: "«Casa»: 2 riparazioni proposte" }).waitFor();
    await dialogo
      .getByText("— 531 byte, 2 blocchi · coda interrotta · manca 1 blocco")
      .waitFor();
    await dialogo.getByText(/— non raggiungibile$/).waitFor();
    const registro = dialogo.getByLabel("Registro della verifica");
    assert.match(
      await registro.textContent(),
      /! \[\/home\/anna\/Dropbox\/Casa\.morvel\] Coda interrotta di \d+ byte/,
    );

    const [sano, danneggiato] = await pagina.evaluate(() => window.banco.fileVerifica());
    const scaricato = pagina.waitForEvent("download");
    await dialogo.getByRole("button", { name: "Ripara" }).click();
    const copia = await scaricato;
    assert.match(
      copia.suggestedFilename(),
      /^Casa_prima-della-riparazione_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_1\.morvel$/,
    );
    assert.equal((await readFile(await copia.path())).toString("hex"), danneggiato);

    await pagina.getByRole("status").getByText("Riparazione parziale: vedi il registro.").waitFor();
    const dopo = pagina.getByRole("dialog", { name: "Verifica e ripara" });
    await dopo.getByText("— 536 byte, 3 blocchi").nth(1).waitFor();
    const [sanoDopo, riparato] = await pagina.evaluate(() => window.banco.fileVerifica());
    assert.equal(sanoDopo, sano);
    assert.equal(riparato, sano);
    assert.match(
      await dopo.getByLabel("Registro della verifica").textContent(),
      /⟳ \[\/home\/anna\/Dropbox\/Casa\.morvel\] Compattato: 2 blocchi sani riscritti/,
    );
    await chiudi();
  });

  for (const tema of ["chiaro", "scuro"]) {
    for (const [forma, larghezza] of [
      ["telefono", 360],
      ["largo", 1280],
    ]) {
      test(`the report in the ${tema} theme at ${larghezza} px`, async () => {
        const { pagina, chiudi } = await apri(larghezza, tema);
        await pagina.screenshot({ path: resolve(SCHERMATE, `verifica-${tema}-${forma}.png`) });
        await chiudi();
      });
    }
  }
});
