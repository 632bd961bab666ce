// The card's banners about copies of replicas, on the shell's bench
// (web/e2e/banco): a file copied by hand that carries another replica's
// identity, and the new identity that ends it; blocks brought back from an
// overwritten Drive version and from a conflict copy; one Drive file reached
// both online and through the Google Drive for desktop folder, with the
// folder taken off the list; the Drive for desktop banner and the question
// of its switch to Drive online. Photographed in both themes and languages,
// at phone and desktop widths.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE =
  process.env.SCHERMATE ?? resolve(import.meta.dirname, "../../../artefatti/schermate");
const CHIAVETTA = "/Volumes/Chiavetta/morvel/casa.morvel";
const COPIA = "/home/anna/Scrivania/casa.morvel";
const CARTELLA_DRIVE = "/home/anna/GoogleDrive-anna@gmail.com/Il mio Drive/lavoro.morvel";
let server;
let browser;

before(async () => {
  mkdirSync(SCHERMATE, { recursive: true });
  server = await avviaBanco();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

async function apri({ larghezza = 1280, lingua = "it", tema = "chiaro" } = {}) {
  const contesto = await browser.newContext({
    locale: lingua === "it" ? "it-IT" : "en-GB",
    viewport: { width: larghezza, height: 900 },
  });
  await contesto.addInitScript((t) => {
    localStorage.setItem("morvel.impostazioni", t);
    // A test build told of a Google on the loopback offers Drive online;
    // nothing here reaches it.
    window.__MORVEL_SERVIZI__ = { googleProva: "http://127.0.0.1:9", clientWebProva: "x" };
  }, JSON.stringify({ lingua, tema }));
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(String(e)));
  await pagina.goto(server.url + "?completo#/cassaforti");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(() => window.banco.copie());
  const casa = pagina.locator('.card--bunch[data-bunch="b1"]');
  const lavoro = pagina.locator('.card--bunch[data-bunch="b2"]');
  await casa.locator("[data-duplicati]").waitFor();
  return { pagina, casa, lavoro, errori, chiudi: () => contesto.close() };
}

/** A banner as shown: its text and its buttons. */
async function banner(b) {
  return {
    testo: (await b.locator(":scope > span").textContent()).trim(),
    pulsanti: (await b.locator("button").allTextContents()).map((t) => t.trim()),
  };
}

describe("the banners about copies of replicas", () => {
  test("a hand copy: the banner names both, and a new identity for the copy ends it", async () => {
    const { pagina, casa, errori, chiudi } = await apri();
    try {
      const copiata = casa.locator('[data-duplicati="copiata"]');
      assert.deepEqual(await banner(copiata), {
        testo: `Le repliche «${CHIAVETTA}», «${COPIA}» hanno la stessa identità: una è stata probabilmente copiata a mano (Finder, Esplora risorse). Due repliche diverse che si credono la stessa confondono «chi l'ha vista e quando». I dati sono al sicuro: basta dare a una delle due un'identità nuova.`,
        // The last added file, not the stick it was copied from.
        pulsanti: [`Identità nuova per «${COPIA}»`],
      });
      await copiata.getByRole("button").click();
      await pagina.getByText(`«${COPIA}» è ora una replica a sé, con identità nuova.`).waitFor();
      await copiata.waitFor({ state: "detached" });
      assert.equal(
        await pagina.evaluate(
          () => window.banco.gestore.registro.voce("b1").copie.find((c) => c.id === "c2").idGlobale,
        ),
        "g2",
      );
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("blocks brought back from an overwritten version and from a conflict copy", async () => {
    const { casa, errori, chiudi } = await apri();
    try {
      const testi = await casa.locator("[data-conflitto] > span").allTextContents();
      assert.deepEqual(testi, [
        "Su Google Drive una modifica era stata sovrascritta da un altro dispositivo (Google tiene solo l'ultima versione). morvel l'ha ritrovata fra le revisioni e l'ha ripresa (3 blocchi): non manca nulla.",
        "Trovata una copia in conflitto accanto alla replica: «/Volumes/Chiavetta/morvel/casa (conflicted copy).morvel» (la crea il servizio di sincronizzazione quando riceve due versioni insieme). Il suo contenuto è stato ripreso (2 blocchi): il Bunch è completo anche senza, puoi cancellarla tu.",
      ]);
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("one Drive file reached two ways: the folder's switch asks first, and the folder leaves the list", async () => {
    const { pagina, lavoro, errori, chiudi } = await apri();
    try {
      const driveDesktop = lavoro.locator('[data-drive-desktop="d3"]');
      assert.deepEqual(await banner(driveDesktop), {
        testo: `«${CARTELLA_DRIVE}» è nella cartella di Google Drive per il desktop: se due computer scrivono quasi insieme, Google tiene solo l'ultima versione. Conviene una replica su Google Drive online, che morvel scrive con il segnale di occupato e la verifica.`,
        pulsanti: ["Passa a Drive online…"],
      });
      // The switch says what it will do, named after the Bunch, and asks.
      await driveDesktop.getByRole("button").click();
      const domanda = pagina.getByRole("alertdialog");
      await domanda.getByText("Passare a Google Drive online?").waitFor();
      assert.match(
        await domanda.textContent(),
        /Creo una replica nuova su Google Drive online \(«Lavoro-b-grassetto-b--online\.morvel»\), la allineo, e solo se è allineata/,
      );
      await domanda.getByRole("button", { name: "Annulla" }).click();
      await domanda.waitFor({ state: "detached" });

      const stessaVia = lavoro.locator('[data-duplicati="stessa-via"]');
      assert.deepEqual(await banner(stessaVia), {
        testo: `«Google Drive (anna@gmail.com) · lavoro.morvel» e «${CARTELLA_DRIVE}» sono lo stesso file, raggiunto in due modi (Google Drive online e la cartella di Google Drive per il desktop). Basta una delle due.`,
        pulsanti: ["Togli la cartella dall'elenco"],
      });
      await stessaVia.getByRole("button").click();
      await pagina.getByRole("button", { name: "Togli", exact: true }).click();
      await stessaVia.waitFor({ state: "detached" });
      assert.equal(await driveDesktop.count(), 0);
      assert.deepEqual(
        await lavoro.locator(".riga-replica").evaluateAll((rs) => rs.map((r) => r.dataset.copia)),
        ["d1", "d2"],
      );
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("in English, both themes, phone and desktop: nothing runs off the card", async () => {
    for (const lingua of ["it", "en"]) {
      for (const tema of ["chiaro", "scuro"]) {
        for (const larghezza of [390, 1280]) {
          const { pagina, casa, lavoro, errori, chiudi } = await apri({ lingua, tema, larghezza });
          try {
            if (lingua === "en") {
              await casa.getByRole("button", { name: `New identity for “${COPIA}”` }).waitFor();
              await lavoro.getByRole("button", { name: "Switch to Drive online…" }).waitFor();
            }
            for (const scheda of [casa, lavoro]) {
              const larghe = await scheda.evaluate(
                (c, l) =>
                  [...c.querySelectorAll(".banner, .banner *")]
                    .filter((e) => e.getBoundingClientRect().right > l + 0.5)
                    .map((e) => e.className || e.tagName),
                larghezza,
              );
              assert.deepEqual(larghe, [], `${lingua} ${tema} ${larghezza}`);
            }
            for (const [nome, scheda] of [
              ["casa", casa],
              ["lavoro", lavoro],
            ]) {
              await scheda
                .locator("[data-duplicati]")
                .first()
                .evaluate((b) => b.scrollIntoView({ block: "center" }));
              await pagina.screenshot({
                path: resolve(SCHERMATE, `copie-${nome}-${lingua}-${tema}-${larghezza}.png`),
                animations: "disabled",
              });
            }
            assert.deepEqual(errori, []);
          } finally {
            await chiudi();
          }
        }
      }
    }
  });
});
