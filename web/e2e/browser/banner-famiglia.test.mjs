// The family warnings on the open Bunch's card, on the shell's bench
// (web/e2e/banco): how this device stands among the others that share the
// Bunch, each warning with its way out; the replica procedure opened from
// one; and the card with its warnings in both themes, phone and desktop.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

const SCHERMATE =
  process.env.SCHERMATE ?? resolve(import.meta.dirname, "../../../artefatti/schermate");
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

// A device that reaches no bridge, another device's name written to look
// like markup, every replica here on one volume, two sisters not linked.
const ISOLATO = [
  { genere: "isola" },
  { genere: "dispositivo-assente", nome: "MacBook <b>di Anna</b>", giorni: 1 },
  { genere: "stesso-disco", disco: "/home" },
  { genere: "da-collegare", quante: 2 },
];
// A device that reaches the only bridge, and one left behind for 14 days.
const PONTE_UNICO = [
  { genere: "ponte-unico", ponte: "Google Drive (anna@gmail.com) · casa" },
  { genere: "dispositivo-assente", nome: "Telefono vecchio", giorni: 14 },
];

async function apri(avvisi, { larghezza = 1280, tema = "chiaro", riassunto } = {}) {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: larghezza, height: 900 },
  });
  await contesto.addInitScript(
    (t) => localStorage.setItem("morvel.impostazioni", t),
    JSON.stringify({ lingua: "it", tema }),
  );
  const pagina = await contesto.newPage();
  const errori = [];
  pagina.on("pageerror", (e) => errori.push(String(e)));
  await pagina.goto(server.url + "?completo#/cassaforti");
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(([a, r]) => window.banco.famiglia(a, r), [avvisi, riassunto]);
  const casa = pagina.locator('.card--bunch[data-bunch="b1"]');
  await casa.locator("[data-famiglia]").first().waitFor();
  return { pagina, casa, errori, chiudi: () => contesto.close() };
}

/** Each warning banner of a card: kind, style, text and buttons, as shown. */
function banner(casa) {
  return casa.locator("[data-famiglia]").evaluateAll((bs) =>
    bs.map((b) => ({
      genere: b.dataset.famiglia,
      attenzione: b.classList.contains("banner--attenzione"),
      testo: b.querySelector("span").textContent,
      pulsanti: [...b.querySelectorAll("button")].map((x) => x.textContent.trim()),
    })),
  );
}

describe("the family warnings on the card", () => {
  test("an isolated device: each warning with its way out, names from elsewhere as text", async () => {
    const { pagina, casa, errori, chiudi } = await apri(ISOLATO);
    try {
      const visti = await banner(casa);
      assert.deepEqual(
        visti.map(({ genere, attenzione, pulsanti }) => ({ genere, attenzione, pulsanti })),
        [
          {
            genere: "isola",
            attenzione: true,
            pulsanti: ["Crea una replica", "Sistema le repliche…"],
          },
          { genere: "dispositivo-assente", attenzione: false, pulsanti: [] },
          { genere: "stesso-disco", attenzione: true, pulsanti: ["Crea una replica"] },
          {
            genere: "da-collegare",
            attenzione: false,
            pulsanti: ["Sistema le repliche…"],
          },
        ],
      );
      assert.match(visti[0].testo, /^Questo dispositivo è un'isola: non raggiunge nessuna/);
      assert.equal(
        visti[1].testo,
        "«MacBook <b>di Anna</b>» non si vede da 1 giorno: le modifiche fatte solo lì possono non essere arrivate qui. Aprilo e lascia che si allinei.",
      );
      assert.equal(await casa.locator("[data-famiglia] b").count(), 0);
      assert.equal(
        visti[2].testo,
        "Tutte le repliche di questo dispositivo sono sullo stesso disco (/home): un guasto le perde tutte insieme. Creane una altrove.",
      );
      assert.equal(
        visti[3].testo,
        "Ci sono 2 repliche note altrove non collegate qui: collegale, oppure di' che da qui non si raggiungono.",
      );

      // The way out of the island: the replica procedure, which says the
      // golden rule is not kept and offers to make a bridge.
      await casa
        .locator('[data-famiglia="isola"]')
        .getByRole("button", { name: "Sistema le repliche…" })
        .click();
      const procedura = pagina.getByRole("dialog", { name: "Sistema le repliche" });
      await procedura.getByText("Sistema le repliche di «Casa»").waitFor();
      await procedura
        .getByText("Regola d'oro NON rispettata: da qui non raggiungi nessuna replica ponte.")
        .waitFor();
      // This build has no Drive, so the button names no Drive example.
      await procedura.getByRole("button", { name: "Crea una replica", exact: true }).waitFor();
      await procedura.getByRole("button", { name: "Fatto" }).click();
      await procedura.waitFor({ state: "hidden" });
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("the only bridge names its replica; a closed Bunch shows no warning", async () => {
    const { pagina, casa, errori, chiudi } = await apri(PONTE_UNICO, {
      riassunto: { dispositivi: 3, ponti: 1, pontiQui: 1 },
    });
    try {
      const visti = await banner(casa);
      assert.deepEqual(
        visti.map((b) => [b.genere, b.attenzione, b.pulsanti.length]),
        [
          ["ponte-unico", false, 1],
          ["dispositivo-assente", false, 0],
        ],
      );
      assert.match(
        visti[0].testo,
        /^Una sola replica ponte \(«Google Drive \(anna@gmail\.com\) · casa»\): se la perdi/,
      );
      assert.match(visti[1].testo, /^«Telefono vecchio» non si vede da 14 giorni: /);
      // The warnings come from the open Bunch's sister map: once it is
      // closed, the card has nothing to say about the family.
      await pagina.evaluate(() => window.banco.gestore.chiudi());
      await casa.locator("[data-famiglia]").first().waitFor({ state: "detached" });
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("a tombstone found here hides the warnings: making replicas of a deleted Bunch is no way out", async () => {
    const { pagina, casa, errori, chiudi } = await apri(ISOLATO);
    try {
      await pagina.evaluate(() => {
        const copia = window.banco.gestore.registro.voci[0].copie[1];
        copia.lapide = { quando: "2026-03-01T10:00:00.000Z", nomeDispositivo: "Portatile" };
        window.banco.gestore.avvisa();
      });
      await casa.locator(".banner--lapide").waitFor();
      assert.equal(await casa.locator("[data-famiglia]").count(), 0);
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("a user without permissions in a shared Bunch is offered no dead mark, in the procedure as on the rows", async () => {
    const { pagina, casa, errori, chiudi } = await apri(ISOLATO);
    try {
      // The open Bunch is shared, and this user neither founded nor administers it.
      await pagina.evaluate(() => {
        Object.assign(window.banco.gestore.aperta, {
          multiutente: () => true,
          mieiPermessi: () => ({ amministra: false }),
        });
        window.banco.gestore.avvisa();
      });
      const sorelle = casa.locator("details.sorelle");
      await sorelle.locator("summary").click();
      await sorelle
        .getByRole("button", { name: "Azioni per la replica /Users/anna/Dropbox/casa.morvel" })
        .click();
      assert.deepEqual(await pagina.getByRole("menuitem").allTextContents(), [
        "Collegala da questo dispositivo…",
        "Non raggiungibile da qui",
      ]);
      await pagina.keyboard.press("Escape");

      await casa
        .locator('[data-famiglia="da-collegare"]')
        .getByRole("button", { name: "Sistema le repliche…" })
        .click();
      const procedura = pagina.getByRole("dialog", { name: "Sistema le repliche" });
      const riga = procedura.locator('[data-sorella="g4"]');
      await riga.waitFor();
      assert.deepEqual(await riga.getByRole("button").allTextContents(), [
        "Collega…",
        "Non raggiungibile da qui",
      ]);
      await procedura.getByRole("button", { name: "Fatto" }).click();
      await procedura.waitFor({ state: "hidden" });
      assert.deepEqual(errori, []);
    } finally {
      await chiudi();
    }
  });

  test("screenshots of the card with its warnings, both themes, phone and desktop", async () => {
    for (const tema of ["chiaro", "scuro"]) {
      for (const larghezza of [360, 1280]) {
        const { pagina, casa, chiudi } = await apri(ISOLATO, { tema, larghezza });
        try {
          // What the user sees once scrolled to the warnings (a picture of
          // the card alone would stitch the shell's sticky bar into it).
          await casa
            .locator('[data-famiglia="isola"]')
            .evaluate((b) => b.scrollIntoView({ block: "center" }));
          // Nothing in the card may run wider than the screen.
          const larghe = await casa.evaluate(
            (c, l) =>
              [...c.querySelectorAll("[data-famiglia], [data-famiglia] *")]
                .filter((e) => e.getBoundingClientRect().right > l + 0.5)
                .map((e) => e.className || e.tagName),
            larghezza,
          );
          assert.deepEqual(larghe, [], `${tema} ${larghezza}`);
          await pagina.screenshot({
            path: resolve(SCHERMATE, `famiglia-${tema}-${larghezza}.png`),
            animations: "disabled",
          });
        } finally {
          await chiudi();
        }
      }
    }
  });
});
