// The engine's manager in the real host's page, as the desktop suites that
// drive replicas through it set it up: one Xvfb screen and one engine bundle
// per file, the manager built as the boot builds it, and a login saved
// through it (which spreads it to every replica).
//
//   let schermo, motore;
//   before(async () => ({ schermo, motore } = await schermoConGestore()));
//   after(() => schermo?.chiudi());
//   await nelMotore(app, PREPARA_GESTORE + salvaLogin(), "posta");
//   await suDispositivo(schermo, motore, cartelle, salvaLogin(), "posta"); // a fresh app

import { avviaApp, avviaXvfb } from "./desktop.mjs";
import { caricaMotore, moduloMotore, nelMotore } from "./motore.mjs";

/** What the manager's suites use of the engine; `altre` adds to it. */
export const ESPORTAZIONI_GESTORE = `
  export { Cassaforte } from "./cassaforte";
  export { Fabbrica } from "./luoghi";
  export { Gestore } from "./sincronia";
  export { ArchivioRegistro, Registro } from "./registro";
  export { byteCasuali } from "./cripto";
  export { testataVuota, corpoVuoto, nuovoElemento } from "./formato";`;

/** A screen and the engine bundle with the manager's exports plus `altre`. */
export async function schermoConGestore(altre = "") {
  const schermo = await avviaXvfb();
  try {
    return { schermo, motore: await moduloMotore(ESPORTAZIONI_GESTORE + altre) };
  } catch (e) {
    await schermo.chiudi();
    throw e;
  }
}

/** Loads the registry and builds the manager, as the boot does. */
export const PREPARA_GESTORE = `
  s.registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
  s.gestore = new m.Gestore(s.registro, new m.Fabbrica());`;

/**
 * Runs `corpo` in a fresh app on the data folders `cartelle` of one device,
 * with the manager built first and closed after, then ends the app.
 */
export async function suDispositivo(schermo, motore, cartelle, corpo, ...args) {
  const app = await avviaApp({ schermo, cartelle });
  try {
    await caricaMotore(app, motore);
    return await nelMotore(
      app,
      `${PREPARA_GESTORE}
       try { ${corpo} } finally { s.gestore.chiudi(); s.gestore.fermaRiprova(); }`,
      ...args,
    );
  } finally {
    await app.chiudi();
  }
}

/**
 * Creates a Bunch in the file `args[0]` with the password `args[2]` and the
 * key derivation `args[3]`, and registers a second replica in the file
 * `args[1]`, which the first synchronisation creates; `s.id` is the Bunch's.
 * Runs after `PREPARA_GESTORE`; `etichetta` names the Bunch.
 */
export const bunchInDueFile = (etichetta) => `
  {
    const [fileA, fileB, password, kdf] = args;
    const copiaA = { tipo: "disco", descrizione: fileA, rif: fileA, formato: "file" };
    const c = await m.Cassaforte.crea(await s.gestore.fabbrica.apriFile(copiaA), {
      etichetta: ${JSON.stringify(etichetta)}, password, dispositivo: s.registro.dispositivo, kdf,
    });
    const testata = c.testata;
    c.chiudi();
    await s.registro.aggiungiCopia(testata, copiaA);
    await s.registro.aggiungiCopia(testata, {
      tipo: "disco", descrizione: fileB, rif: fileB, formato: "file", daCreare: true,
    });
    s.id = testata.id;
  }`;

/**
 * Saves a new login through the manager; `codice` is the snippet's
 * expression for its code (the first argument unless said).
 */
export const salvaLogin = (codice = "args[0]") => `
  {
    const codice = ${codice};
    const t = m.testataVuota();
    t.codice = codice;
    t.attr.descrizione.v = "Sito " + codice;
    const corpo = m.corpoVuoto();
    corpo.elementi.push(m.nuovoElemento("password", "segreta-" + codice));
    await s.gestore.salva(null, t, corpo);
  }`;
