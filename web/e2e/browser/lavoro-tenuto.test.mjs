// What the user typed and had is kept, in the web app as built (dist/) with
// its Bunches in the browser's private storage: a login's notes reach the
// editor and keep their line breaks in the detail, an older version is
// restored after its password was replaced, and a search typed in one
// Bunch's list does not narrow another's.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaChromium } from "../comune/chromium.mjs";
import { avviaServer } from "../comune/server-statico.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOTA = "Sportello di via Roma\nchiedere di Anna\nsolo il martedì";

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

/** A fresh page of the web app, in Italian, with no Bunch yet. */
async function paginaNuova() {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 900 },
  });
  await contesto.addInitScript(() => {
    if (localStorage.getItem("morvel.impostazioni") === null)
      localStorage.setItem("morvel.impostazioni", JSON.stringify({ lingua: "it" }));
  });
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(e.message));
  await pagina.goto(server.url);
  await pagina.waitForSelector("#app main#contenuto");
  return { pagina, errori, chiudi: () => contesto.close() };
}

/** Creates the Bunch `nome` in the browser's storage and waits for its list. */
async function creaBunch(pagina, nome) {
  const primo = pagina.locator("#contenuto").getByRole("button", { name: "Crea un Bunch" });
  if (await primo.count()) await primo.first().click();
  else {
    await pagina.getByRole("button", { name: "Menu" }).click();
    await pagina.getByRole("menuitem", { name: "Nuovo Bunch" }).click();
  }
  const d = pagina.locator("dialog[open]");
  await d.locator('[name="nome"]').fill(nome);
  await d.locator('[name="password"]').fill(PASSWORD);
  await d.locator('[name="ripeti"]').fill(PASSWORD);
  await d.locator('[name="capito"]').check();
  await d.locator("form").evaluate((f) => f.requestSubmit());
  await pagina.locator('dialog[open] .scelta[data-tipo="browser"]').click();
  await pagina.waitForFunction(
    (n) => location.hash === "#/login" && document.title.startsWith(n),
    nome,
    { timeout: 60_000 },
  );
}

/** A new login through the editor; answers its record's route. */
async function nuovoLogin(pagina, descrizione, password, altri = {}) {
  await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
  const f = pagina.locator("form.modulo--login");
  await f.locator('[name="descrizione"]').fill(descrizione);
  const valori = f.locator(".elemento__valore-input");
  await valori.nth(0).fill("anna.rossi");
  await valori.nth(1).fill(password);
  for (const [nome, valore] of Object.entries(altri))
    await f.locator(`[name="${nome}"]`).fill(valore);
  await f.evaluate((x) => x.requestSubmit());
  await pagina.waitForFunction(
    () => /^#\/login\/[^/]+$/.test(location.hash) && !location.hash.endsWith("/nuovo"),
  );
  await pagina.locator("article.dettaglio").waitFor();
  return pagina.evaluate(() => location.hash);
}

const obsoleti = (pagina) =>
  pagina
    .locator(".dettaglio__obsoleti .elemento")
    .evaluateAll((r) => r.map((x) => x.dataset.etichetta));

test("a login's multi-line notes show line by line and reach the editor whole", async () => {
  const { pagina, errori, chiudi } = await paginaNuova();
  try {
    await creaBunch(pagina, "Personale");
    const rotta = await nuovoLogin(pagina, "Banca", "prima-password-1", {
      note: NOTA,
      istruzioni: "Entra dal portale\npoi il token",
    });
    // The detail keeps the line breaks: three lines, one above the other.
    const nota = pagina.locator('.attributo[data-chiave="note"] .attributo__valore');
    assert.equal(await nota.innerText(), NOTA);
    const altezze = await nota.evaluate((el) => ({
      riga: parseFloat(getComputedStyle(el).lineHeight),
      tutta: el.getBoundingClientRect().height,
    }));
    assert.ok(altezze.tutta >= 2.5 * altezze.riga, JSON.stringify(altezze));

    // The editor shows what is saved, and adding a line keeps the others.
    await pagina.evaluate((r) => (location.hash = r + "/modifica"), rotta);
    const f = pagina.locator("form.modulo--login");
    assert.equal(await f.locator('[name="note"]').inputValue(), NOTA);
    assert.equal(
      await f.locator('[name="istruzioni"]').inputValue(),
      "Entra dal portale\npoi il token",
    );
    await f.locator('[name="note"]').press("Control+End");
    await f.locator('[name="note"]').pressSequentially("\nportare il documento");
    await f.evaluate((x) => x.requestSubmit());
    await pagina.getByRole("status").getByText("Salvato.").waitFor();
    assert.equal(await nota.innerText(), NOTA + "\nportare il documento");
    assert.deepEqual(errori, []);
  } finally {
    await chiudi();
  }
});

test("an older version is restored after its password was replaced: the old one is kept among the obsolete", async () => {
  const { pagina, errori, chiudi } = await paginaNuova();
  try {
    await creaBunch(pagina, "Personale");
    await nuovoLogin(pagina, "Posta", "prima-password-1");

    await pagina.getByRole("button", { name: "Azioni su password" }).click();
    await pagina
      .getByRole("menuitem", { name: "Sostituisci (il valore attuale diventa obsoleto)" })
      .click();
    const d = pagina.getByRole("dialog", { name: "Sostituisci «password»" });
    await d.getByLabel("nuovo valore").fill("seconda-password-2");
    await d.getByRole("button", { name: "Sostituisci" }).click();
    await pagina.getByRole("status").getByText("«password» sostituito.").waitFor();
    assert.deepEqual(await obsoleti(pagina), ["password"]);

    await pagina.getByRole("button", { name: "Altre azioni" }).click();
    await pagina.getByRole("menuitem", { name: "Cronologia" }).click();
    const versioni = pagina
      .getByRole("dialog", { name: "Cronologia" })
      .locator(".cronologia__voce");
    assert.equal(await versioni.count(), 2);
    await versioni.nth(1).click();
    await pagina.getByRole("button", { name: "Ripristina questa versione" }).click();
    await pagina.getByRole("status").getByText("Ripristinato.").waitFor();

    // Three versions now; the restored one holds both passwords, obsolete:
    // the one replaced keeps its date, the later one is obsolete from now.
    assert.doesNotMatch(location(pagina), /versione/);
    await pagina.getByRole("button", { name: "Altre azioni" }).click();
    await pagina.getByRole("menuitem", { name: "Cronologia" }).click();
    assert.equal(await versioni.count(), 3);
    await pagina.keyboard.press("Escape");
    assert.deepEqual(await obsoleti(pagina), ["password", "password"]);
    assert.deepEqual(errori, []);
  } finally {
    await chiudi();
  }
});

function location(pagina) {
  return new URL(pagina.url()).hash;
}

test("a search typed in one Bunch's list does not follow into another Bunch", async () => {
  const { pagina, errori, chiudi } = await paginaNuova();
  try {
    await creaBunch(pagina, "Personale");
    await nuovoLogin(pagina, "Posta", "prima-password-1");
    await nuovoLogin(pagina, "Banca", "seconda-password-2");
    await pagina.evaluate(() => (location.hash = "#/login"));
    await pagina.locator("#ricerca").fill("posta");
    await pagina.locator(".conteggio").getByText("1 di 2").waitFor();

    await creaBunch(pagina, "Lavoro");
    assert.equal(await pagina.locator("#ricerca").inputValue(), "");
    await nuovoLogin(pagina, "Intranet", "terza-password-3");
    await nuovoLogin(pagina, "Posta aziendale", "quarta-password-4");
    await pagina.evaluate(() => (location.hash = "#/login"));
    await pagina.locator(".conteggio").getByText("2 login").waitFor();
    assert.equal(await pagina.locator(".elenco a.voce").count(), 2);

    // Within one Bunch the search stays while the user moves around.
    await pagina.locator("#ricerca").fill("intranet");
    await pagina.locator(".elenco a.voce").first().click();
    await pagina.locator("article.dettaglio").waitFor();
    assert.equal(await pagina.locator("#ricerca").inputValue(), "intranet");
    assert.deepEqual(errori, []);
  } finally {
    await chiudi();
  }
});
