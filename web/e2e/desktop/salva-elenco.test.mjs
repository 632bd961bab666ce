// A save from the editor in the real host, with a list of logins beside it:
// on leaving the editor the list stays on screen. The saved login's row is
// the only one built again, at the place its new description sorts to; the
// rows of every other login are the very nodes drawn before; the count and
// the chips follow the Bunch. A new login joins the kept list the same
// way, and under a search a saved login leaves or joins the matches. One
// save redraws the frame once for its announced change and once for the
// route, not at every step of the save.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { apriConPassword, blocca, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import { caricaMotoreSemina, seminaLogin } from "../comune/semina.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const LOGIN = 40;

let schermo;
let cartelle;
let dove;
let app;
before(async () => {
  schermo = await avviaXvfb();
  cartelle = await cartelleTemporanee();
  dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
});
after(async () => {
  await app?.chiudi();
  await cartelle?.pulisci();
  await schermo?.chiudi();
});

/** The list's rows in order: title, and whether the node is one marked before the save. */
const RIGHE = `return [...document.querySelectorAll(".elenco a.voce")].map((a) => [
  a.querySelector(".voce__titolo").textContent, a.__vecchia === true]);`;

/**
 * Waits until the top bar has been left alone for a second: the work after
 * an opening redraws it when it starts and ends, and a slow machine may
 * still be at it when the test saves.
 */
const BARRA_FERMA = `return new Promise((ok) => {
  const top = document.querySelector(".shell > :first-child");
  let t = setTimeout(fine, 1000);
  const o = new MutationObserver(() => { clearTimeout(t); t = setTimeout(fine, 1000); });
  function fine() { o.disconnect(); ok(true); }
  o.observe(top, { childList: true });
});`;

/** Opens `href` in the editor, writes `descrizione`, saves; answers once the detail shows. */
async function salvaDaEditor(href, descrizione, editor = href + "/modifica") {
  await app.esegui(`location.hash = arguments[0]; return true;`, editor);
  await finché(
    () =>
      app.esegui(
        `return document.querySelector('form.modulo--login [name="descrizione"]') != null;`,
      ),
    30_000,
    "editor",
  );
  await app.esegui(
    `for (const a of document.querySelectorAll(".elenco a.voce")) a.__vecchia = true;
     const top = document.querySelector(".shell > :first-child");
     window.__disegniTop = 0;
     window.__osservatore = new MutationObserver((m) => { window.__disegniTop += m.length > 0 ? 1 : 0; });
     window.__osservatore.observe(top, { childList: true });
     const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     f.requestSubmit();
     return true;`,
    descrizione,
  );
  await finché(
    () =>
      app.esegui(
        `return !/\\/(modifica|nuovo)$/.test(location.hash) && document.querySelector(".dettaglio") != null;`,
      ),
    60_000,
    "dettaglio",
  );
  // Mutation records arrive in a microtask: read them after one more turn.
  return app.esegui(
    `return new Promise((ok) => setTimeout(() => { window.__osservatore.disconnect(); ok(window.__disegniTop); }, 50));`,
  );
}

test("a save keeps the list: only the saved row is built, at its place, with the count", async () => {
  await prepara(app);
  await creaBunch(app, PASSWORD);
  await caricaMotoreSemina(app);
  const file = join(dove, "Personale.morvel");
  await seminaLogin(app, file, PASSWORD, LOGIN);
  await blocca(app);
  await apriConPassword(app, PASSWORD, 60_000);
  await finché(
    () => app.esegui(`return document.querySelectorAll(".elenco a.voce").length === ${LOGIN};`),
    60_000,
    "elenco",
  );
  await app.esegui(BARRA_FERMA);
  const conteggio = () => app.esegui(`return document.querySelector(".conteggio").textContent;`);
  assert.equal(await conteggio(), `${LOGIN} login`);

  // "Login numero 1" sorts first; renamed "Login numero 25 bis" it sorts
  // right after "Login numero 25".
  const href = await app.esegui(
    `return [...document.querySelectorAll(".elenco a.voce")].find((a) => a.querySelector(".voce__titolo").textContent === "Login numero 1").getAttribute("href");`,
  );
  const prima = await app.esegui(RIGHE);
  const disegni = await salvaDaEditor(href, "Login numero 25 bis");
  const dopo = await app.esegui(RIGHE);
  const attesi = prima.map(([t]) => t).filter((t) => t !== "Login numero 1");
  attesi.splice(attesi.indexOf("Login numero 25") + 1, 0, "Login numero 25 bis");
  assert.deepEqual(
    dopo.map(([t]) => t),
    attesi,
  );
  // Every other row is the node drawn before; the saved one is new.
  assert.deepEqual(
    dopo.filter(([, vecchia]) => !vecchia).map(([t]) => t),
    ["Login numero 25 bis"],
  );
  assert.equal(await conteggio(), `${LOGIN} login`);
  // The open login is the saved one, marked in its new place.
  assert.equal(
    await app.esegui(
      `return document.querySelector('.elenco a.voce[aria-current="true"] .voce__titolo')?.textContent ?? null;`,
    ),
    "Login numero 25 bis",
  );
  // Drawn once for the save's one announced change, once for the route.
  assert.ok(disegni <= 2, `barra disegnata ${disegni} volte`);

  // A new login: the kept list gains its row at its place, and the count follows.
  await salvaDaEditor(null, "Login numero 0", "#/login/nuovo");
  const finale = await app.esegui(RIGHE);
  assert.equal(finale[0][0], "Login numero 0");
  assert.equal(finale.length, LOGIN + 1);
  assert.deepEqual(
    finale.filter(([, vecchia]) => !vecchia).map(([t]) => t),
    ["Login numero 0"],
  );
  assert.equal(await conteggio(), `${LOGIN + 1} login`);

  // Under a search, the kept list follows it: a save that takes a login out
  // of the matches takes its row away, one that brings a login in adds it.
  const tre = await app.esegui(
    `return [...document.querySelectorAll(".elenco a.voce")].find((a) => a.querySelector(".voce__titolo").textContent === "Login numero 3").getAttribute("href");`,
  );
  await app.esegui(`return __prova.scrivi(document.querySelector("#ricerca"), "bis");`);
  await finché(
    () => app.esegui(`return document.querySelectorAll(".elenco a.voce").length === 1;`),
    30_000,
    "ricerca",
  );
  await salvaDaEditor(href, "Login numero 25 ter");
  assert.deepEqual(await app.esegui(RIGHE), []);
  assert.equal(await conteggio(), `0 di ${LOGIN + 1}`);
  await salvaDaEditor(tre, "Login numero 3 bis");
  assert.deepEqual(
    (await app.esegui(RIGHE)).map(([t]) => t),
    ["Login numero 3 bis"],
  );
  assert.equal(await conteggio(), `1 di ${LOGIN + 1}`);
});
