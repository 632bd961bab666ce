// Everything a desktop test of Google Drive needs around the real host: the
// fake Google on 127.0.0.1, a fake browser that follows the consent page, a
// private Secret Service, and the environment that points the test build at
// them (MORVEL_PROVA_GOOGLE, which only the test build reads).

import { browserFinto } from "./browser-finto.mjs";
import { cartelleTemporanee } from "./desktop.mjs";
import { avviaGoogleFinto } from "../../prove/google-finto.mjs";
import { avviaPortachiavi } from "./portachiavi.mjs";

export const CLIENTE = {
  id: "123-desktop.apps.googleusercontent.com",
  segreto: "GOCSPX-prova-desktop",
};
export const EMAIL = "anna@example.com";

/** The fake, the browser and the keyring over new temporary folders; `chiudi` ends them all. */
export async function ambienteGoogle() {
  const cartelle = await cartelleTemporanee();
  const google = await avviaGoogleFinto({ clienti: [CLIENTE], email: EMAIL });
  const browser = await browserFinto(cartelle.radice);
  const portachiavi = await avviaPortachiavi(cartelle);
  const env = {
    ...portachiavi.env,
    PATH: browser.path,
    MORVEL_PROVA_GOOGLE: google.origine,
    MORVEL_PROVA_GOOGLE_CLIENT_ID: CLIENTE.id,
    MORVEL_PROVA_GOOGLE_CLIENT_SECRET: CLIENTE.segreto,
  };
  return {
    cartelle,
    google,
    browser,
    portachiavi,
    env,
    async chiudi() {
      await google.ferma();
      await portachiavi.chiudi();
      await cartelle.pulisci();
    },
  };
}
