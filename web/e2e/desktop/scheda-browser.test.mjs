// The settings card "Estensione del browser" in the real host: with no
// browser's folder in the user's configuration «Collega i browser» finds none
// (the central manifest is written all the same); with two it registers the
// bridge host in both and the state line says so; the paired extensions are
// listed one per browser, each with its own "Scollega"; "Scollega tutto"
// removes the registrations and forgets every pairing.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { access, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { BINARIO_PROVA, avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { finché, prepara } from "../comune/pagina-app.mjs";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

const esiste = (percorso) =>
  access(percorso).then(
    () => true,
    () => false,
  );

// The card, as the settings view draws it: its state line and its paired lines.
const SCHEDA = `const s = [...document.querySelectorAll(".impostazione")]
    .find((r) => r.textContent.includes("Estensione del browser"));
  if (!s) return null;
  return {
    stato: s.querySelector('[data-stato="browser"]')?.textContent ?? "",
    abbinati: [...s.querySelectorAll(".abbinato span")].map((x) => x.textContent),
  };`;

test("the browser extension card: none found, two registered, pairings per browser, all removed", async () => {
  const cartelle = await cartelleTemporanee();
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await prepara(app);
      await app.esegui(`location.hash = "#/impostazioni"; return true;`);
      const scheda = () => app.esegui(SCHEDA);
      const stato = (atteso) =>
        finché(async () => (await scheda())?.stato === atteso, 10_000, `stato «${atteso}»`);
      const avviso = (testo) =>
        finché(
          () => app.esegui(`return document.body.textContent.includes(arguments[0]);`, testo),
          10_000,
          `avviso «${testo}»`,
        );
      const collega = () => app.esegui(`return __prova.clicca("Collega i browser");`);
      await stato("Collegamento non ancora installato.");

      // No browser's folder: nothing to register in, the central manifest is written.
      assert.equal(await collega(), true);
      await avviso("Nessun browser compatibile trovato (Chrome, Chromium, Edge, Brave).");
      const centrale = join(cartelle.dati, "morvel", "app.morvel.json");
      assert.equal(JSON.parse(await readFile(centrale, "utf8")).path, BINARIO_PROVA);

      // Chrome and Brave are there: both are registered, in the table's order.
      for (const c of ["google-chrome", "BraveSoftware/Brave-Browser"]) {
        await mkdir(join(cartelle.config, c), { recursive: true });
      }
      assert.equal(await collega(), true);
      await avviso(
        "Collegamento installato in: Chrome, Brave. Ora installa l'estensione: il manuale dice come.",
      );
      await stato("Collegamento installato in: Chrome, Brave.");
      const copie = ["google-chrome", "BraveSoftware/Brave-Browser"].map((c) =>
        join(cartelle.config, c, "NativeMessagingHosts", "app.morvel.json"),
      );
      for (const copia of copie) {
        assert.equal(JSON.parse(await readFile(copia, "utf8")).name, "app.morvel");
      }

      // Two pairings, as the bridge's pairing request records them: one line each.
      await app.esegui(
        `localStorage.setItem("morvel.browser.abbinati", JSON.stringify([
           { id: "e1", browser: "Chrome", impronta: "aa", creato: "2026-01-01T00:00:00.000Z" },
           { id: "e2", browser: "Brave", impronta: "bb", creato: "2026-01-02T00:00:00.000Z" },
         ]));
         location.hash = "#/aiuto";
         return true;`,
      );
      await app.esegui(`location.hash = "#/impostazioni"; return true;`);
      await finché(async () => (await scheda())?.abbinati.length === 2, 10_000, "due abbinati");
      assert.deepEqual((await scheda()).abbinati, ["Chrome", "Brave"]);
      await app.esegui(
        `const riga = [...document.querySelectorAll(".abbinato")].find((r) => r.textContent.includes("Chrome"));
         __prova.clicca("Scollega", riga);
         return true;`,
      );
      await avviso("Estensione di Chrome scollegata.");
      await finché(
        async () => (await scheda())?.abbinati.join() === "Brave",
        10_000,
        "resta Brave",
      );

      // Everything off: the registrations go, the central manifest stays.
      await app.esegui(`return __prova.clicca("Scollega tutto");`);
      await avviso("Browser scollegati.");
      await stato("Collegamento non ancora installato.");
      assert.deepEqual((await scheda()).abbinati, []);
      for (const copia of copie) assert.equal(await esiste(copia), false, copia);
      assert.equal(await esiste(centrale), true);
    } finally {
      await app.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});
