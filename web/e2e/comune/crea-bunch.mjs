// Creating a Bunch through the desktop interface, for the tests that need one
// open: "Crea un Bunch", the password twice, the acknowledgement, then the
// disk as its place. The test build's file dialog answers with the folder in
// MORVEL_PROVA_DIALOGHI, so the Bunch lands there.

import { finché } from "./pagina-app.mjs";

/** Creates "Personale" with `password`; the new Bunch is open when this returns. */
export async function creaBunch(app, password) {
  await finché(() => app.esegui(`return __prova.clicca("Crea un Bunch");`), 20_000, "Crea");
  await finché(
    () => app.esegui(`return __prova.dialogo()?.querySelector('[name="nome"]') != null;`),
    10_000,
    "modulo",
  );
  await app.esegui(
    `const d = __prova.dialogo();
     __prova.scrivi(d.querySelector('[name="password"]'), arguments[0]);
     __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[0]);
     const c = d.querySelector('[name="capito"]'); c.checked = true; c.dispatchEvent(new Event("change"));
     d.querySelector("form").requestSubmit();
     return true;`,
    password,
  );
  await finché(
    () =>
      app.esegui(
        `const b = __prova.dialogo()?.querySelector('.scelta[data-tipo="disco"]'); if (!b) return false; b.click(); return true;`,
      ),
    10_000,
    "scelta del luogo",
  );
  await finché(
    () =>
      app.esegui(`return location.hash === "#/login" && document.querySelector(".ed") != null;`),
    60_000,
    "Bunch creato",
  );
}
