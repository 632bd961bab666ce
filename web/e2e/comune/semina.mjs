// Fills the Bunch open in the real host's page with many logins the fast
// way: the engine, loaded into the page, writes them straight into the
// Bunch's file, 1,000 to a segment, without the editor. The interface does
// not see them until the Bunch is opened again.
//
//   await seminaLogin(app, join(dove, "Personale.morvel"), PASSWORD, 10_000);
//
// Login i (from 1) is "Login numero i", at "https://esempio-i.it/accesso",
// with the user "personai@esempio.it" and the secret "segreta-i".

import { caricaMotore, moduloMotore, nelMotore } from "./motore.mjs";

const PER_SEGMENTO = 1000;

/** Loads the engine into the page (once per start of the app) with what the seeding needs, plus `altro`. */
export async function caricaMotoreSemina(app, altro = "") {
  await caricaMotore(
    app,
    await moduloMotore(`
      export { Cassaforte } from "./cassaforte";
      export { FileDisco, FileReplica } from "./luoghi";
      export { testataVuota, corpoVuoto, nuovoElemento } from "./formato";
      ${altro}`),
  );
}

/**
 * Writes logins `da`..`numero` (from 1 when not given) into the Bunch file at
 * `percorso`; the engine must be loaded (`caricaMotoreSemina`).
 */
export async function seminaLogin(app, percorso, password, numero, da = 1) {
  await nelMotore(
    app,
    `const [percorso, password] = args;
     s.c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(percorso)), password, "benchsem", {});
     return true;`,
    percorso,
    password,
  );
  try {
    // One call to the page per segment: on a loaded machine the whole seed in
    // one call outlasts the automation's request time.
    for (let inizio = da; inizio <= numero; inizio += PER_SEGMENTO) {
      await nelMotore(
        app,
        `const [da, fine] = args;
         const voci = [];
         for (let i = da; i <= fine; i++) {
           const t = m.testataVuota();
           t.codice = "login-" + i;
           t.attr.descrizione.v = "Login numero " + i;
           t.attr.urlAccesso.v = "https://esempio-" + i + ".it/accesso";
           const corpo = m.corpoVuoto();
           corpo.elementi.push(m.nuovoElemento("utente", "persona" + i + "@esempio.it"));
           corpo.elementi.push(m.nuovoElemento("password", "segreta-" + i, { segreto: true }));
           voci.push({ rec: null, testata: t, corpo });
         }
         await s.c.salvaMolti(voci);
         return true;`,
        inizio,
        Math.min(numero, inizio + PER_SEGMENTO - 1),
      );
    }
  } finally {
    await nelMotore(app, `s.c?.chiudi(); s.c = undefined; return true;`);
  }
}
