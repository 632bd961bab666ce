// A large Bunch's login list, over the shell's test bench (web/e2e/banco):
// the quick filters' counts are taken after the list's first frame. Until
// then no chip shows a number; once they are known they are those of every
// login, and a search typed at once already finds every match.
import { after, before, test } from "node:test";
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

const codici = [..."Contichip"].map((c) => c.charCodeAt(0));

/**
 * Opens 3,000 logins with types, obsolete, deleted and conflicting ones
 * among them, and draws the list route at once; answers what the chips and
 * the count showed in that same task, before any frame, and the counts the
 * chips must show once known.
 */
function apriEDisegna(pagina, ricerca) {
  return pagina.evaluate(
    ({ codici, ricerca }) => {
      const { banco } = window;
      banco.apriConLogin(3000, codici);
      const voci = banco.gestore.aperta.elenco();
      voci.forEach((v, i) => {
        if (i % 5 === 0) v.testata.attr.tipo.v = "Banca";
        else if (i % 7 === 0) v.testata.attr.tipo.v = "Posta";
        if (i % 11 === 0) v.testata.obsoleto = { dal: "2020-01-01" };
        if (i % 13 === 0) v.eliminato = true;
        if (i % 17 === 0) v.conflitti = 1;
      });
      const vive = voci.filter((v) => !v.eliminato);
      const attesi = {
        obsoleti: vive.filter((v) => v.testata.obsoleto !== undefined).length,
        conflitto: vive.filter((v) => v.conflitti > 0).length,
        banca: vive.filter((v) => v.testata.attr.tipo.v === "Banca").length,
        posta: vive.filter((v) => v.testata.attr.tipo.v === "Posta").length,
        eliminati: voci.length - vive.length,
        bancaVisibili: vive.filter(
          (v) => v.testata.attr.tipo.v === "Banca" && v.testata.obsoleto === undefined,
        ).length,
        visibili: vive.filter((v) => v.testata.obsoleto === undefined).length,
      };
      location.hash = "#/login";
      void banco.ui.suCambioRotta();
      const chips = document.querySelector(".ricerca .chips");
      const prima = {
        righe: document.querySelectorAll(".elenco a.voce").length,
        chips: chips.hidden ? "" : chips.textContent,
      };
      if (ricerca !== undefined) {
        const campo = document.querySelector("#ricerca");
        campo.value = ricerca;
        campo.dispatchEvent(new Event("input", { bubbles: true }));
        prima.conteggio = document.querySelector(".ricerca .conteggio").textContent;
      }
      return { prima, attesi };
    },
    { codici, ricerca },
  );
}

/** The chips once the counts are in: their texts without the icons' names. */
async function chipDopo(pagina) {
  await pagina.waitForFunction(() => {
    const chips = document.querySelector(".ricerca .chips");
    return chips !== null && !chips.hidden && chips.querySelector(".chip") !== null;
  });
  return pagina.evaluate(() =>
    [...document.querySelectorAll(".ricerca .chips .chip")].map((c) =>
      [...c.childNodes]
        .filter((n) => n.nodeType === Node.TEXT_NODE)
        .map((n) => n.textContent)
        .join("")
        .trim(),
    ),
  );
}

async function pagina() {
  const contesto = await browser.newContext({
    locale: "it-IT",
    viewport: { width: 1280, height: 800 },
  });
  const p = await contesto.newPage();
  const errori = [];
  p.on("pageerror", (e) => errori.push(e.message));
  await p.goto(server.url);
  await p.waitForSelector(".shell main#contenuto > *");
  return { p, errori, chiudi: () => contesto.close() };
}

test("a large list draws its rows first and its chips' counts right after, all of them right", async () => {
  const { p, errori, chiudi } = await pagina();
  const { prima, attesi } = await apriEDisegna(p);
  assert.ok(prima.righe > 0, "the rows are in the first frame");
  assert.doesNotMatch(prima.chips, /\d/, "no chip shows a count before it is known");

  const chips = await chipDopo(p);
  assert.deepEqual(chips, [
    `Anche obsoleti ${attesi.obsoleti}`,
    `In conflitto ${attesi.conflitto}`,
    `Banca ${attesi.banca}`,
    `Posta ${attesi.posta}`,
    `Eliminati ${attesi.eliminati}`,
  ]);
  assert.equal(
    await p.textContent(".ricerca .conteggio"),
    `${attesi.visibili + attesi.obsoleti} login`,
  );

  // A chip pressed once the counts are in filters like the same term typed.
  await p.click(".ricerca .chips .chip:has-text('Banca')");
  assert.equal(await p.inputValue("#ricerca"), "tipo:=Banca");
  assert.equal(
    await p.textContent(".ricerca .conteggio"),
    `${attesi.bancaVisibili} di ${attesi.visibili + attesi.obsoleti}`,
  );
  assert.deepEqual(errori, []);
  await chiudi();
});

test("a search typed before the chips' counts are known finds every match", async () => {
  const { p, errori, chiudi } = await pagina();
  const { prima, attesi } = await apriEDisegna(p, "tipo:Banca");
  assert.equal(prima.conteggio, `${attesi.bancaVisibili} di ${attesi.visibili + attesi.obsoleti}`);
  const chips = await chipDopo(p);
  assert.ok(chips.includes(`Banca ${attesi.banca}`), chips.join(" | "));
  const righe = await p.evaluate(() => document.querySelectorAll(".elenco a.voce").length);
  assert.ok(righe > 0);
  assert.deepEqual(errori, []);
  await chiudi();
});
