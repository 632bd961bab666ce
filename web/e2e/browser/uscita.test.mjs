// The exit handshake and the clipboard, on the shell's test bench. The host
// is played by the page itself: an injected host object whose events the
// test fires, and a command channel that records each call.
import { after, before, describe, test } from "node:test";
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

function ospiteFinto() {
  const ascoltatori = {};
  window.__comandi = [];
  window.__MORVEL_OSPITE__ = Object.freeze({
    ascolta(nome, fn) {
      (ascoltatori[nome] ??= []).push(fn);
      return () => {};
    },
  });
  window.__emetti = (nome) => (ascoltatori[nome] ?? []).forEach((fn) => fn(null));
  const fetchVero = window.fetch;
  window.fetch = async (url, init) => {
    const testo = String(url);
    if (!testo.startsWith("ipc://localhost/")) return fetchVero(url, init);
    window.__comandi.push([decodeURIComponent(testo.slice(16)), JSON.parse(init?.body ?? "{}")]);
    return new Response("null", { headers: { "Content-Type": "application/json" } });
  };
}

async function apriInApp({ attesa = 0 } = {}) {
  const contesto = await browser.newContext({ locale: "it-IT" });
  await contesto.addInitScript(ospiteFinto);
  const pagina = await contesto.newPage();
  await pagina.goto(server.url);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate((n) => {
    window.banco.apri();
    window.banco.attesa(n);
  }, attesa);
  return { pagina, chiudi: () => contesto.close() };
}

const comandi = (p, nome) => p.evaluate((n) => window.__comandi.filter(([c]) => c === n), nome);
const chiediChiusura = (p) => p.evaluate(() => window.__emetti("richiesta-chiusura"));

describe("exit handshake", () => {
  test("every manager change tells the host whether it may exit", async () => {
    const { pagina, chiudi } = await apriInApp({ attesa: 1 });
    const valori = (await comandi(pagina, "imposta_puo_uscire")).map(([, a]) => a.valore);
    assert.deepEqual(valori.slice(-2), [true, false]);
    await chiudi();
  });

  test("with nothing pending a close ends the application at once", async () => {
    const { pagina, chiudi } = await apriInApp();
    await chiediChiusura(pagina);
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    assert.equal(await pagina.getByRole("dialog").count(), 0);
    await chiudi();
  });

  test("a close with only the post-change synchronisation pending runs it, then exits or asks", async () => {
    const { pagina, chiudi } = await apriInApp();
    await pagina.evaluate(() => (window.banco.gestore.dopoModifica = true));
    await chiediChiusura(pagina);
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    assert.equal(await pagina.getByRole("dialog").count(), 0);
    await chiudi();

    const altra = await apriInApp();
    await altra.pagina.evaluate(() => {
      window.banco.gestore.dopoModifica = true;
      window.banco.gestore.attesaDopoTentativo = 1;
    });
    await chiediChiusura(altra.pagina);
    const dialogo = altra.pagina.getByRole("dialog", { name: "Sincronizzazione non completata" });
    await dialogo
      .getByText("Una replica non ha ancora ricevuto le ultime modifiche.", { exact: false })
      .waitFor();
    assert.deepEqual(await comandi(altra.pagina, "esci"), []);
    await altra.chiudi();
  });

  test("a waiting replica holds the close: one dialog, and «Esci comunque» stops the timers and exits", async () => {
    const { pagina, chiudi } = await apriInApp({ attesa: 2 });
    await chiediChiusura(pagina);
    await chiediChiusura(pagina);
    const dialogo = pagina.getByRole("dialog", { name: "Sincronizzazione non completata" });
    await dialogo
      .getByText("2 repliche non hanno ancora ricevuto le ultime modifiche.", { exact: false })
      .waitFor();
    assert.equal(await pagina.getByRole("dialog").count(), 1);
    assert.deepEqual(await comandi(pagina, "esci"), []);
    await dialogo.getByRole("button", { name: "Esci comunque" }).click();
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    assert.equal(await pagina.evaluate(() => window.banco.gestore.fermate), 1);
    await chiudi();
  });

  test("«Riprova e poi esci» exits as soon as the replicas are reached", async () => {
    const { pagina, chiudi } = await apriInApp({ attesa: 1 });
    await pagina.evaluate(() => (window.banco.gestore.attesaDopoTentativo = 1));
    await chiediChiusura(pagina);
    const dialogo = pagina.getByRole("dialog", { name: "Sincronizzazione non completata" });
    await dialogo
      .getByText("Una replica non ha ancora ricevuto le ultime modifiche.", { exact: false })
      .waitFor();
    await dialogo.getByRole("button", { name: "Riprova e poi esci" }).click();
    await pagina.getByText("Riprovo ad allineare", { exact: false }).waitFor();
    assert.deepEqual(await comandi(pagina, "esci"), []);
    await pagina.evaluate(() => window.banco.attesa(0));
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    await chiudi();
  });

  test("unsaved changes in an editor hold the close and say so", async () => {
    const { pagina, chiudi } = await apriInApp();
    await pagina.evaluate(() => window.banco.guardia(true));
    await chiediChiusura(pagina);
    await pagina.getByText("Ci sono modifiche non salvate in un login.").waitFor();
    await chiudi();
  });
});

describe("a login's editor with typed changes", () => {
  test("holds the close under its own name; «Annulla» keeps the text, «Esci comunque» exits", async () => {
    const { pagina, chiudi } = await apriInApp();
    await pagina.evaluate(() => window.banco.conLogin());
    await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
    const campo = pagina.locator("main input[type=text], main input:not([type])").first();
    await campo.waitFor();
    const ultimoValore = async () =>
      (await comandi(pagina, "imposta_puo_uscire")).map(([, a]) => a.valore).at(-1);
    assert.equal(await ultimoValore(), true);
    await campo.fill("posta di casa");
    await pagina.waitForFunction(
      () =>
        window.__comandi.filter(([c]) => c === "imposta_puo_uscire").at(-1)?.[1].valore === false,
    );

    await chiediChiusura(pagina);
    const dialogo = pagina.getByRole("dialog", { name: "Modifiche non salvate" });
    await dialogo.getByText("Il login nuovo non è ancora salvato.").waitFor();
    assert.deepEqual(
      await dialogo.getByRole("button").evaluateAll((b) => b.map((x) => x.textContent)),
      ["Esci comunque", "Annulla", "Salva ed esci"],
    );
    await dialogo.getByRole("button", { name: "Annulla" }).click();
    await dialogo.waitFor({ state: "detached" });
    assert.equal(await campo.inputValue(), "posta di casa");
    assert.deepEqual(await comandi(pagina, "esci"), []);

    await chiediChiusura(pagina);
    await dialogo.getByRole("button", { name: "Esci comunque" }).click();
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    await chiudi();
  });

  test("«Salva ed esci» saves the login, then exits; a save the form refuses keeps the app", async () => {
    const { pagina, chiudi } = await apriInApp();
    await pagina.evaluate(() => window.banco.conLogin());
    const salvati = await pagina.evaluateHandle(() => {
      const s = [];
      window.banco.gestore.salva = (rec, testata) => {
        s.push(testata.attr.descrizione.v);
        return Promise.resolve("r9");
      };
      return s;
    });
    await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
    // An element typed without a description: the form refuses the save and says why.
    const valore = pagina.locator("form.modulo--login .elemento__valore-input").first();
    await valore.fill("anna.rossi");
    await chiediChiusura(pagina);
    const dialogo = pagina.getByRole("dialog", { name: "Modifiche non salvate" });
    await dialogo.getByRole("button", { name: "Salva ed esci" }).click();
    await pagina.getByRole("status").getByText("Scrivi la descrizione del login.").waitFor();
    assert.deepEqual(await salvati.jsonValue(), []);
    assert.deepEqual(await comandi(pagina, "esci"), []);

    await pagina.locator('form.modulo--login [name="descrizione"]').fill("Posta di casa");
    await chiediChiusura(pagina);
    await dialogo.getByText("Il login nuovo «Posta di casa» non è ancora salvato.").waitFor();
    await dialogo.getByRole("button", { name: "Salva ed esci" }).click();
    await pagina.waitForFunction(() => window.__comandi.some(([c]) => c === "esci"));
    assert.deepEqual(await salvati.jsonValue(), ["Posta di casa"]);
    await chiudi();
  });

  test("an edit of a saved login is named by its title, with the waiting replicas after it", async () => {
    const contesto = await browser.newContext({ locale: "it-IT" });
    await contesto.addInitScript(ospiteFinto);
    const pagina = await contesto.newPage();
    await pagina.goto(server.url + "?completo");
    await pagina.waitForSelector(".shell main#contenuto > *");
    await pagina.evaluate(() => {
      window.banco.apri("Casa", "Banca");
      window.banco.attesa(2);
    });
    await pagina.evaluate(() => (location.hash = "#/login/r1/modifica"));
    await pagina.locator('form.modulo--login [name="note"]').fill("una nota");
    await chiediChiusura(pagina);
    const dialogo = pagina.getByRole("dialog", { name: "Modifiche non salvate" });
    await dialogo
      .getByText(
        "Le modifiche a «Banca» non sono ancora salvate. 2 repliche non hanno ancora ricevuto le ultime modifiche.",
        { exact: false },
      )
      .waitFor();
    await contesto.close();
  });

  // Whatever would draw the editor again while it holds typed changes.
  const ridisegni = [
    [
      "privacy mode switched",
      async (p) => {
        await p
          .getByRole("button", { name: "Modalità riservata: nascondi tutti i valori" })
          .click();
        await p
          .getByRole("button", {
            name: "Modalità riservata attiva: tocca per mostrare di nuovo i valori",
          })
          .waitFor();
      },
    ],
    [
      "the new-login key pressed again",
      async (p) => {
        await p.evaluate(() => document.activeElement?.blur());
        await p.keyboard.press("n");
        await p.waitForTimeout(300);
      },
    ],
  ];
  for (const [nome, ridisegna] of ridisegni) {
    test(`the typing and the hold survive: ${nome}`, async () => {
      const { pagina, chiudi } = await apriInApp();
      await pagina.evaluate(() => window.banco.conLogin());
      await pagina.evaluate(() => (location.hash = "#/login/nuovo"));
      const campo = pagina.locator('form.modulo--login [name="descrizione"]');
      await campo.fill("posta di casa");
      await ridisegna(pagina);
      assert.equal(await campo.inputValue(), "posta di casa");
      assert.equal(
        (await comandi(pagina, "imposta_puo_uscire")).map(([, a]) => a.valore).at(-1),
        false,
      );
      await chiediChiusura(pagina);
      await pagina.getByText("Il login nuovo «posta di casa» non è ancora salvato.").waitFor();
      await chiudi();
    });
  }
});

describe("clipboard", () => {
  async function apri(permessi) {
    const contesto = await browser.newContext({ locale: "it-IT", permissions: permessi });
    const pagina = await contesto.newPage();
    await pagina.clock.install();
    await pagina.goto(server.url);
    await pagina.waitForSelector(".shell main#contenuto > *");
    return { pagina, chiudi: () => contesto.close() };
  }
  const appunti = (p) => p.evaluate(() => navigator.clipboard.readText());

  test("a copied secret is cleared after the chosen seconds; a plain value stays", async () => {
    const { pagina, chiudi } = await apri(["clipboard-read", "clipboard-write"]);
    await pagina.evaluate(() => window.banco.copia("segreto-1", true));
    await pagina.getByText("Copiato. Gli appunti si svuotano tra 30 secondi.").waitFor();
    await pagina.clock.runFor("00:29");
    assert.equal(await appunti(pagina), "segreto-1");
    await pagina.clock.runFor("00:02");
    await pagina.waitForFunction(async () => (await navigator.clipboard.readText()) === "");
    await pagina.evaluate(() => window.banco.copia("nome-utente", false));
    await pagina.clock.runFor("01:00");
    assert.equal(await appunti(pagina), "nome-utente");
    await chiudi();
  });

  test("a secret replaced by another copy is left alone", async () => {
    const { pagina, chiudi } = await apri(["clipboard-read", "clipboard-write"]);
    await pagina.evaluate(() => window.banco.copia("segreto-2", true));
    await pagina.evaluate(() => navigator.clipboard.writeText("altro"));
    await pagina.clock.runFor("00:31");
    assert.equal(await appunti(pagina), "altro");
    await chiudi();
  });

  test("a clearing that the browser refuses is reported, not kept silent", async () => {
    const { pagina, chiudi } = await apri([]);
    await pagina.evaluate(() => {
      window.banco.ui.appunti = {
        scrivi: (t) =>
          t === "" ? Promise.reject(new Error("Document is not focused")) : Promise.resolve(),
        leggi: () => Promise.reject(new Error("NotAllowedError")),
      };
      return window.banco.copia("segreto-3", true);
    });
    await pagina.clock.runFor("00:31");
    await pagina.getByText("Non sono riuscito a svuotare gli appunti", { exact: false }).waitFor();
    await chiudi();
  });
});
