// The users and sharing screens over the manager double: the card's users
// items and line for each kind of user, the users dialog's rows and actions,
// the invitation's reading of a pasted code and its fingerprint gate, who
// sees a login, and screenshots of the dialogs in both themes.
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

async function apri(tipo, { larghezza = 1280, tema = "chiaro", lingua = "it" } = {}) {
  const contesto = await browser.newContext({
    locale: lingua === "it" ? "it-IT" : "en-GB",
    viewport: { width: larghezza, height: 800 },
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify({ tema, lingua }),
  );
  const pagina = await contesto.newPage();
  await pagina.goto(server.url + "?completo#/bunch");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.apri("Casa", "Banca"));
  await pagina.evaluate((t) => window.banco.utenti(t), tipo);
  return { pagina, chiudi: () => contesto.close() };
}

const VOCI_UTENTI = ["Utenti…", "Invita…", "Rendi privati i login di tutti…", "Esci dal Bunch…"];

async function vociDelMenu(pagina) {
  await pagina.getByRole("button", { name: "Altre azioni per Casa" }).click();
  const voci = await pagina.getByRole("menuitem").allTextContents();
  await pagina.keyboard.press("Escape");
  return voci.map((v) => v.trim()).filter((v) => VOCI_UTENTI.includes(v));
}

async function dalMenuScheda(pagina, voce) {
  await pagina.getByRole("button", { name: "Altre azioni per Casa" }).click();
  await pagina.getByRole("menuitem", { name: voce }).click();
}

describe("the card", () => {
  test("users items per kind of user", async () => {
    for (const [tipo, attese] of [
      ["singolo", ["Invita…"]],
      ["fondatore", ["Utenti…", "Invita…", "Rendi privati i login di tutti…"]],
      ["amministratore", ["Utenti…", "Invita…", "Esci dal Bunch…"]],
      ["nessuno", ["Utenti…", "Esci dal Bunch…"]],
    ]) {
      const { pagina, chiudi } = await apri(tipo);
      assert.deepEqual(await vociDelMenu(pagina), attese, tipo);
      await chiudi();
    }
  });

  test("the users line names the active users and the current one", async () => {
    const { pagina, chiudi } = await apri("amministratore");
    const riga = pagina.locator(".riga-utenti");
    assert.equal(
      (await riga.locator("span").first().textContent()).trim(),
      "3 utenti: Proprietario, Anna (tu), Bruno · ABCD-EF01-2345",
    );
    await chiudi();
  });
});

describe("the users dialog", () => {
  test("an administrator's actions: none on the founder, himself or the revoked", async () => {
    const { pagina, chiudi } = await apri("amministratore");
    await dalMenuScheda(pagina, "Utenti…");
    const dialogo = pagina.getByRole("dialog", { name: "Utenti" });
    await dialogo.getByText("Utenti di «Casa»").waitFor();
    const righe = dialogo.locator(".riga-utente");
    const azioni = {};
    for (const r of await righe.all()) {
      const nome = (await r.locator(".riga-utente__nome").textContent()).trim();
      azioni[nome] = (await r.getByRole("button").allTextContents()).map((t) => t.trim());
    }
    assert.deepEqual(azioni, {
      Proprietario: [],
      "Anna (tu)": [],
      Bruno: ["Permessi…", "Revoca…"],
      Carla: [],
      Dario: ["Revoca…"],
    });
    await dialogo.getByText("1 modifica firmata da una chiave non (ancora) riconosciuta").waitFor();
    await dialogo.getByText("2 login privati di altri utenti (non li puoi leggere).").waitFor();
    await dialogo.getByRole("button", { name: "Revoca…" }).nth(1).click();
    await pagina.getByRole("heading", { name: "Chiudere la porta a «Dario»?" }).waitFor();
    await pagina.getByRole("button", { name: "Revoca", exact: true }).click();
    await pagina.getByText("«Dario» non fa più parte del Bunch.", { exact: false }).waitFor();
    assert.deepEqual(await pagina.evaluate(() => window.banco.chiamateUtenti), [["revoca", "d"]]);
    await chiudi();
  });

  test("an administrator gives a user the invitation", async () => {
    const { pagina, chiudi } = await apri("amministratore");
    await dalMenuScheda(pagina, "Utenti…");
    await pagina.getByRole("button", { name: "Permessi…" }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Permessi" });
    await dialogo.getByRole("heading", { name: "Permessi di «Bruno»" }).waitFor();
    await dialogo.getByLabel("Invita: può far entrare altri").check();
    await dialogo.getByRole("button", { name: "Salva" }).click();
    await pagina.getByText("Permessi aggiornati.").waitFor();
    assert.deepEqual(await pagina.evaluate(() => window.banco.chiamateUtenti), [
      ["cambiaPermessi", "b", { invita: true, amministra: false }],
    ]);
    await chiudi();
  });

  test("a user without permissions sees rows without actions and no invitation", async () => {
    const { pagina, chiudi } = await apri("nessuno");
    await dalMenuScheda(pagina, "Utenti…");
    const dialogo = pagina.getByRole("dialog", { name: "Utenti" });
    await dialogo.getByText("nessun permesso sul Bunch").first().waitFor();
    assert.equal(await dialogo.locator(".riga-utente button").count(), 0);
    assert.equal(await dialogo.getByRole("button", { name: "Invita…" }).count(), 0);
    await chiudi();
  });
});

describe("the invitation", () => {
  test("a damaged code, then a good one whose approval needs the box", async () => {
    const { pagina, chiudi } = await apri("singolo");
    const { codice, impronta } = await pagina.evaluate(() => window.banco.richiesta());
    await dalMenuScheda(pagina, "Invita…");
    const dialogo = pagina.getByRole("dialog", { name: "Invita" });
    const area = dialogo.getByLabel("Codice di richiesta");
    const box = dialogo.getByLabel("L'impronta che mi ha detto è IDENTICA a questa");
    const approva = dialogo.getByRole("button", { name: "Approva" });
    await area.fill(codice.slice(0, 40));
    await dialogo.getByText("Codice di richiesta incompleto o illeggibile.").waitFor();
    assert.equal(await box.isDisabled(), true);
    await area.fill(codice);
    await dialogo.getByText("Richiesta di «Zoe».", { exact: false }).waitFor();
    await dialogo.getByText(impronta).waitFor();
    assert.equal(await approva.isDisabled(), true);
    await box.check();
    await dialogo.getByLabel("Invita: può far entrare altri").check();
    assert.equal(await approva.isDisabled(), false);
    await approva.click();
    await pagina.getByText("Fatto. Ora condividi con lei", { exact: false }).waitFor();
    assert.deepEqual(await pagina.evaluate(() => window.banco.chiamateUtenti), [
      ["approva", codice, impronta, { invita: true, amministra: false }],
    ]);
    await chiudi();
  });
});

describe("leaving", () => {
  test("the form refuses a weak password and takes a strong one, the same as the Bunch's", async () => {
    const { pagina, chiudi } = await apri("nessuno");
    await dalMenuScheda(pagina, "Esci dal Bunch…");
    const dialogo = pagina.getByRole("dialog", { name: "Esci dal Bunch" });
    await dialogo.getByRole("heading", { name: "Uscire da «Casa»?" }).waitFor();
    await dialogo
      .getByText("Il login di cui sei il proprietario va in un Bunch nuovo", { exact: false })
      .waitFor();
    assert.equal(await dialogo.getByLabel("Nome del Bunch nuovo").inputValue(), "I miei login");
    const esci = dialogo.getByRole("button", { name: "Esci e porta via i login" });
    const password = dialogo.getByLabel("Password del Bunch nuovo");
    await dialogo.getByText("Può essere la stessa password che usi in questo Bunch.").waitFor();
    await password.fill("password1234");
    assert.equal(await esci.isDisabled(), true);
    await password.fill(FORTE);
    await dialogo.getByText("Robusta (", { exact: false }).waitFor();
    assert.equal(await esci.isDisabled(), false);
    await dialogo.getByRole("button", { name: "Annulla" }).click();
    assert.deepEqual(await pagina.evaluate(() => window.banco.chiamateUtenti), []);
    await chiudi();
  });
});

describe("the join request", () => {
  test("the gate, then the code and the fingerprint to read aloud", async () => {
    const { pagina, chiudi } = await apri("singolo");
    await pagina.getByRole("button", { name: "Chiedi di entrare in un Bunch" }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Chiedi di entrare in un Bunch" });
    const prepara = dialogo.getByRole("button", { name: "Prepara il codice" });
    await dialogo.getByLabel("Il tuo nome nel Bunch").fill("Zoe");
    await dialogo.getByLabel("La tua password per quel Bunch").fill("corta");
    await dialogo.getByText("Ancora debole", { exact: false }).waitFor();
    await dialogo.getByLabel("La tua password per quel Bunch").fill(FORTE);
    await dialogo.getByLabel("Ripeti la password").fill(FORTE + "x");
    await dialogo.getByText("Le due password non coincidono.").waitFor();
    await dialogo.getByLabel("Ripeti la password").fill(FORTE);
    assert.equal(await prepara.isDisabled(), true);
    await dialogo.getByText("Ho capito: se dimentico questa password").click();
    assert.equal(await prepara.isDisabled(), false);
    await prepara.click();
    const esito = pagina.getByRole("dialog", { name: "La tua richiesta" });
    await esito.waitFor({ timeout: 60_000 });
    assert.match(
      await esito.getByLabel("Codice di richiesta").inputValue(),
      /^morvel-richiesta\/1:/,
    );
    assert.match(
      await esito.locator(".impronta-grande").textContent(),
      /^([0-9A-Z]{4}-){3}[0-9A-Z]{4}$/,
    );
    await chiudi();
  });
});

describe("who sees a login", () => {
  test("a login shared for reading: the line says so, no sharing button", async () => {
    const { pagina, chiudi } = await apri("lettore");
    await pagina.evaluate(() => window.banco.ui.vai("#/login/r1"));
    const sezione = pagina.getByRole("note", { name: "Chi lo vede" });
    await sezione.waitFor();
    assert.equal(
      (await sezione.textContent()).trim(),
      "Chi lo vede Di Anna, condiviso con: Bruno (lettura). Tu puoi solo leggerlo.",
    );
    assert.equal(await sezione.getByRole("button", { name: "Condividi…" }).count(), 0);
    await chiudi();
  });

  test("a login shared for reading does not open in the editor, by address or by key", async () => {
    const rifiuto =
      "«Banca»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).";
    const { pagina, chiudi } = await apri("lettore");
    await pagina.evaluate(() => window.banco.ui.vai("#/login/r1/modifica"));
    await pagina.locator(".snackbar").getByText(rifiuto).waitFor();
    assert.equal(await pagina.evaluate(() => location.hash), "#/login/r1");
    await pagina.getByRole("note", { name: "Chi lo vede" }).waitFor();
    assert.equal(await pagina.locator(".editor__testa").count(), 0);
    assert.equal(await pagina.getByRole("link", { name: "Modifica" }).count(), 0);

    await pagina.locator(".snackbar").getByRole("button", { name: "Chiudi" }).click();
    await pagina.locator("body").press("e");
    await pagina.locator(".snackbar").getByText(rifiuto).waitFor();
    assert.equal(await pagina.evaluate(() => location.hash), "#/login/r1");
    assert.equal(await pagina.locator(".editor__testa").count(), 0);
    await chiudi();

    // Whoever may write it still gets the editor both ways.
    const proprietario = await apri("fondatore");
    const p = proprietario.pagina;
    await p.evaluate(() => window.banco.ui.vai("#/login/r1/modifica"));
    await p.locator(".editor__testa").waitFor();
    assert.equal(await p.evaluate(() => location.hash), "#/login/r1/modifica");
    await p.evaluate(() => window.banco.ui.vai("#/login/r1"));
    await p.getByRole("note", { name: "Chi lo vede" }).waitFor();
    await p.locator("body").press("e");
    await p.locator(".editor__testa").waitFor();
    assert.equal(await p.locator(".snackbar").count(), 0);
    await proprietario.chiudi();
  });

  test("whoever may only read a login still opens its site and its history, nothing that writes", async () => {
    for (const [tipo, modifica, voci] of [
      ["lettore", 0, ["Cronologia"]],
      [
        "fondatore",
        1,
        ["Cronologia", "Duplica", "Dichiara il login obsoleto…", "Elimina il login"],
      ],
    ]) {
      const { pagina, chiudi } = await apri(tipo);
      await pagina.evaluate(() => window.banco.ui.vai("#/login/r1"));
      await pagina.getByRole("note", { name: "Chi lo vede" }).waitFor();
      const sito = pagina.getByRole("link", { name: "Apri il sito" });
      assert.equal(await sito.getAttribute("href"), "https://accesso.esempio.example.org/entra");
      assert.equal(await pagina.getByRole("link", { name: "Modifica" }).count(), modifica, tipo);
      await pagina.getByRole("button", { name: "Altre azioni", exact: true }).click();
      const menu = (await pagina.getByRole("menuitem").allTextContents()).map((v) => v.trim());
      assert.deepEqual(
        menu.map((v) => voci.find((attesa) => v.endsWith(attesa)) ?? v),
        voci,
        tipo,
      );
      await pagina.getByRole("menuitem", { name: "Cronologia" }).click();
      await pagina.getByRole("dialog", { name: "Cronologia" }).waitFor();
      await chiudi();
    }
  });

  test("a past version offers its restore only to whoever may write the login", async () => {
    for (const [tipo, pulsanti] of [
      ["lettore", 0],
      ["fondatore", 1],
    ]) {
      const { pagina, chiudi } = await apri(tipo);
      await pagina.evaluate(() => window.banco.ui.vai("#/login/r1/versione/v1"));
      await pagina.getByText("Stai guardando una versione passata").waitFor();
      const ripristina = pagina.getByRole("button", { name: "Ripristina questa versione" });
      assert.equal(await ripristina.count(), pulsanti, tipo);
      await chiudi();
    }
  });

  test("the owner shares a private login for editing", async () => {
    const { pagina, chiudi } = await apri("fondatore");
    await pagina.evaluate(() => window.banco.ui.vai("#/login/r1"));
    const sezione = pagina.getByRole("note", { name: "Chi lo vede" });
    await sezione.getByText("Privato: lo vedi solo tu.").waitFor();
    await sezione.getByRole("button", { name: "Condividi…" }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Chi lo vede" });
    await dialogo.getByLabel("Accesso di Anna").selectOption("modifica");
    await dialogo.getByRole("button", { name: "Salva" }).click();
    await pagina.getByText("Fatto: chi lo vede è aggiornato.").waitFor();
    assert.deepEqual(await pagina.evaluate(() => window.banco.chiamateUtenti), [
      ["condividi", "r1", { a: "modifica" }],
    ]);
    await chiudi();
  });
});

describe("screenshots", () => {
  test("the users dialog and the invitation, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const [forma, larghezza] of [
        ["telefono", 360],
        ["desktop", 1280],
      ]) {
        const { pagina, chiudi } = await apri("amministratore", { larghezza, tema });
        const foto = (nome) =>
          pagina.screenshot({ path: resolve(SCHERMATE, `${nome}-${tema}-${forma}.png`) });
        await pagina.waitForTimeout(250);
        await foto("utenti-scheda");
        await dalMenuScheda(pagina, "Utenti…");
        await pagina.getByRole("dialog", { name: "Utenti" }).waitFor();
        await pagina.waitForTimeout(250);
        await foto("utenti-dialogo");
        await pagina.getByRole("button", { name: "Invita…" }).click();
        const { codice } = await pagina.evaluate(() => window.banco.richiesta());
        await pagina.getByLabel("Codice di richiesta").fill(codice);
        await pagina.waitForTimeout(250);
        await foto("utenti-invita");
        await chiudi();
      }
    }
  });

  test("what a reader sees: the refused editor's notice and a past version", async () => {
    for (const lingua of ["it", "en"]) {
      for (const tema of ["chiaro", "scuro"]) {
        for (const [forma, larghezza] of [
          ["telefono", 360],
          ["desktop", 1280],
        ]) {
          const { pagina, chiudi } = await apri("lettore", { larghezza, tema, lingua });
          const foto = (nome) =>
            pagina.screenshot({
              path: resolve(SCHERMATE, `${nome}-${lingua}-${tema}-${forma}.png`),
            });
          await pagina.evaluate(() => window.banco.ui.vai("#/login/r1/modifica"));
          await pagina.locator(".snackbar").waitFor();
          await pagina.waitForTimeout(250);
          await foto("lettore-dettaglio");
          await pagina.evaluate(() => window.banco.ui.vai("#/login/r1/versione/v1"));
          await pagina.waitForTimeout(250);
          await foto("lettore-versione");
          await chiudi();
        }
      }
    }
  });
});
