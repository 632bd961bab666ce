// The login check over a small Bunch on the shell's test bench: a reused and
// a weak password, the breach check against a fake range server on the
// loopback (and its failure), the check turned off, following an entry to its
// login, and screenshots in both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");
const FORTE = "vento-Lampo-92-cornice!";
const LOGIN = [
  { titolo: "Banca", password: "password" },
  { titolo: "Posta", password: "password" },
  { titolo: "Negozio", password: FORTE },
];

let server;
let browser;
let finto;
/** The fake range server's answer status, and the prefixes it was asked. */
const range = { stato: 200, chiesti: [], intestazioni: [] };

function avviaRange() {
  const h = createHash("sha1").update("password").digest("hex").toUpperCase();
  const s = createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", "*");
    res.setHeader("Access-Control-Allow-Headers", "Add-Padding");
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    const prefisso = req.url.replace(/^\/range\//, "");
    range.chiesti.push(prefisso);
    range.intestazioni.push(req.headers);
    if (range.stato !== 200) return res.writeHead(range.stato).end();
    // Padding lines count 0; the suffix comes in lower case, as some mirrors send it.
    const righe = ["0000000000000000000000000000000000A:0"];
    if (prefisso === h.slice(0, 5)) righe.push(`${h.slice(5).toLowerCase()}:9659365`);
    res.writeHead(200, { "Content-Type": "text/plain" }).end(righe.join("\r\n"));
  });
  return new Promise((ok) =>
    s.listen(0, "127.0.0.1", () =>
      ok({ origine: `http://127.0.0.1:${s.address().port}`, chiudi: () => s.close() }),
    ),
  );
}

before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
  finto = await avviaRange();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
  finto?.chiudi();
});

async function apri({ larghezza = 1280, tema = "chiaro", violazioni = true, login = LOGIN } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 800 },
  });
  await contesto.addInitScript(
    ([imp, origine]) => {
      localStorage.setItem("morvel.impostazioni", imp);
      window.__MORVEL_SERVIZI__ = { violazioniProva: origine };
    },
    [JSON.stringify({ tema, violazioni }), finto.origine],
  );
  const pagina = await contesto.newPage();
  await pagina.goto(server.url + "?completo#/bunch");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate((l) => window.banco.apriConPassword(l), login);
  return { pagina, chiudi: () => contesto.close() };
}

async function controlla(pagina) {
  await pagina.getByRole("button", { name: "Menu" }).click();
  await pagina.getByRole("menuitem", { name: "Controllo dei login…" }).click();
  const dialogo = pagina.getByRole("dialog", { name: "Controllo dei login" });
  await dialogo.waitFor();
  return dialogo;
}

const sezione = (dialogo, chiave) => dialogo.locator(`[data-sezione="${chiave}"]`);

describe("login check", () => {
  test("breached, reused and weak passwords, counted and listed without their values", async () => {
    range.stato = 200;
    range.chiesti = [];
    range.intestazioni = [];
    const { pagina, chiudi } = await apri();
    const dialogo = await controlla(pagina);
    // Two breached entries, one group of repeated ones, two weak ones, and
    // three logins with a sign-in address and no second step.
    await dialogo.getByRole("heading", { name: "8 cose da sistemare" }).waitFor();
    await dialogo.getByText("Esaminati: 3 login in uso, 3 password.").waitFor();
    assert.equal(
      await sezione(dialogo, "violate").locator("li").first().textContent(),
      "Banca · password · vista 9.659.365 volte",
    );
    assert.equal(await sezione(dialogo, "violate").locator(".controllo__n").textContent(), "2");
    assert.deepEqual(await sezione(dialogo, "ripetute").locator("li li").allTextContents(), [
      "Banca · password",
      "Posta · password",
    ]);
    assert.equal(await sezione(dialogo, "deboli").locator("li").count(), 2);
    // Sections that are less urgent start closed.
    assert.equal(await sezione(dialogo, "senza2fa").getAttribute("open"), null);
    assert.equal(await sezione(dialogo, "deboli").getAttribute("open"), "");
    const testo = await dialogo.textContent();
    assert.ok(!testo.includes(FORTE) && !testo.includes("Segreta"));
    // Two distinct passwords, two prefixes; padding asked, nothing of the page sent along.
    assert.equal(range.chiesti.length, 2);
    for (const h of range.intestazioni) {
      assert.equal(h["add-padding"], "true");
      assert.equal(h.cookie, undefined);
      assert.equal(h.referer, undefined);
    }
    await sezione(dialogo, "ripetute").getByRole("link", { name: "Posta · password" }).click();
    await dialogo.waitFor({ state: "detached" });
    assert.equal(await pagina.evaluate(() => location.hash), "#/login/r2");
    await chiudi();
  });

  test("a failed breach check still shows the rest, with its error", async () => {
    range.stato = 503;
    const { pagina, chiudi } = await apri();
    const dialogo = await controlla(pagina);
    await dialogo
      .getByText("Controllo delle violazioni note non riuscito: Have I Been Pwned ha risposto 503")
      .waitFor();
    await dialogo.getByRole("heading", { name: "6 cose da sistemare" }).waitFor();
    assert.equal(await sezione(dialogo, "violate").count(), 0);
    range.stato = 200;
    await chiudi();
  });

  test("with the breach check off nothing is asked and the help line says so", async () => {
    range.chiesti = [];
    const { pagina, chiudi } = await apri({ violazioni: false });
    const dialogo = await controlla(pagina);
    await dialogo.getByText(/è spento: si accende in Impostazioni/).waitFor();
    await dialogo.getByRole("heading", { name: "6 cose da sistemare" }).waitFor();
    assert.deepEqual(range.chiesti, []);
    await dialogo.getByRole("button", { name: "Chiudi" }).click();
    await dialogo.waitFor({ state: "detached" });
    await chiudi();
  });

  test("the heading counts what the screen lists: a login without a second step is one thing to fix", async () => {
    const { pagina, chiudi } = await apri({
      violazioni: false,
      login: [{ titolo: "Negozio", password: FORTE }],
    });
    const dialogo = await controlla(pagina);
    await dialogo.getByRole("heading", { name: "1 cosa da sistemare" }).waitFor();
    assert.equal(await sezione(dialogo, "senza2fa").locator("li").count(), 1);
    // No section number in the words; the manual is one link away.
    assert.doesNotMatch(await dialogo.textContent(), /§/);
    await sezione(dialogo, "senza2fa").locator("summary").click();
    await sezione(dialogo, "senza2fa")
      .getByRole("link", { name: "Come si fa, nel manuale" })
      .click();
    await dialogo.waitFor({ state: "detached" });
    assert.equal(await pagina.evaluate(() => location.hash), "#/aiuto/416-codici-a-due-fattori");
    await pagina.locator("#m-416-codici-a-due-fattori").waitFor();
    await chiudi();
  });

  test("screenshots, both themes, phone and desktop", async () => {
    range.stato = 200;
    for (const tema of ["chiaro", "scuro"]) {
      for (const [forma, larghezza] of [
        ["telefono", 360],
        ["desktop", 1280],
      ]) {
        const { pagina, chiudi } = await apri({ larghezza, tema });
        const dialogo = await controlla(pagina);
        await dialogo.getByRole("heading", { name: "8 cose da sistemare" }).waitFor();
        await pagina.waitForTimeout(250);
        await pagina.screenshot({
          path: resolve(SCHERMATE, `controllo-login-${tema}-${forma}.png`),
        });
        await chiudi();
      }
    }
  });
});
