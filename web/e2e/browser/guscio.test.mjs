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

async function apri({
  impostazioni = {},
  larghezza = 1280,
  orologio = false,
  hash = "",
  completo = false,
  nome,
  titolo,
} = {}) {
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
  await pagina.goto(server.url + (completo ? "?completo" : "") + hash);
  await pagina.waitForSelector(".shell main#contenuto > *");
  await pagina.evaluate(([n, t]) => window.banco.apri(n, t), [nome, titolo]);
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
    const { pagina, chiudi } = await apri({
      orologio: true,
      impostazioni: { bloccoMinuti: "abc" },
    });
    await pagina.clock.runFor("00:30");
    assert.equal(await chiusure(pagina), 0);
    await pagina.clock.runFor("09:45");
    assert.equal(await chiusure(pagina), 1);
    await pagina
      .getByRole("status")
      .getByText("Bunch bloccato dopo 10 minuti senza attività.")
      .waitFor();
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

  test("the lock empties a copied secret at once, long before its delay; a plain copy stays", async () => {
    const { pagina, chiudi } = await apri({
      orologio: true,
      impostazioni: { bloccoMinuti: 1, appuntiSecondi: 60 },
    });
    await pagina.evaluate(() => {
      // A clipboard that records what the shell asks of it.
      const chieste = (window.chiesteAppunti = []);
      window.banco.ui.appunti = {
        scrivi: (testo, segreto) => (chieste.push(["scrivi", testo, segreto]), Promise.resolve()),
        svuotaSe: (testo) => (chieste.push(["svuotaSe", testo]), Promise.resolve("svuotati")),
      };
    });
    await pagina.clock.runFor("00:50");
    await pagina.evaluate(() => window.banco.copia("Segreta-123", true));
    await pagina.evaluate(() => window.banco.copia("mario.rossi", false));
    await pagina.clock.runFor("00:25");
    assert.equal(await chiusure(pagina), 1);
    assert.deepEqual(await pagina.evaluate(() => window.chiesteAppunti), [
      ["scrivi", "Segreta-123", true],
      ["scrivi", "mario.rossi", false],
      ["svuotaSe", "Segreta-123"],
    ]);
    // Its timer, when it comes, has nothing left to clear.
    await pagina.clock.runFor("01:00");
    assert.equal(await pagina.evaluate(() => window.chiesteAppunti.length), 3);
    await chiudi();
  });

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

  // The Open dialog of the card «Casa», over an opening that waits for the test to end it.
  async function dialogoApertura() {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => (window.__apertura = window.banco.aperturaLenta()));
    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
    await pagina.locator(".card").getByRole("button", { name: "Apri" }).click();
    return { pagina, chiudi, dialogo: pagina.getByRole("dialog", { name: "Apri «Casa»" }) };
  }

  test("«Annulla» while the password is checked abandons the opening", async () => {
    const { pagina, chiudi, dialogo } = await dialogoApertura();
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

  test("the open dialog's progress bar moves only once the check has lasted, and stops with it", async () => {
    const { pagina, chiudi, dialogo } = await dialogoApertura();
    const barra = dialogo.locator(".avanzamento");
    // In one reading: how long since the password was sent, and whether the bar shows and moves.
    const stato = () =>
      pagina.evaluate(() => {
        const [invio] = performance.getEntriesByName("morvel:sblocco:invio", "mark");
        const b = document.querySelector("dialog[open] .avanzamento");
        return {
          trascorsi: performance.now() - invio.startTime,
          visibile: b !== null && !b.hidden && getComputedStyle(b).visibility === "visible",
          inMoto: document.getAnimations().some((a) => a.animationName === "scorre"),
        };
      });
    const invia = async () => {
      await dialogo.locator("input[name=password]").fill("una password qualsiasi");
      await dialogo.locator("input[name=password]").press("Enter");
      await dialogo.getByText("Verifico la password…").waitFor();
    };

    for (const tentativo of ["first", "after a wrong password"]) {
      await invia();
      const subito = await stato();
      // A machine slow enough to take longer than the wait has nothing to show here.
      if (subito.trascorsi < 500) {
        assert.deepEqual([subito.visibile, subito.inMoto], [false, false], tentativo);
      }
      await barra.waitFor({ state: "visible" });
      assert.equal((await stato()).inMoto, true, tentativo);
      if (tentativo === "first") {
        await pagina.evaluate(() => window.__apertura.rifiuta());
        await dialogo.getByText("Errore: password sbagliata").waitFor();
        const dopo = await stato();
        assert.deepEqual([dopo.visibile, dopo.inMoto], [false, false], "the check has ended");
      }
    }
    await pagina.evaluate(() => window.__apertura.apri());
    await dialogo.waitFor({ state: "detached" });
    assert.equal(
      await pagina.evaluate(() =>
        document.getAnimations().some((a) => a.animationName === "scorre"),
      ),
      false,
    );
    await chiudi();
  });

  test("the open dialog readies the key derivation while it asks, and says how the asking ended", async () => {
    const { pagina, chiudi } = await apri();
    await pagina.evaluate(() => (window.__apertura = window.banco.aperturaLenta()));
    await pagina.evaluate(() => (location.hash = "#/cassaforti"));
    const dialogo = pagina.getByRole("dialog", { name: "Apri «Casa»" });
    const stato = () =>
      pagina.evaluate(() => ({
        preparate: window.__apertura.preparate,
        fini: window.__apertura.fini,
      }));

    await pagina.locator(".card").getByRole("button", { name: "Apri" }).click();
    await dialogo.waitFor();
    assert.deepEqual(await stato(), { preparate: ["b1"], fini: [] });
    await pagina.keyboard.press("Escape");
    await dialogo.waitFor({ state: "detached" });
    assert.deepEqual(await stato(), { preparate: ["b1"], fini: [false] });

    await pagina.locator(".card").getByRole("button", { name: "Apri" }).click();
    await dialogo.locator("input[name=password]").fill("una password qualsiasi");
    await dialogo.locator("input[name=password]").press("Enter");
    await dialogo.getByText("Verifico la password…").waitFor();
    assert.deepEqual((await stato()).fini, [false], "still asking while the password is checked");
    await pagina.evaluate(() => window.__apertura.apri());
    await dialogo.waitFor({ state: "detached" });
    assert.deepEqual(await stato(), { preparate: ["b1", "b1"], fini: [false, true] });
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

  test("a change that alters nothing the frame shows keeps the top bar's and the navigation's nodes, and the focus", async () => {
    const { pagina, chiudi } = await apri();
    const avvisa = () =>
      pagina.evaluate(() => {
        window.banco.gestore.avvisa();
        window.banco.gestore.avvisa();
      });
    await pagina.getByRole("button", { name: "Blocca il Bunch (Ctrl+L)" }).focus();
    await avvisa();
    assert.equal(
      await pagina.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      "Blocca il Bunch (Ctrl+L)",
    );
    await pagina.locator('.nav a.nav__voce[href="#/aiuto"]').focus();
    await avvisa();
    assert.equal(
      await pagina.evaluate(() => document.activeElement?.getAttribute("href")),
      "#/aiuto",
    );
    // A change they do show draws them again.
    await pagina.evaluate(() => window.banco.attesa(1));
    await pagina.locator('button.sincro[data-fase="in-attesa"]').waitFor();
    assert.equal(await pagina.locator(".nav .distintivo").innerText(), "1");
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

  test("a cell listing several labels offers one filter per label", async () => {
    const { pagina, chiudi } = await apri({ completo: true });
    await pagina.evaluate(() =>
      localStorage.setItem(
        "morvel.tabella.login",
        JSON.stringify({ colonne: ["descrizione", "etichette"], ordine: [{ k: "descrizione" }] }),
      ),
    );
    await pagina.evaluate(() => (location.hash = "#/login"));
    await pagina.getByRole("button", { name: "Tabella" }).click();
    await pagina.locator(".tabella-login td").nth(1).click({ button: "right" });
    const voci = await pagina.getByRole("menuitem").allTextContents();
    for (const etichetta of ["utente", "password", "pin"]) {
      assert.ok(
        voci.some((v) => v.includes(`Filtra per «${etichetta}»`)),
        `${etichetta}: ${voci}`,
      );
    }
    await pagina.getByRole("menuitem", { name: "Filtra per «pin»" }).click();
    assert.equal(await pagina.locator("#ricerca").inputValue(), "etichetta:=pin");
    assert.equal(await pagina.locator(".tabella-login tbody tr").count(), 1);
    await chiudi();
  });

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

// A name of 60 characters with no space: it must wrap or be cut, never push the frame.
const LUNGO = "Nomelunghissimosenzaspazi".repeat(3).slice(0, 60);

/** Elements whose box runs past the right edge of the window or of their own parent. */
const debordanti = (p, selettori) =>
  p.evaluate((sel) => {
    const fuori = [];
    for (const s of sel) {
      for (const el of document.querySelectorAll(s)) {
        if (el.getClientRects().length === 0) continue;
        const r = el.getBoundingClientRect();
        const genitore = el.parentElement.getBoundingClientRect();
        if (
          r.right > innerWidth + 0.5 ||
          r.right > genitore.right + 0.5 ||
          el.scrollWidth > el.clientWidth + 1
        )
          fuori.push(`${s}: ${Math.round(r.right)} / ${innerWidth}`);
      }
    }
    return fuori;
  }, selettori);

describe("a login's list and detail by width", () => {
  for (const [larghezza, dueRiquadri] of [
    [599, false],
    [600, false],
    [839, false],
    [840, true],
    [1000, true],
    [1199, true],
    [1200, true],
  ]) {
    test(`${larghezza} px: ${dueRiquadri ? "list beside the detail, no back link" : "the detail alone, with the back link"}`, async () => {
      const { pagina, chiudi } = await apri({ larghezza, completo: true });
      await pagina.evaluate(() => (location.hash = "#/login/r1"));
      await pagina.locator(".dettaglio__titolo").waitFor();
      assert.equal(await pagina.locator(".ed__elenco").isVisible(), dueRiquadri);
      assert.equal(
        await pagina.getByRole("link", { name: "Torna all'elenco" }).isVisible(),
        !dueRiquadri,
      );
      // A value keeps room for a few words, not one character per line.
      const valore = await pagina.locator(".elemento__valore").first().boundingBox();
      assert.ok(valore.width >= 160, `value ${valore.width} px wide`);
      // A long e-mail or host name wraps after its "@" or before a dot,
      // never between two letters.
      const aCapo = await pagina.evaluate(() => {
        const r = document.createRange();
        const rotture = [];
        for (const el of document.querySelectorAll(".elemento__valore, .attributo dd")) {
          if (!/[@.]/.test(el.textContent)) continue;
          const testo = el.textContent;
          const testi = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
          let cima = null;
          let i = 0;
          for (let nodo = testi.nextNode(); nodo; nodo = testi.nextNode()) {
            for (let k = 0; k < nodo.length; k++, i++) {
              r.setStart(nodo, k);
              r.setEnd(nodo, k + 1);
              const y = r.getBoundingClientRect().top;
              if (cima !== null && y > cima + 1) rotture.push(testo.slice(i - 1, i + 1));
              cima = y;
            }
          }
        }
        return rotture;
      });
      for (const coppia of aCapo) {
        assert.match(coppia, /^[@/ -].|^.[.\-_+? ]$/, `a line breaks inside "${coppia}"`);
      }
      const dd = await pagina.locator(".attributo dd").first().boundingBox();
      assert.ok(dd.width >= 120, `attribute ${dd.width} px wide`);
      // Link-styled buttons are not underlined.
      assert.equal(
        await pagina
          .locator("a.btn")
          .first()
          .evaluate((a) => getComputedStyle(a).textDecorationLine),
        "none",
      );
      // Scrolled to the end, the new-login button leaves the dates readable.
      await pagina.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      const fab = pagina.locator(".fab");
      if (await fab.count()) {
        const f = await fab.boundingBox();
        const d = await pagina.locator(".dettaglio > .sottotitolo").last().boundingBox();
        const sovrapposti =
          f.x < d.x + d.width &&
          d.x < f.x + f.width &&
          f.y < d.y + d.height &&
          d.y < f.y + f.height;
        assert.equal(sovrapposti, false, "the button covers the dates");
      }
      await chiudi();
    });

    test(`${larghezza} px: long names stay inside their frame`, async () => {
      const { pagina, chiudi } = await apri({
        larghezza,
        completo: true,
        nome: LUNGO,
        titolo: LUNGO,
      });
      await pagina.evaluate(() => (location.hash = "#/login/r1"));
      await pagina.locator(".dettaglio__titolo").waitFor();
      assert.deepEqual(
        await debordanti(pagina, [".top__titolo", ".dettaglio__titolo", ".dettaglio__testa"]),
        [],
      );
      assert.equal(
        await pagina.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
        true,
      );
      await pagina.evaluate(() => (location.hash = "#/cassaforti"));
      await pagina.locator(".card__titolo").first().waitFor();
      assert.deepEqual(await debordanti(pagina, [".card__titolo", ".top__titolo"]), []);
      await pagina.evaluate(
        (n) =>
          window.banco.ui.avviso(`Bunch «${n}» bloccato.`, { testo: "Annulla", fai: () => {} }),
        LUNGO,
      );
      await pagina.locator(".snackbar").waitFor();
      assert.deepEqual(await debordanti(pagina, [".snackbar", ".snackbar > *"]), []);
      assert.equal(
        await pagina.evaluate(() => document.documentElement.scrollWidth <= innerWidth),
        true,
      );
      await chiudi();
    });
  }
});

/**
 * Texts on screen (and in labels, tooltips and placeholders) that are an
 * Italian dictionary entry with a different English form: with English
 * chosen, each one is a text that skipped the dictionary.
 */
const italianoRimasto = (p) =>
  p.evaluate(() => {
    const esc = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    const voci = Object.entries(window.banco.dizionario).filter(
      // An entry with placeholders counts only with two words of its own beside them.
      ([it, en]) =>
        it !== en &&
        (it.replace(/\{\d+\}/g, "").match(/\p{L}{3,}/gu) ?? []).length >=
          (/\{\d+\}/.test(it) ? 2 : 1),
    );
    const inglese = new Set(Object.values(window.banco.dizionario));
    const modelli = voci.map(
      ([it]) => new RegExp("^" + esc(it).replace(/\\\{\d+\\\}/g, ".*") + "$", "su"),
    );
    const testi = new Set();
    const cammina = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = cammina.nextNode(); n; n = cammina.nextNode()) {
      if (n.parentElement?.closest("script, style, .manuale")) continue;
      const t = n.textContent.trim();
      if (t !== "") testi.add(t);
    }
    for (const el of document.querySelectorAll("[aria-label], [title], [placeholder]"))
      for (const a of ["aria-label", "title", "placeholder"]) {
        const v = el.getAttribute(a)?.trim();
        if (v) testi.add(v);
      }
    return [...testi].filter((t) => !inglese.has(t) && modelli.some((m) => m.test(t)));
  });

test("with English chosen, the screens show no Italian text", async () => {
  const { pagina, chiudi } = await apri({ completo: true, impostazioni: { lingua: "en" } });
  const rimasti = new Set();
  const guarda = async () => (await italianoRimasto(pagina)).forEach((t) => rimasti.add(t));
  for (const hash of [
    "#/cassaforti",
    "#/login",
    "#/login/r1",
    "#/login/r1/modifica",
    "#/impostazioni",
  ]) {
    await pagina.evaluate((h) => (location.hash = h), hash);
    await pagina.waitForFunction((h) => location.hash === h, hash);
    await pagina.waitForTimeout(150);
    await guarda();
  }
  await pagina.evaluate(() => (location.hash = "#/login"));
  await pagina.keyboard.press("?");
  await pagina.getByRole("dialog").waitFor();
  await guarda();
  await pagina.keyboard.press("Escape");
  await pagina.getByRole("button", { name: "Menu" }).click();
  await pagina.getByRole("menuitem").first().waitFor();
  await guarda();
  assert.deepEqual([...rimasti], []);
  await chiudi();
});

test("the top bar says what the panel and the rows say: a scheduled synchronisation after a spread change is no state of its own", async () => {
  const { pagina, chiudi } = await apri();
  const sincro = pagina.locator("button.sincro");
  await pagina.evaluate(() => {
    // As the manager has it while the synchronisation after a change is due.
    window.banco.gestore.sincronizzazioneProgrammata = 1;
    window.banco.gestore.fase = "in-attesa";
    window.banco.gestore.avvisa();
  });
  assert.equal(await sincro.getAttribute("aria-label"), "Stato della sincronizzazione: Allineate");
  // Nor does its colour warn.
  assert.equal(await sincro.getAttribute("data-fase"), "ferma");
  await pagina.evaluate(() => {
    window.banco.gestore.registro.voci[0].copie.push({
      id: "c2",
      tipo: "disco",
      descrizione: "chiavetta.morvel",
    });
    window.banco.gestore.avvisa();
  });
  // Two replicas, both in line: the change reached them; only the full
  // synchronisation is still to come.
  assert.equal(await sincro.getAttribute("aria-label"), "Stato della sincronizzazione: Allineate");
  await pagina.evaluate(() => window.banco.attesa(1));
  assert.equal(
    await sincro.getAttribute("aria-label"),
    "Stato della sincronizzazione: 1 replica da allineare",
  );
  await pagina.evaluate(() => window.banco.attesa(0));
  await pagina.keyboard.press("Control+l");
  await pagina.evaluate(() => (location.hash = "#/cassaforti"));
  await pagina.locator(".card .stato").waitFor();
  assert.equal(await sincro.getAttribute("aria-label"), "Stato della sincronizzazione: Allineate");
  assert.equal((await pagina.locator(".card .stato").innerText()).trim(), "Allineata");
  await chiudi();
});
