// A change of password with a replica declared dead that holds another
// device's login, through the real host's screens. Two data folders are two
// devices sharing a folder a cloud client would keep in sync ("Dropbox").
// The first keeps the Bunch in its own folder and the shared one, then
// declares the shared one dead; the second, which reaches only that file,
// saves a login into it. The first changes the password: the login is not
// lost. It is carried into the new Bunch, which opens with the new password,
// and only then does the dead replica become the old version's tombstone.
// The panel lists the old Bunch as the version the change replaced, not as
// a deleted one.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { bunchInDueCartelle, dueDispositivi } from "../comune/dispositivi.mjs";
import { idNelFile } from "../comune/motore.mjs";
import { apriConPassword, bunchAperto, finché, fotoNeiTemi } from "../comune/pagina-app.mjs";
import {
  aggiungiReplicaDalDisco,
  avvisoCon,
  menuRiga,
  menuScheda,
  nelDialogo,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";
import { caricaMotoreSemina, seminaLogin } from "../comune/semina.mjs";
import { titoli } from "../comune/utenti-desktop.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NUOVA = "Quercia-lanterna-fiume-1987!";
const NOME = "Personale";

/** Opens the Bunch from its card and waits for the login list. */
async function apri(app, password) {
  await vaiAlPannello(app, NOME);
  await apriConPassword(app, password, 20_000);
  await bunchAperto(app, 120_000);
}

describe("a change of password with a dead replica that alone holds a login", () => {
  let d;
  let locale;
  let nuvola;
  let app;

  before(async () => {
    d = await dueDispositivi();
    nuvola = join(d.comune, `${NOME}.morvel`);
  });
  after(() => d?.pulisci());

  test("the first device keeps the Bunch in its folder and the shared one, and declares the shared one dead", async () => {
    locale = await bunchInDueCartelle(d, PASSWORD, NOME);
    app = await d.avvia(d.primo, d.comune);
    // Open, the Bunch writes the decision into itself. (Once the work after
    // the opening is over: it notes the replicas it saw in the Bunch too.)
    await apri(app, PASSWORD);
    await finché(
      async () =>
        !(await app.esegui(
          `return document.querySelector(".pannello-sync:not([hidden])") != null && document.querySelector(".pannello-sync").dataset.esito === undefined;`,
        )),
      60_000,
      "fine della sincronizzazione",
    );
    await attendi(3000);
    await vaiAlPannello(app, NOME);
    await menuRiga(app, nuvola, "Dichiara morta…");
    await nelDialogo(app, "Dichiara morta");
    await avvisoCon(app, "Replica dichiarata morta.", 30_000);
    await d.chiudi();
  });

  test("the second device, which reaches only the dead replica, saves a login into it", async () => {
    app = await d.avvia(d.secondo, d.comune);
    await aggiungiReplicaDalDisco(app);
    await caricaMotoreSemina(app);
    await seminaLogin(app, nuvola, PASSWORD, 1);
    await d.chiudi();
  });

  test("the first device changes the password: the login lives on in the new Bunch", async () => {
    const vecchio = await idNelFile(locale);
    app = await d.avvia(d.primo, d.comune);
    await apri(app, PASSWORD);
    await vaiAlPannello(app, NOME);
    await menuScheda(app, NOME, "Cambia la password…");
    await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const p = d?.querySelectorAll('input[type="password"]');
           if (!p || p.length !== 3) return false;
           __prova.scrivi(p[0], arguments[0]);
           __prova.scrivi(p[1], arguments[1]);
           __prova.scrivi(p[2], arguments[1]);
           const c = [...d.querySelectorAll("label.spunta")].find((l) => l.textContent.startsWith("Ho capito"));
           const x = c.querySelector("input");
           x.checked = true;
           x.dispatchEvent(new Event("change", { bubbles: true }));
           return true;`,
          PASSWORD,
          NUOVA,
        ),
      10_000,
      "dialogo del cambio",
    );
    await nelDialogo(app, "Cambia la password");
    const esito = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           return d?.querySelector("h2")?.textContent === "Password cambiata"
             ? [...d.querySelectorAll(".elenco-salute li")].map((x) => x.textContent)
             : null;`,
        ),
      180_000,
      "esito del cambio",
    );
    assert.deepEqual(esito, [
      `${locale} — riscritta con il Bunch nuovo`,
      `${nuvola} — non in uso qui: il Bunch nuovo ha già tutto il suo contenuto, ora è una lapide`,
    ]);
    await fotoNeiTemi(app, "cambio-password-morta-esito");
    await nelDialogo(app, "Chiudi");

    // The new Bunch holds the login only the dead replica had.
    const nuovo = await idNelFile(locale);
    assert.notEqual(nuovo, vecchio);
    const lapide = await readFile(nuvola);
    assert.ok(lapide.includes(Buffer.from("lapide.json")), "la replica morta non è una lapide");
    assert.ok(!lapide.includes(Buffer.from("morvel.json")), "la replica morta ha ancora il Bunch");
    await app.esegui(`location.hash = "#/login"; return true;`);
    assert.ok((await titoli(app)).includes("Login numero 1"));

    // The panel lists the old Bunch as the version the change replaced.
    await vaiAlPannello(app, NOME);
    const riga = await finché(
      () =>
        app.esegui(
          `const d = document.querySelector(".cancellati-qui");
           if (!d) return null;
           d.open = true;
           return {
             sommario: d.querySelector("summary").textContent,
             chip: [...d.querySelectorAll(".chip")].map((c) => c.textContent),
           };`,
        ),
      10_000,
      "elenco dei cancellati",
    );
    assert.equal(riga.sommario, "1 vecchia versione (password cambiata)");
    assert.ok(riga.chip.includes("vecchia versione (password cambiata)"), JSON.stringify(riga));
    assert.ok(!riga.chip.some((c) => c.startsWith("cancellato il")), JSON.stringify(riga));
    await app.esegui(
      `document.querySelector(".cancellati-qui").scrollIntoView({ block: "center" }); return true;`,
    );
    await fotoNeiTemi(app, "cambio-password-morta-vecchia-versione");
    await finché(
      () =>
        app.esegui(
          `return __prova.clicca("Togli dall'elenco…", document.querySelector(".cancellati-qui"));`,
        ),
      10_000,
      "Togli dall'elenco",
    );
    const domanda = await finché(
      () => app.esegui(`return __prova.dialogo()?.textContent ?? null;`),
      10_000,
      "domanda",
    );
    assert.doesNotMatch(domanda, /I dati erano già cancellati/);
    assert.match(domanda, /i suoi login sono nel Bunch nuovo/);
    await fotoNeiTemi(app, "cambio-password-morta-togli");
    await nelDialogo(app, "Annulla");

    // And a fresh opening with the new password finds it too.
    await finché(
      () => app.esegui(`return __prova.clicca("Blocca", document.querySelector(".card--bunch"));`),
      10_000,
      "Blocca",
    );
    await apri(app, NUOVA);
    assert.ok((await titoli(app)).includes("Login numero 1"));
    await d.chiudi();
  });
});
