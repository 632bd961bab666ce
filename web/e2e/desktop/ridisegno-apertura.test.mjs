// The work after an unlock in the real host, with a Bunch kept in two files:
// bringing the second file in line takes time, and the user saves a login
// meanwhile. When that work ends having brought nothing from outside, the
// screen the user is on is not drawn again (the detail, and whatever the
// user had in hand, stay); when it brings a login saved on the other file,
// the list shows it.
//
// The second file is held by a reader's lock taken from outside (a second
// process), which the host's writers wait for: the synchronisation after
// the opening cannot finish its write there until the test lets it go.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, nelMotore } from "../comune/motore.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";
import { apriConPassword, finché, prepara } from "../comune/pagina-app.mjs";
import { seminaLogin } from "../comune/semina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(
  async () =>
    ({ schermo, motore } = await schermoConGestore(`
  export { FileDisco, FileReplica } from "./luoghi";`)),
);
after(() => schermo?.chiudi());

// A shared whole-file lock, as a reader holds it: the host's writers of that
// file wait for it (for a bounded time), its readers do not.
const TIENI = `
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.lockf(fd, fcntl.LOCK_SH)
print("preso", flush=True)
sys.stdin.read()
`;

/** Takes the reader's lock on `percorso`; answers the function that lets it go. */
async function tieniFile(percorso) {
  const p = spawn("python3", ["-c", TIENI, percorso], { stdio: ["pipe", "pipe", "inherit"] });
  const [riga] = await once(p.stdout, "data");
  assert.equal(String(riga).trim(), "preso");
  return async () => {
    p.stdin.end();
    if (p.exitCode === null) await once(p, "exit");
  };
}

/** The background work's phase, as the sync button in the top bar shows it. */
const FASE = `return document.querySelector("button.sincro")?.dataset.fase ?? null;`;

/** The detail's description, once no editor is open in it. */
const DESCRIZIONE = `
  const r = document.querySelector('.attributo[data-chiave="descrizione"]');
  return r && !r.querySelector(".attributo__editor")
    ? r.querySelector(".attributo__valore")?.textContent ?? null : null;`;

test("the work after an unlock draws nothing over a save made meanwhile, and shows what it brings", async () => {
  const cartelle = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-ridisegno-"));
  const fileA = join(radice, "casa", "Famiglia.morvel");
  const fileB = join(radice, "ufficio", "Famiglia.morvel");
  await Promise.all([mkdir(join(radice, "casa")), mkdir(join(radice, "ufficio"))]);
  let lascia = null;
  try {
    // The Bunch in two files in line, then logins written into the first
    // file only: the opening's synchronisation has to write the second.
    let app = await avviaApp({ schermo, cartelle });
    try {
      await caricaMotore(app, motore);
      await nelMotore(
        app,
        `${PREPARA_GESTORE}
         ${bunchInDueFile("Famiglia")}
         await s.gestore.apri(s.id, args[2]);
         ${salvaLogin('"posta"')}
         ${salvaLogin('"banca"')}
         s.gestore.chiudi();
         s.gestore.fermaRiprova();
         return true;`,
        fileA,
        fileB,
        PASSWORD,
        KDF,
      );
      await seminaLogin(app, fileA, PASSWORD, 3);
    } finally {
      await app.chiudi();
    }

    app = await avviaApp({ schermo, cartelle });
    try {
      await prepara(app);
      lascia = await tieniFile(fileB);
      await apriConPassword(app, PASSWORD);
      const href = await finché(
        () =>
          app.esegui(
            `const a = [...document.querySelectorAll(".elenco a.voce")].find(
               (a) => a.querySelector(".voce__titolo").textContent === "Sito posta");
             return a?.getAttribute("href") ?? null;`,
          ),
        30_000,
        "elenco",
      );
      // The user opens a login and changes its description in place.
      await app.esegui(`location.hash = arguments[0]; return true;`, href);
      await finché(() => app.esegui(DESCRIZIONE), 30_000, "dettaglio");
      await app.esegui(
        `document.querySelector('.attributo[data-chiave="descrizione"] button[aria-label^="Modifica"]').click();
         return true;`,
      );
      await finché(
        () =>
          app.esegui(
            `const i = document.querySelector(".attributo__editor input");
             if (!i) return false;
             __prova.scrivi(i, "Sito posta nuova");
             i.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
             return true;`,
          ),
        10_000,
        "editor",
      );
      await finché(
        async () => (await app.esegui(DESCRIZIONE)) === "Sito posta nuova",
        30_000,
        "descrizione salvata",
      );
      assert.equal(await app.esegui(FASE), "in-corso", "the work after the unlock still runs");
      // What a redraw would replace: the screen's node, and the focus in it.
      await app.esegui(
        `const s = document.querySelector("main#contenuto").firstElementChild;
         s.__segnato = true;
         s.querySelector('.attributo[data-chiave="descrizione"] button').focus();
         return true;`,
      );
      await lascia();
      lascia = null;
      await finché(async () => (await app.esegui(FASE)) !== "in-corso", 60_000, "fine del lavoro");
      await attendi(500);
      assert.deepEqual(
        await app.esegui(
          `const s = document.querySelector("main#contenuto").firstElementChild;
           return { segnato: s.__segnato === true, fuoco: s.contains(document.activeElement) };`,
        ),
        { segnato: true, fuoco: true },
        "the screen was drawn again",
      );
      assert.equal(await app.esegui(DESCRIZIONE), "Sito posta nuova");
    } finally {
      await app.chiudi();
    }

    // A login saved in the second file only: the next unlock's work brings
    // it, and the list shows it.
    app = await avviaApp({ schermo, cartelle });
    try {
      await prepara(app);
      await caricaMotore(app, motore);
      await seminaLogin(app, fileB, PASSWORD, 50, 50);
      await apriConPassword(app, PASSWORD);
      await finché(
        () =>
          app.esegui(
            `return [...document.querySelectorAll(".elenco .voce__titolo")].some(
               (t) => t.textContent === "Login numero 50");`,
          ),
        60_000,
        "login dell'altro file nell'elenco",
      );
    } finally {
      await app.chiudi();
    }
  } finally {
    await lascia?.();
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
