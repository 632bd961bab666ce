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

import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "./desktop.mjs";
import { creaBunch, prepara } from "./pagina-app.mjs";
import { creaReplicaAllineata, vaiAlPannello } from "./pannello-bunch.mjs";

export async function dueDispositivi() {
  const schermo = await avviaXvfb();
  const [primo, secondo] = await Promise.all([cartelleTemporanee(), cartelleTemporanee()]);
  const comune = join(primo.radice, "Dropbox");
  await mkdir(comune);
  const d = {
    schermo,
    primo,
    secondo,
    comune,
    /** The app of the current step, or undefined. */
    app: undefined,
    async avvia(cartelle, cartellaDialoghi) {
      d.app = await avviaApp({
        schermo,
        cartelle,
        env: { MORVEL_PROVA_DIALOGHI: cartellaDialoghi },
      });
      await prepara(d.app);
      return d.app;
    },
    async chiudi() {
      await d.app?.chiudi();
      d.app = undefined;
    },
    async pulisci() {
      await d.chiudi();
      await primo.pulisci();
      await secondo.pulisci();
      await schermo.chiudi();
    },
  };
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
