// The Bunch card and the synchronisation panel on the shell's bench
// (web/e2e/banco): replica rows and their registry actions, the map, and the
// panel's showing and hiding.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { SYNC_PARZIALE, avviaBanco } from "../comune/banco.mjs";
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

async function apri({ larghezza = 1280, lingua = "it" } = {}) {
  const contesto = await browser.newContext({
    locale: lingua === "it" ? "it-IT" : "en-GB",
    viewport: { width: larghezza, height: 900 },
  });
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(String(e)));
  await pagina.goto(server.url + "?completo#/cassaforti");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.pannelloRepliche());
  await pagina.waitForSelector(".card--bunch");
  return { pagina, errori, chiudi: () => contesto.close() };
}

describe("the Bunch card", () => {
  test("shows the replica rows, dissociates one and takes it back with Annulla", async () => {
    const { pagina, errori, chiudi } = await apri();
    const casa = pagina.locator('.card--bunch[data-bunch="b1"]');
    const chiavetta = casa.locator('.riga-replica[data-copia="c2"]');
    await chiavetta.getByText("non vista da 3 giorni").waitFor();
    await casa.locator('.riga-replica[data-copia="c1"]').getByText("In uso").waitFor();
    await casa.getByText("2 repliche conosciute altrove").waitFor();

    await chiavetta
      .getByRole("button", { name: "Azioni per la replica /Volumes/Chiavetta/morvel/casa.morvel" })
      .click();
    await pagina.getByRole("menuitem", { name: "Dissocia (smetti di sincronizzare)" }).click();
    await pagina.getByRole("button", { name: "Dissocia", exact: true }).click();
    await chiavetta.getByText("Dissociata").waitFor();
    await pagina.getByRole("button", { name: "Annulla" }).click();
    await chiavetta.getByText("non vista da 3 giorni").waitFor();
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("a Drive row shows its Google ID with a link that opens the file on Drive", async () => {
    const { pagina, errori, chiudi } = await apri();
    const riga = pagina.locator('.riga-replica[data-copia="c1"]');
    await riga.locator(".id-drive").waitFor();
    assert.equal(await riga.locator(".id-drive__id").textContent(), "1CasaSuDrive_0123");
    const link = riga.locator(".id-drive a");
    assert.match(await link.getAttribute("href"), /\/file\/d\/1CasaSuDrive_0123\/view$/);
    assert.equal(await link.getAttribute("rel"), "noopener noreferrer");
    assert.equal(await link.getAttribute("target"), "_blank");
    // A Drive replica that synced well has nothing to retry.
    assert.equal(await riga.getByRole("button", { name: "Riprova ora" }).count(), 0);
    // A file replica never grows the Drive block.
    assert.equal(await pagina.locator('.riga-replica[data-copia="c2"] .id-drive').count(), 0);
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("the Google ID's label stays on one line at every width", async () => {
    for (const [larghezza, lingua] of [
      [360, "it"],
      [430, "it"],
      [430, "en"],
      [1280, "it"],
    ]) {
      const { pagina, chiudi } = await apri({ larghezza, lingua });
      const etichetta = pagina.locator('.riga-replica[data-copia="c1"] .id-drive__etichetta');
      await etichetta.waitFor();
      const righe = await etichetta.evaluate(
        (e) => e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight),
      );
      assert.ok(righe < 1.5, `${larghezza} px, ${lingua}: ${righe} lines`);
      await chiudi();
    }
  });

  test("a row's last outcome reads in the interface's language", async () => {
    for (const [lingua, attesa] of [
      ["it", "la cartella non si trova"],
      ["en", "the folder cannot be found"],
    ]) {
      const { pagina, chiudi } = await apri({ lingua });
      const esito = pagina.locator('.riga-replica[data-copia="c2"] .riga-replica__esito');
      assert.equal((await esito.textContent()).trim(), attesa, lingua);
      await chiudi();
    }
  });

  test("deletes a replica only once its Bunch's name is typed with its case", async () => {
    const { pagina, errori, chiudi } = await apri();
    const casa = pagina.locator('.card--bunch[data-bunch="b1"]');
    const menuChiavetta = () =>
      casa
        .locator('.riga-replica[data-copia="c2"]')
        .getByRole("button", {
          name: "Azioni per la replica /Volumes/Chiavetta/morvel/casa.morvel",
        })
        .click();
    // With the third replica dissociated, deleting the stick would leave the
    // replica in use alone, which the manager refuses: the item is not there.
    await menuChiavetta();
    const voci = await pagina.getByRole("menuitem").allTextContents();
    assert.ok(voci.includes("Togli dall'elenco"), voci.join(", "));
    assert.ok(!voci.includes("Cancella questa replica…"), voci.join(", "));
    await pagina.keyboard.press("Escape");
    await casa
      .locator('.riga-replica[data-copia="c3"]')
      .getByRole("button", { name: "Azioni per la replica /home/anna/Documenti/casa.morvel" })
      .click();
    await pagina.getByRole("menuitem", { name: "Riassocia (torna replica)" }).click();
    await casa.locator('.riga-replica[data-copia="c3"]:not(.riga-replica--dissociata)').waitFor();
    await menuChiavetta();
    await pagina.getByRole("menuitem", { name: "Cancella questa replica…" }).click();
    const dialogo = pagina.getByRole("dialog", {
      name: "Cancellare la replica «/Volumes/Chiavetta/morvel/casa.morvel»?",
    });
    await dialogo.getByLabel("Per confermare scrivi il nome: Casa").fill("casa");
    await dialogo.getByLabel("Ho capito", { exact: false }).check();
    const azione = dialogo.getByRole("button", { name: "Cancella la replica" });
    // Past the countdown, the wrong case still keeps the action off.
    await pagina.waitForTimeout(3300);
    assert.equal(await azione.textContent(), "Cancella la replica");
    assert.equal(await azione.isDisabled(), true);
    await dialogo.getByLabel("Per confermare scrivi il nome: Casa").fill("Casa");
    assert.equal(await azione.isDisabled(), false);
    await azione.click();
    await pagina.getByRole("button", { name: "Cancella la replica" }).click();
    await pagina.getByText("Replica «/Volumes/Chiavetta/morvel/casa.morvel» cancellata.").waitFor();
    assert.equal(await casa.locator('.riga-replica[data-copia="c2"]').count(), 0);
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("a sister's menu marks it not reachable from here, and takes the mark back", async () => {
    const { pagina, errori, chiudi } = await apri();
    const casa = pagina.locator('.card--bunch[data-bunch="b1"]');
    // A redraw closes the disclosure again.
    const menu = async () => {
      const sorelle = casa.locator("details.sorelle");
      if ((await sorelle.getAttribute("open")) === null) await sorelle.locator("summary").click();
      await sorelle
        .getByRole("button", { name: "Azioni per la replica /Users/anna/Dropbox/casa.morvel" })
        .click();
    };
    await menu();
    const voci = pagina.getByRole("menuitem");
    assert.deepEqual(await voci.allTextContents(), [
      "Collegala da questo dispositivo…",
      "Non raggiungibile da qui",
      "Dichiara morta…",
    ]);
    await pagina.getByRole("menuitem", { name: "Non raggiungibile da qui" }).click();
    await pagina.waitForFunction(
      () => window.banco.gestore.registro.voce("b1").nonQui?.includes("g4") === true,
    );
    await menu();
    await pagina.getByRole("menuitem", { name: "Raggiungibile da qui (togli la scelta)" }).click();
    await pagina.waitForFunction(
      () => window.banco.gestore.registro.voce("b1").nonQui?.includes("g4") === false,
    );
    assert.deepEqual(errori, []);
    await chiudi();
  });

  test("keeps another device's names as text and opens the map", async () => {
    const { pagina, chiudi } = await apri();
    const lavoro = pagina.locator('.card--bunch[data-bunch="b2"]');
    assert.equal(await lavoro.locator("h3").textContent(), "Lavoro <b>grassetto</b>");
    assert.equal(await lavoro.locator("b").count(), 0);
    await pagina
      .locator('.card--bunch[data-bunch="b1"]')
      .getByRole("button", { name: "Mappa delle repliche" })
      .click();
    const mappa = pagina.locator("dialog").getByRole("img");
    assert.match(
      await mappa.getAttribute("aria-label"),
      /^Mappa delle repliche: 4 dispositivi, 4 repliche in 4 luoghi, 1 ponte\.$/,
    );
    const isolata = pagina.locator("dialog .mappa__rep--isolata");
    assert.equal(await isolata.count(), 1);
    assert.match(await isolata.locator("title").textContent(), /Isolata: nessun ponte da qui/);
    await pagina.locator("dialog").getByRole("button", { name: "Chiudi" }).click();
    await chiudi();
  });
});

describe("the deletions in the panel", () => {
  test("a tombstone found here is verified before anything is deleted, and deleted Bunches are forgotten", async () => {
    const { pagina, errori, chiudi } = await apri();
    await pagina.evaluate(() => window.banco.lapidi());
    const lavoro = pagina.locator('.card--bunch[data-bunch="b2"]');
    const banner = lavoro.locator(".banner--lapide");
    await banner.waitFor();
    // Another device's name stays text.
    assert.match(
      await banner.textContent(),
      /^Al posto della replica «\/home\/anna\/Dropbox\/lavoro\.morvel» c'è una lapide: il Bunch risulta cancellato da «Portatile <i>di Anna<\/i>» il .+ Quella replica non si usa più/,
    );
    assert.equal(await banner.locator("i").count(), 0);
    await banner.getByRole("button", { name: "Verifica e cancella qui…" }).click();
    const verifica = pagina.getByRole("dialog", { name: "Verifica la lapide" });
    await verifica.getByLabel("Password del Bunch").fill("una-password");
    await verifica.getByRole("button", { name: "Verifica" }).click();
    await pagina.getByText("La lapide NON è autentica", { exact: false }).waitFor();
    await banner.waitFor();

    await pagina
      .getByText("«Vecchio» è cancellato, ma 1 replica da qui non si raggiunge ancora", {
        exact: false,
      })
      .waitFor();
    const elenco = pagina.locator(".cancellati-qui");
    await elenco.locator("summary").click();
    assert.equal(await elenco.locator("summary").textContent(), "2 Bunch cancellati da qui");
    await elenco.getByText("1 lapide da togliere").waitFor();
    await elenco.getByRole("button", { name: "Togli tutti dall'elenco…" }).click();
    const domanda = pagina.getByRole("dialog", {
      name: "Togliere 2 Bunch cancellati dall'elenco?",
    });
    await domanda
      .getByText("Attenzione: 1 ha ancora lapidi da togliere", { exact: false })
      .waitFor();
    await domanda.getByRole("button", { name: "Togli dall'elenco" }).click();
    await pagina.getByText("2 Bunch tolti dall'elenco.").waitFor();
    assert.equal(await pagina.locator(".cancellati-qui").count(), 0);
    assert.deepEqual(errori, []);
    await chiudi();
  });
});

describe("the synchronisation panel", () => {
  test("shows a partial sync with its remedy, closes for that sync only", async () => {
    const { pagina, chiudi } = await apri();
    const pannello = pagina.locator(".pannello-sync");
    await pagina.evaluate((r) => window.banco.sincronia(r, 3000), SYNC_PARZIALE);
    await pannello.getByText("«Casa»: allineamento parziale").waitFor();
    await pannello.getByText("non collegata (disco rimovibile)", { exact: false }).waitFor();
    await pannello.getByRole("button", { name: "Riprova ora" }).waitFor();
    await pannello.getByRole("button", { name: "Chiudi" }).click();
    assert.equal(await pannello.isHidden(), true);
    // The same sync again stays closed; the shell's sync button shows it anyway.
    await pagina.evaluate(() => window.banco.gestore.avvisa());
    assert.equal(await pannello.isHidden(), true);
    await pagina.evaluate(() => window.banco.ui.dettaglioSincronia());
    await pannello.getByText("«Casa»: allineamento parziale").waitFor();
    await chiudi();
  });

  test("the user's partial result stays over the automatic retries until one ends differently", async () => {
    const { pagina, chiudi } = await apri();
    const pannello = pagina.locator(".pannello-sync");
    const titolo = pannello.locator(".sync__titolo");
    const utente = { ...SYNC_PARZIALE, origine: "utente" };
    await pagina.evaluate((r) => window.banco.sincronia(r, 3000), utente);
    await pannello.getByText("«Casa»: allineamento parziale").waitFor();
    // The retry starts, runs past 350 ms and ends the same way: the user's
    // result, with its remedy and «Riprova ora», stays all along.
    const riprova = { ...SYNC_PARZIALE, origine: "automatica" };
    for (const [r, fa] of [
      [{ ...riprova, passo: "elenchi", esito: undefined }, 0],
      [{ ...riprova, passo: "elenchi", esito: undefined }, 1000],
      [riprova, 1500],
    ]) {
      await pagina.evaluate(([r, fa]) => window.banco.sincronia(r, fa), [r, fa]);
      await pagina.waitForTimeout(500);
      assert.equal(await titolo.innerText(), "«Casa»: allineamento parziale");
      await pannello.getByRole("button", { name: "Riprova ora" }).waitFor();
      await pannello.getByText("non collegata (disco rimovibile)", { exact: false }).waitFor();
    }
    // Well past the 6 s a good result is kept for, it is still there.
    await pagina.waitForTimeout(6500);
    await pagina.evaluate(() => window.banco.gestore.avvisa());
    assert.equal(await pannello.isHidden(), false);
    // A retry that ends well takes it away.
    await pagina.evaluate((r) => window.banco.sincronia(r, 500), { ...riprova, esito: "ok" });
    assert.equal(await pannello.isHidden(), true);

    // Closed by the user, it stays closed through a retry with the same outcome.
    await pagina.evaluate((r) => window.banco.sincronia(r, 3000), utente);
    await pannello.getByRole("button", { name: "Chiudi" }).click();
    await pagina.evaluate((r) => window.banco.sincronia(r, 1500), riprova);
    await pagina.waitForTimeout(500);
    assert.equal(await pannello.isHidden(), true);
    await chiudi();
  });

  test("an automatic sync shows only once it has run 350 ms, and goes when it ends well", async () => {
    const { pagina, chiudi } = await apri();
    const pannello = pagina.locator(".pannello-sync");
    const inCorso = { ...SYNC_PARZIALE, passo: "elenchi", origine: "automatica", esito: undefined };
    await pagina.evaluate((r) => window.banco.sincronia(r, 0), inCorso);
    assert.equal(await pannello.isHidden(), true);
    await pannello.getByText("Sincronizzo «Casa»").waitFor();
    const fine = { ...SYNC_PARZIALE, origine: "automatica", esito: "ok" };
    await pagina.evaluate((r) => window.banco.sincronia(r, 500), fine);
    assert.equal(await pannello.isHidden(), true);
    await chiudi();
  });
});
