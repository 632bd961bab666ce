// Long contents in the real web view, where the browser tests cannot see
// them: the recovery key dialog opens at its heading and stays there (a
// field focused below the fold would be scrolled to once its caret is
// drawn), and a fingerprint in the card's users line breaks only between
// its groups, each group read whole.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import { voceScheda } from "../comune/utenti-desktop.mjs";

let schermo;
let cartelle;
let app;
before(async () => {
  schermo = await avviaXvfb();
  cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
  await prepara(app);
  await creaBunch(app, "Tramonto-viola-sul-lago-42!");
});
after(async () => {
  await app?.chiudi();
  await cartelle?.pulisci();
  await schermo?.chiudi();
});

test("the recovery key dialog opens at its heading and is still there a while later", async () => {
  await voceScheda(app, "Chiave di recupero");
  const dove = `const d = __prova.dialogo();
    if (!d?.querySelector(".foglio-recupero")) return null;
    return { scorso: d.scrollTop, titolo: d.querySelector("h2").getBoundingClientRect().top - d.getBoundingClientRect().top };`;
  try {
    const subito = await finché(() => app.esegui(dove), 10_000, "dialogo della chiave");
    // Long enough for the caret of a focused field to have been drawn.
    await attendi(2500);
    const poi = await app.esegui(dove);
    for (const [quando, m] of [
      ["subito", subito],
      ["poi", poi],
    ]) {
      assert.equal(m.scorso, 0, `${quando}: scrolled by ${m.scorso}`);
      assert.ok(m.titolo >= 0, `${quando}: heading at ${m.titolo}`);
    }
  } finally {
    await app.esegui(`__prova.clicca("Annulla", __prova.dialogo()); return true;`);
  }
});

test("a fingerprint in the users line breaks between its groups, never inside one", async () => {
  await voceScheda(app, "Attiva gli utenti");
  await finché(
    () => app.esegui(`return __prova.clicca("Attiva", __prova.dialogo());`),
    10_000,
    "Attiva",
  );
  const righe = await finché(
    () =>
      app.esegui(
        `const nodo = document.querySelector(".riga-utenti .mono");
         if (!nodo) return null;
         const scorri = document.createTreeWalker(nodo, NodeFilter.SHOW_TEXT);
         const gruppi = [[]];
         for (let t = scorri.nextNode(); t; t = scorri.nextNode()) {
           for (let i = 0; i < t.data.length; i++) {
             const r = document.createRange();
             r.setStart(t, i);
             r.setEnd(t, i + 1);
             gruppi.at(-1).push(Math.round(r.getBoundingClientRect().top));
             if (t.data[i] === "-") gruppi.push([]);
           }
         }
         return { testo: nodo.textContent, righe: gruppi.map((g) => new Set(g).size) };`,
      ),
    20_000,
    "riga degli utenti",
  );
  assert.match(righe.testo, /^[0-9A-Z]{4}(-[0-9A-Z]{4}){3}$/);
  assert.deepEqual(righe.righe, [1, 1, 1, 1], righe.testo);
});
