// The app shell over a manager double (web/e2e/banco): auto-lock under a
// virtual clock, the busy progress dialog, the unsaved-changes guard and
// the frame while a Bunch is open.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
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

async function apri({ impostazioni = {}, larghezza = 1280, orologio = false, hash = "" } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 800 },
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify(impostazioni),
  );
  const pagina = await contesto.newPage();
  if (orologio) await pagina.clock.install();
  await pagina.goto(server.url + hash);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.apri());
  return { pagina, chiudi: () => contesto.close() };
}

const chiusure = (p) => p.evaluate(() => window.banco.gestore.chiusure);

describe("auto-lock", () => {
  test("locks at the first check after 10 idle minutes, and says why", async () => {
    const { pagina, chiudi } = await apri({ orologio: true });
    await pagina.clock.runFor("10:00");
    assert.equal(await chiusure(pagina), 0);
    await pagina.clock.runFor("00:15");
    assert.equal(await chiusure(pagina), 1);
    await pagina
      .getByRole("status")
      .getByText("Bunch bloccato dopo 10 minuti senza attività.")
      .waitFor();
    assert.equal(new URL(pagina.url()).hash, "#/cassaforti");
    await chiudi();
  });

  test("a damaged stored time falls back to 10 minutes instead of locking at once", async () => {
    const { pagina, chiudi } = await apri({ orologio: true, impostazioni: { bloccoMinuti: "abc" } });
    await pagina.clock.runFor("00:30");
    assert.equal(await chiusure(pagina), 0);
    await pagina.clock.runFor("09:45");
    assert.equal(await chiusure(pagina), 1);
    await pagina.getByRole("status").getByText("Bunch bloccato dopo 10 minuti senza attività.").waitFor();
    await chiudi();
  });

  test("activity pushes the lock back", async () => {
    const { pagina, chiudi } = await apri({ orologio: true });
    await pagina.clock.runFor("09:00");
    await pagina.mouse.click(600, 400);
    await pagina.clock.runFor("09:00");
    assert.equal(await chiusure(pagina), 0);
    await pagina.clock.runFor("01:30");
    assert.equal(await chiusure(pagina), 1);
    await chiudi();
  });

  for (const [nome, prepara] of [
    ["a running job of the manager", (p) => p.evaluate(() => window.banco.lavori(1))],
    ["an open progress dialog", (p) => p.evaluate(() => window.banco.avanzamento())],
    ["unsaved changes in an editor", (p) => p.evaluate(() => window.banco.guardia(true))],
  ]) {
    test(`waits while there is ${nome}`, async () => {
      const { pagina, chiudi } = await apri({ orologio: true });
      await prepara(pagina);
      await pagina.clock.runFor("30:00");
      assert.equal(await chiusure(pagina), 0);
      await chiudi();
    });
  }

  test("never locks with the setting 0", async () => {
    const { pagina, chiudi } = await apri({ orologio: true, impostazioni: { bloccoMinuti: 0 } });
    await pagina.clock.runFor("01:30:00");
    assert.equal(await chiusure(pagina), 0);
    await chiudi();
  });

  test("a job that ends lets the lock happen at the next check", async () => {
    const { pagina, chiudi } = await apri({ orologio: true, impostazioni: { bloccoMinuti: 1 } });
    await pagina.evaluate(() => window.banco.lavori(1));
    await pagina.clock.runFor("05:00");
    assert.equal(await chiusure(pagina), 0);
    await pagina.evaluate(() => window.banco.lavori(0));
    await pagina.clock.runFor("00:15");
    assert.equal(await chiusure(pagina), 1);
    await chiudi();
  });
});

test("the busy progress dialog survives repeated Escape and closes when its job ends", async () => {
  const { pagina, chiudi } = await apri();
  await pagina.evaluate(() => window.banco.avanzamento());
  const dialogo = pagina.getByRole("dialog", { name: "Lavoro di prova" });
  await dialogo.waitFor();
  for (let i = 0; i < 3; i++) await pagina.keyboard.press("Escape");
  await pagina.waitForTimeout(100);
  assert.equal(await dialogo.isVisible(), true);
  await pagina.evaluate(() => window.banco.fineAvanzamento());
  await dialogo.waitFor({ state: "detached" });
  await chiudi();
});

test("leaving an editor with unsaved changes asks; declining puts its fragment back", async () => {
  const { pagina, chiudi } = await apri({ hash: "" });
  await pagina.evaluate(() => (location.hash = "#/login/r1/modifica"));
  await pagina.waitForFunction(() => window.banco.ui.rotta.modo === "modifica");
  await pagina.evaluate(() => window.banco.guardia(true));
  await pagina.getByRole("navigation").getByRole("link", { name: "Bunch" }).click();
  const conferma = pagina.getByRole("dialog", { name: "Uscire senza salvare?" });
  await conferma.getByRole("button", { name: "Annulla" }).click();
  await pagina.waitForFunction(() => location.hash === "#/login/r1/modifica");
  await pagina.getByRole("navigation").getByRole("link", { name: "Bunch" }).click();
  await conferma.getByRole("button", { name: "Esci senza salvare" }).click();
  await pagina.getByRole("heading", { name: "Bunch", level: 1 }).waitFor();
  await chiudi();
});

describe("with a Bunch open", () => {
  test("Ctrl+L locks; the title and the navigation follow the open Bunch", async () => {
    const { pagina, chiudi } = await apri();
    assert.equal(await pagina.title(), "Casa — morvel");
    await pagina.getByRole("navigation").getByRole("link", { name: "Login" }).waitFor();
    await pagina.keyboard.press("Control+l");
    assert.equal(await chiusure(pagina), 1);
    assert.equal(await pagina.title(), "morvel");
    assert.equal(
      await pagina.getByRole("navigation").getByRole("link", { name: "Login" }).count(),
      0,
    );
    await chiudi();
  });

  for (const hash of ["#/cassaforti", "#/impostazioni", "#/aiuto", "#/login", "#/login/r1"]) {
    for (const tasto of ["Control+k", "/"]) {
      test(`${tasto} from ${hash} puts the focus in the search box`, async () => {
        const { pagina, chiudi } = await apri();
        await pagina.evaluate(() => window.banco.conLogin());
        await pagina.evaluate((h) => (location.hash = h), hash);
        await pagina.waitForFunction((h) => location.hash === h, hash);
        await pagina.locator("main#contenuto > *").first().waitFor();
        await pagina.locator("body").focus();
        await pagina.keyboard.press(tasto);
        await pagina.waitForFunction(() => document.activeElement?.id === "ricerca", null, {
          timeout: 2000,
        });
        assert.equal(new URL(pagina.url()).hash, "#/login");
        await chiudi();
      });
    }
  }

  test("after «Suggerisci una password» the eye button offers to hide it", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => window.banco.conLogin());
    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
    await pagina.locator("button.fab", { hasText: "Nuovo Bunch" }).click();
    const modulo = pagina.getByRole("dialog", { name: "Nuovo Bunch" });
    await modulo.getByRole("button", { name: "Suggerisci una password" }).click();
    assert.equal(await modulo.locator("input[name=password]").getAttribute("type"), "text");
    const occhio = modulo.getByRole("button", { name: "Nascondi la password" });
    assert.equal(await occhio.getAttribute("aria-pressed"), "true");
    await occhio.click();
    assert.equal(await modulo.locator("input[name=password]").getAttribute("type"), "password");
    await modulo.getByRole("button", { name: "Mostra la password" }).waitFor();
    await chiudi();
  });

  test("«Annulla» while the password is checked abandons the opening", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => (window.__apertura = window.banco.aperturaLenta()));
    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
    await pagina.locator(".card").getByRole("button", { name: "Apri" }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Apri «Casa»" });
    await dialogo.locator("input[name=password]").fill("una password qualsiasi");
    await dialogo.locator("input[name=password]").press("Enter");
    await dialogo.getByText("Verifico la password…").waitFor();
    await dialogo.getByRole("button", { name: "Annulla" }).click();
    await dialogo.waitFor({ state: "detached" });
    assert.equal(await pagina.evaluate(() => window.__apertura.annullata), true);
    // Even if the manager still answered now, the screen stays where it was.
    await pagina.evaluate(() => window.__apertura.apri());
    assert.equal(new URL(pagina.url()).hash, "#/cassaforti");
    await chiudi();
  });

  test("the synchronisation button counts waiting replicas", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => window.banco.attesa(2));
    const sincro = pagina.locator("button.sincro");
    assert.equal(
      await sincro.getAttribute("aria-label"),
      "Stato della sincronizzazione: 2 repliche da allineare",
    );
    assert.equal(await sincro.getAttribute("data-fase"), "in-attesa");
    assert.equal(await pagina.locator(".nav .distintivo").innerText(), "2");
    await chiudi();
  });

  for (const [larghezza, fab] of [
    [839, false],
    [840, true],
  ]) {
    test(`a login's detail at ${larghezza} px ${fab ? "keeps" : "hides"} the new-login button`, async () => {
      const { pagina, chiudi } = await apri({ larghezza });
      await pagina.evaluate(() => (location.hash = "#/login/r1"));
      await pagina.waitForFunction(() => window.banco.ui.rotta.rec === "r1");
      assert.equal(await pagina.locator(".fab").count(), fab ? 1 : 0);
      await chiudi();
    });
  }

  test("screenshots with a Bunch open", async () => {
    for (const [forma, larghezza] of [
      ["telefono", 390],
      ["desktop", 1280],
    ]) {
      const { pagina, chiudi } = await apri({ larghezza, impostazioni: { tema: "scuro" } });
      await pagina.evaluate(() => window.banco.attesa(1));
      await pagina.screenshot({ path: resolve(SCHERMATE, `bunch-aperto-scuro-${forma}.png`) });
      await pagina.evaluate(() => window.banco.avanzamento());
      await pagina.waitForTimeout(300);
      await pagina.screenshot({ path: resolve(SCHERMATE, `avanzamento-scuro-${forma}.png`) });
      await chiudi();
    }
  });
});
