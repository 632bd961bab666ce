// Opening a Bunch after the system's verification, in the real application
// run as an ordinary user with a real polkit authority and keyring (see
// comune/polkit.mjs): the password typed at an opening is kept, the next
// opening asks polkit by itself, a yes opens the Bunch, a no or no decision
// leaves the dialog waiting for the password, and a kept password that is
// gone says so. Where polkit cannot run the test is skipped, and says why.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { apriConPassword, blocca, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import { avviaAppConPolkit } from "../comune/polkit.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const ELENCO = `return JSON.parse(localStorage.getItem("morvel.biometria.bunch") ?? "[]");`;

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

const STATO_DIALOGO = `const d = __prova.dialogo();
  if (location.hash === "#/login" && !d) return { aperto: true };
  if (!d) return null;
  return {
    aperto: false,
    occupato: d.dataset.occupato === "1",
    aiuto: d.querySelector(".campo__aiuto")?.textContent.trim() ?? "",
    password: d.querySelector('input[type="password"]').value,
  };`;

/**
 * Presses "Apri" on the card and answers what the dialog comes to once the
 * verification it starts by itself has answered: open, or still waiting a
 * moment after the rule was asked (or after the store said there is nothing).
 */
async function dopoLaVerifica(app, polkit, attesoAperto) {
  const prima = await polkit.domande();
  await finché(
    () => app.esegui(`return __prova.clicca("Apri", document.querySelector(".card--bunch"));`),
    10_000,
    "pulsante Apri",
  );
  if (attesoAperto) {
    await finché(async () => (await app.esegui(STATO_DIALOGO))?.aperto, 30_000, "Bunch aperto");
    return { aperto: true, chieste: (await polkit.domande()) - prima };
  }
  await finché(
    async () =>
      (await polkit.domande()) > prima ||
      (await app.esegui(STATO_DIALOGO))?.aiuto?.includes("non c'è più"),
    20_000,
    "risposta della verifica",
  );
  // Long enough for an answer that would open the Bunch to have started it.
  await attendi(2000);
  return { ...(await app.esegui(STATO_DIALOGO)), chieste: (await polkit.domande()) - prima };
}

test("the open dialog: kept after a typed opening, opens after a yes, waits after a no, says when it is gone", async (t) => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  const polkit = await avviaAppConPolkit({
    schermo,
    cartelle,
    env: { MORVEL_PROVA_DIALOGHI: dove },
  });
  if (polkit.saltato) {
    await cartelle.pulisci();
    t.skip(polkit.saltato);
    return;
  }
  const { app } = polkit;
  try {
    await prepara(app);
    // The setting shows only where the system's verification is available.
    await app.esegui(`location.hash = "#/impostazioni"; return true;`);
    await finché(
      () =>
        app.esegui(
          `const r = document.querySelector('[data-riga="biometria"]');
           return r && !r.hidden && __prova.clicca("Acceso", r);`,
        ),
      20_000,
      "riga dello sblocco con la verifica",
    );
    await app.esegui(`location.hash = "#/cassaforti"; return true;`);
    await creaBunch(app, PASSWORD);
    const acceso = await app.esegui(
      `return JSON.parse(localStorage.getItem("morvel.impostazioni")).biometria === true;`,
    );
    assert.equal(acceso, true, "the setting is on");

    // Kept after an opening with the typed password, without asking polkit.
    await blocca(app);
    await apriConPassword(app, PASSWORD);
    await finché(
      () =>
        app.esegui(
          `return document.body.textContent.includes("si apre con verifica del sistema");`,
        ),
      20_000,
      "avviso della password conservata",
    );
    const [idBunch] = await app.esegui(ELENCO);
    assert.equal(typeof idBunch, "string");
    assert.equal(await polkit.domande(), 0, "keeping it asks nothing");

    const casi = [
      { caso: "the rule says yes", risposta: "si", aperto: true },
      { caso: "the rule says no", risposta: "no", aperto: false },
      { caso: "no decision, nobody to ask", risposta: "", aperto: false },
    ];
    for (const { caso, risposta, aperto } of casi) {
      await blocca(app);
      await polkit.risposta(risposta);
      const esito = await dopoLaVerifica(app, polkit, aperto);
      assert.equal(esito.aperto, aperto, caso);
      assert.equal(esito.chieste, 1, `${caso}: one question`);
      if (!aperto) {
        assert.deepEqual(
          [esito.occupato, esito.password],
          [false, ""],
          `${caso}: the dialog waits for the password`,
        );
        await app.esegui(`__prova.clicca("Annulla", __prova.dialogo()); return true;`);
      }
      assert.deepEqual(await app.esegui(ELENCO), [idBunch], `${caso}: still kept`);
    }

    // The kept password removed behind the page's back: it says so, and forgets the id.
    await blocca(app);
    const tolta = await app.invoca("biometria_dimentica", { bunch: [idBunch] });
    assert.equal(tolta.stato, 200);
    await polkit.risposta("si");
    const esito = await dopoLaVerifica(app, polkit, false);
    assert.equal(esito.aperto, false);
    assert.equal(
      esito.aiuto,
      "La password conservata per l'impronta non c'è più: scrivila; la riconservo.",
    );
    assert.equal(esito.chieste, 0, "nothing kept: polkit is not asked");
    assert.deepEqual(await app.esegui(ELENCO), []);
  } finally {
    await app.chiudi();
    await cartelle.pulisci();
  }
});
