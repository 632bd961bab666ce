// The recovery key and the change of password through the shell's menu over
// the manager double: the sheet with its QR code, the confirmation of the last
// group, printing the sheet alone, the refusals as the engine words them, the
// result, and screenshots of the dialogs in both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const FORTE = "vento-Lampo-92-cornice!";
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

async function dalMenu(pagina, voce) {
  await pagina.getByRole("button", { name: "Menu" }).click();
  await pagina.getByRole("menuitem", { name: voce }).click();
}

describe("recovery key", () => {
  test("the sheet, the last group confirmed in lower case, activation notice", async () => {
    const { pagina, chiudi } = await apri();
    await dalMenu(pagina, "Chiave di recupero…");
    const dialogo = pagina.getByRole("dialog", { name: "Chiave di recupero" });
    await dialogo.getByText("Chiave di recupero di «Casa»").waitFor();
    const gruppi = await dialogo.locator(".foglio-recupero__gruppi").textContent();
    assert.match(gruppi, /^([0-9A-Z]{4}-){8}[0-9A-Z]{4}$/);
    const qr = dialogo.getByRole("img", { name: "QR della chiave di recupero" });
    assert.equal(await qr.getAttribute("viewBox"), "0 0 33 33");
    const attiva = dialogo.getByRole("button", { name: "Attiva questa chiave" });
    await dialogo.getByLabel("Ultimo gruppo del codice (conferma)").fill("XXXX");
    await dialogo.getByLabel("Password del Bunch", { exact: true }).fill("segreta");
    assert.equal(await attiva.isDisabled(), true);
    const ultimo = gruppi.slice(-4);
    await dialogo.getByLabel("Ultimo gruppo del codice (conferma)").fill(ultimo.toLowerCase());
    assert.equal(await attiva.isDisabled(), false);
    await attiva.click();
    await pagina.getByText(`Chiave di recupero n. ${ultimo} attiva.`).waitFor();
    await chiudi();
  });

  test("printing shows the sheet alone and the page comes back after it", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => {
      window.print = () => {
        window.stampato = {
          classe: document.body.classList.contains("stampa-recupero"),
          copie: document.querySelectorAll("body > .foglio-recupero--stampa").length,
        };
      };
    });
    await dalMenu(pagina, "Chiave di recupero…");
    await pagina.getByRole("button", { name: "Stampa il foglio" }).click();
    assert.deepEqual(await pagina.evaluate(() => window.stampato), { classe: true, copie: 1 });
    await pagina.emulateMedia({ media: "print" });
    const visibili = await pagina.evaluate(() =>
      [...document.body.children]
        .filter((e) => getComputedStyle(e).display !== "none")
        .map((e) => e.className),
    );
    assert.deepEqual(visibili, ["foglio-recupero foglio-recupero--stampa"]);
    await pagina.emulateMedia({ media: "screen" });
    await pagina.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    assert.equal(await pagina.locator(".foglio-recupero--stampa").count(), 0);
    assert.equal(await pagina.evaluate(() => document.body.className.includes("stampa")), false);
    await chiudi();
  });

  test("old blocks left on a replica are named, not hidden", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(
      () => (window.banco.gestore.restanoRecupero = ["Chiavetta: non raggiungibile"]),
    );
    await dalMenu(pagina, "Chiave di recupero…");
    const dialogo = pagina.getByRole("dialog", { name: "Chiave di recupero" });
    const gruppi = await dialogo.locator(".foglio-recupero__gruppi").textContent();
    await dialogo.getByLabel("Ultimo gruppo del codice (conferma)").fill(gruppi.slice(-4));
    await dialogo.getByLabel("Password del Bunch", { exact: true }).fill("segreta");
    await dialogo.getByRole("button", { name: "Attiva questa chiave" }).click();
    await pagina
      .getByText("Chiave di recupero attiva. Attenzione: Chiavetta: non raggiungibile")
      .waitFor();
    await chiudi();
  });
});

async function compilaCambio(pagina) {
  await dalMenu(pagina, "Cambia la password…");
  const dialogo = pagina.getByRole("dialog", { name: "Cambia la password" });
  await dialogo.getByLabel("Password di adesso", { exact: true }).fill("adesso");
  await dialogo.getByLabel("Password nuova", { exact: true }).fill(FORTE);
  await dialogo.getByLabel("Ripeti la password nuova", { exact: true }).fill(FORTE);
  await dialogo.getByText("Temo che qualcuno conosca la password di adesso").click();
  return dialogo;
}

describe("change of password", () => {
  test("a weak password and a missing tick keep the button off; the result lists the replicas", async () => {
    const { pagina, chiudi } = await apri();
    const dialogo = await compilaCambio(pagina);
    const cambia = dialogo.getByRole("button", { name: "Cambia la password" });
    assert.equal(await cambia.isDisabled(), true);
    await dialogo.getByText("Ho capito: se dimentico").click();
    assert.equal(await cambia.isDisabled(), false);
    await dialogo.getByLabel("Password nuova", { exact: true }).fill("corta");
    await dialogo.getByText(/troppo debole/).waitFor();
    assert.equal(await cambia.isDisabled(), true);
    await dialogo.getByLabel("Password nuova", { exact: true }).fill(FORTE);
    await cambia.click();
    const esito = pagina.getByRole("dialog", { name: "Password cambiata" });
    await esito.getByText("2 login nel Bunch nuovo; 1 login eliminato non portato.").waitFor();
    const testo = await esito.textContent();
    assert.match(testo, /Disco · casa\.bunch — riscritta con il Bunch nuovo/);
    assert.match(testo, /diventerà lapide appena raggiungibile \(permesso negato\)/);
    assert.match(testo, /COPIE vecchie/);
    assert.ok(!testo.includes(FORTE));
    await chiudi();
  });

  test("the engine's refusal is shown as it is", async () => {
    const { pagina, chiudi } = await apri();
    const rifiuto = "La password nuova è uguale a quella di adesso.";
    await pagina.evaluate((r) => (window.banco.gestore.cambioRifiutato = r), rifiuto);
    const dialogo = await compilaCambio(pagina);
    await dialogo.getByText("Ho capito: se dimentico").click();
    await dialogo.getByRole("button", { name: "Cambia la password" }).click();
    await pagina.getByText(rifiuto).waitFor();
    await chiudi();
  });
});

describe("opening with the recovery key", () => {
  test("the help line follows the typing; a good code opens and asks for a new password", async () => {
    const { pagina, chiudi } = await apri();
    const codice = await pagina.evaluate(async () => {
      const { nuovoCodiceRecupero, sodioPronto } = window.banco.cripto;
      await sodioPronto();
      return nuovoCodiceRecupero();
    });
    const esito = pagina.evaluate(() => window.banco.apriConChiave());
    const dialogo = pagina.getByRole("dialog", { name: "Chiave di recupero" });
    const campo = dialogo.getByLabel("Codice di recupero");
    await campo.fill(codice.slice(0, 24));
    await dialogo.getByText("20 caratteri su 36").waitFor();
    const apriBtn = dialogo.getByRole("button", { name: "Apri", exact: true });
    assert.equal(await apriBtn.isDisabled(), true);
    const sbagliato = (codice[0] === "A" ? "B" : "A") + codice.slice(1);
    await campo.fill(sbagliato);
    await dialogo.getByText("C'è un errore di battitura: controlla le lettere.").waitFor();
    await campo.fill(codice.toLowerCase());
    await dialogo.getByText("Codice ben scritto.").waitFor();
    await apriBtn.click();
    assert.equal(await esito, true);
    await pagina.getByRole("dialog", { name: "Cambia la password" }).waitFor();
    await chiudi();
  });
});

describe("screenshots", () => {
  test("the recovery key and the change of password, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const [forma, larghezza] of [
        ["telefono", 360],
        ["desktop", 1280],
      ]) {
        const { pagina, chiudi } = await apri({ larghezza, tema });
        const foto = (nome) =>
          pagina.screenshot({ path: resolve(SCHERMATE, `${nome}-${tema}-${forma}.png`) });
        await dalMenu(pagina, "Chiave di recupero…");
        await pagina.getByRole("dialog", { name: "Chiave di recupero" }).waitFor();
        await pagina.waitForTimeout(250);
        await foto("recupero-foglio");
        await pagina.keyboard.press("Escape");
        const dialogo = await compilaCambio(pagina);
        await dialogo.getByLabel("Password nuova", { exact: true }).fill("corta");
        await pagina.waitForTimeout(250);
        await foto("cambio-password");
        await dialogo.getByLabel("Password nuova", { exact: true }).fill(FORTE);
        await dialogo.getByText("Ho capito: se dimentico").click();
        await dialogo.getByRole("button", { name: "Cambia la password" }).click();
        await pagina.getByRole("dialog", { name: "Password cambiata" }).waitFor();
        await pagina.waitForTimeout(250);
        await foto("cambio-password-esito");
        await pagina.keyboard.press("Escape");
        await pagina.evaluate(() => {
          void window.banco.apriConChiave();
        });
        await pagina.getByLabel("Codice di recupero").fill("7K3M-9QXR-T2VW-4");
        await pagina.waitForTimeout(250);
        await foto("recupero-apri");
        await chiudi();
      }
    }
  });
});
