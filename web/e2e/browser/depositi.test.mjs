// The received-deposits dialog on the shell's bench (web/e2e/banco): the
// recorded deposits, the waiting ones confirmed and discarded, how many more
// wait unread, and the Bunch's drop-box code.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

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

async function apri() {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  const pagina = await contesto.newPage();
  await pagina.goto(server.url);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.depositi());
  const dialogo = pagina.getByRole("dialog", { name: "Depositi ricevuti" });
  await dialogo.waitFor();
  return { pagina, dialogo, chiudi: () => contesto.close() };
}

describe("received deposits", () => {
  test("lists outcomes and waiting deposits, confirms one and discards the other", async () => {
    const { pagina, dialogo, chiudi } = await apri();
    await dialogo.getByText("2 creati, 0 aggiornati, 1 rifiutato").waitFor();
    await dialogo.getByText("5: manca il nome").waitFor();
    await dialogo.getByText("Deposito troppo grande: non aperto.").waitFor();
    await dialogo.getByText("Cambierebbe: 1: password, utente, nota").waitFor();
    await dialogo.getByText("Creerebbe: 6").waitFor();
    const attesa = dialogo.locator('[data-deposito="attesa"]');
    assert.equal(await attesa.count(), 2);
    await dialogo
      .getByText(
        "Altri 40 depositi aspettano nella cartella: arriveranno qui man mano che decidi su questi.",
      )
      .waitFor();
    // The code a colleague depositing without opening the Bunch compares with theirs.
    const codice = "morvel-buca/1:b1:" + "K".repeat(43);
    await dialogo.locator(".codice-buca", { hasText: codice }).waitFor();

    await attesa.first().getByRole("button", { name: "Conferma" }).click();
    await pagina.getByText("Deposito applicato: 1 creato, 1 aggiornato.").waitFor();
    await dialogo.getByText("1 creato, 1 aggiornato, 0 rifiutati").waitFor();
    assert.equal(await attesa.count(), 1);

    await attesa.first().getByRole("button", { name: "Scarta" }).click();
    const conferma = pagina.getByRole("dialog", { name: "Scartare questo deposito?" });
    await conferma.getByRole("button", { name: "Scarta" }).click();
    await pagina.getByText("Deposito scartato: non sarà più proposto.").waitFor();
    await dialogo.getByText("Rifiutato da chi lo ha ricevuto.").waitFor();
    assert.equal(await attesa.count(), 0);
    assert.equal(await dialogo.locator('[data-deposito="errore"]').count(), 2);
    assert.equal(await dialogo.getByRole("heading", { name: "Da confermare" }).count(), 0);
    await dialogo
      .getByText("Altri 40 depositi aspettano nella cartella: arriveranno alle prossime aperture.")
      .waitFor();

    await dialogo.getByRole("button", { name: "Chiudi" }).click();
    await dialogo.waitFor({ state: "detached" });
    await chiudi();
  });
});
