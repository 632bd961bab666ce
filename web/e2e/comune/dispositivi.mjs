// Two devices for the desktop tests: two data folders over one Xvfb screen,
// and a folder both reach, as a cloud client would keep it in sync
// ("Dropbox", under the first one's folder). One app runs at a time:
// `avvia` starts it on a device, its native folder dialogs answering with
// the folder given (MORVEL_PROVA_DIALOGHI is fixed for a run of the app, so
// a step that needs another folder starts the app again), and `chiudi` ends it.
//
//   let d;
//   before(async () => (d = await dueDispositivi()));
//   after(() => d?.pulisci());
//   const app = await d.avvia(d.primo, d.comune);
//
// A test on one device alone takes `unDispositivo` on the screen of its file:
//
//   const schermo = schermoDelFile();
//   const d = await unDispositivo(schermo());
//   try {
//     const app = await d.avvia(); // dialogs answer with d.dove
//   } finally {
//     await d.pulisci();
//   }

import { mkdir } from "node:fs/promises";
import { after, before } from "node:test";
import { join } from "node:path";
import { avviaXvfb, cartelleTemporanee } from "./desktop.mjs";
import { creaBunch } from "./pagina-app.mjs";
import { creaReplicaAllineata, vaiAlPannello } from "./pannello-bunch.mjs";
import { dispositivo } from "./utenti-desktop.mjs";

export async function dueDispositivi() {
  const schermo = await avviaXvfb();
  const [primo, secondo] = await Promise.all([cartelleTemporanee(), cartelleTemporanee()]);
  const comune = join(primo.radice, "Dropbox");
  await mkdir(comune);
  const d = Object.assign(unaAppAllaVolta(schermo), {
    schermo,
    primo,
    secondo,
    comune,
    avvia: (cartelle, cartellaDialoghi) => d.avviaSu(cartelle, cartellaDialoghi),
    async pulisci() {
      await d.chiudi();
      await primo.pulisci();
      await secondo.pulisci();
      await schermo.chiudi();
    },
  });
  return d;
}

/**
 * The one app of a step on `schermo`: `avviaSu` starts it on `cartelle`,
 * ready for the page helpers, its dialogs answering with `luogo`; `chiudi`
 * ends it.
 */
function unaAppAllaVolta(schermo) {
  const passo = {
    /** The app of the current step, or undefined. */
    app: undefined,
    async avviaSu(cartelle, luogo, env = {}) {
      passo.app = await dispositivo(schermo, cartelle, luogo, env);
      return passo.app;
    },
    async chiudi() {
      await passo.app?.chiudi();
      passo.app = undefined;
    },
  };
  return passo;
}

/**
 * One Xvfb screen for the tests of a file, started before them and ended
 * after them; answers a function that gives it.
 */
export function schermoDelFile() {
  let schermo;
  before(async () => {
    schermo = await avviaXvfb();
  });
  after(async () => {
    await schermo?.chiudi();
  });
  return () => schermo;
}

/**
 * One device on `schermo`: its own data folders, with a folder `luogo`
 * ("bunch") in them that its native dialogs answer with (`dove`). `avvia`
 * starts the app there, ready for the page helpers (`env` adds to its
 * environment), `chiudi` ends it, `pulisci` ends it and removes the folders.
 */
export async function unDispositivo(schermo, luogo = "bunch") {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, luogo);
  await mkdir(dove, { recursive: true });
  const d = Object.assign(unaAppAllaVolta(schermo), {
    cartelle,
    dove,
    avvia: (env = {}) => d.avviaSu(cartelle, dove, env),
    async pulisci() {
      await d.chiudi();
      await cartelle.pulisci();
    },
  });
  return d;
}

/**
 * The first device creates a Bunch (the create dialog's own name) in a
 * folder "documenti" of its own, then a replica of it in the shared folder;
 * the app is closed at the end. Answers the path of the first file.
 */
export async function bunchInDueCartelle(d, password, nome) {
  const documenti = join(d.primo.radice, "documenti");
  await mkdir(documenti, { recursive: true });
  await creaBunch(await d.avvia(d.primo, documenti), password);
  await d.chiudi();
  const app = await d.avvia(d.primo, d.comune);
  await vaiAlPannello(app, nome);
  await creaReplicaAllineata(app, nome);
  await d.chiudi();
  return join(documenti, `${nome}.morvel`);
}
