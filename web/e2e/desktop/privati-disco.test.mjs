// A Bunch with users in a ".morvel" file, through the real host and two data
// folders (two devices): the founder invites Anna; on her device Anna adds
// the file and saves a new login, which is private to her. Back on the
// founder's device, opened through the app's own dialog, the list does not
// show it, and the Bunch counts it among the logins hidden from him. Then
// Anna, in her login's detail, shares it with him for reading; once her app
// has ended, the founder sees it on his device, for reading only.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, nelMotore } from "../comune/motore.mjs";
import { schermoConGestore } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const PW_ANNA = "Anna-ha-una-password-sua-77";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(
  async () =>
    ({ schermo, motore } = await schermoConGestore(`
  export { FileDisco, FileReplica } from "./luoghi";
  export { creaRichiesta } from "./utenti";
`)),
);
after(() => schermo?.chiudi());

async function finché(fn, ms, testo) {
  const fine = Date.now() + ms;
  let ultimo;
  while (Date.now() < fine) {
    try {
      ultimo = await fn();
      if (ultimo) return ultimo;
    } catch (e) {
      ultimo = e;
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error(
    `${testo}: non raggiunta (${ultimo instanceof Error ? ultimo.message : JSON.stringify(ultimo)})`,
  );
}

async function pronta(app) {
  await finché(
    () => app.esegui(`return document.querySelector("#app main#contenuto") !== null;`),
    20_000,
    "avvio",
  );
}

/** Opens the only Bunch of the device through the app's own dialog. */
async function apriDalDialogo(app, password) {
  await app.esegui(`location.hash = "#/cassaforti"; return true;`);
  await finché(
    () =>
      app.esegui(
        `const b = [...document.querySelectorAll(".card--bunch button")].find((x) => x.textContent.trim().includes("Apri"));
     if (!b) return false; b.click(); return true;`,
      ),
    20_000,
    "pulsante Apri",
  );
  await finché(
    () =>
      app.esegui(`return document.querySelector('dialog[open] input[type="password"]') != null;`),
    10_000,
    "dialogo Apri",
  );
  await app.esegui(
    `const d = document.querySelector("dialog[open]");
     const i = d.querySelector('input[type="password"]');
     i.value = arguments[0];
     i.dispatchEvent(new Event("input", { bubbles: true }));
     d.querySelector("form").requestSubmit();
     return true;`,
    password,
  );
}

/** Runs `corpo` in the engine of a fresh app over the data folders `cartelle`. */
async function suDispositivo(cartelle, corpo, ...args) {
  const app = await avviaApp({ schermo, cartelle });
  try {
    await pronta(app);
    await caricaMotore(app, motore);
    return await nelMotore(app, corpo, ...args);
  } finally {
    await app.chiudi();
  }
}

const LOGIN = `
  const login = (codice, descrizione, valore) => {
    const t = m.testataVuota();
    t.codice = codice;
    t.attr.descrizione.v = descrizione;
    const corpo = m.corpoVuoto();
    corpo.elementi.push(m.nuovoElemento("password", valore));
    return [t, corpo];
  };
  const registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
  const gestore = new m.Gestore(registro, new m.Fabbrica());
  const copia = { tipo: "disco", descrizione: args[0], rif: args[0], formato: "file" };
  const file = await gestore.fabbrica.apriFile(copia);`;

test("an invited user's new login is private until she shares it from its detail", async () => {
  const fondatore = await cartelleTemporanee();
  const anna = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-privati-"));
  const percorso = join(luogo, "Casa.morvel");
  try {
    await suDispositivo(
      fondatore,
      `${LOGIN}
       const [, password, pwAnna, kdf] = args;
       const c = await m.Cassaforte.crea(file, { etichetta: "Casa", password, dispositivo: registro.dispositivo, kdf });
       const testata = c.testata;
       c.chiudi();
       await registro.aggiungiCopia(testata, copia);
       await gestore.apri(testata.id, password);
       await gestore.salva(null, ...login("1", "Banca", "sua"));
       await gestore.attivaUtenti("Marco");
       const r = await m.creaRichiesta("Anna", pwAnna, kdf);
       await gestore.approva(r.codice, r.impronta, { invita: false, amministra: false });
       await gestore.attendiDiffusioni();
       gestore.chiudi();
       const lingua = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
       localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...lingua, lingua: "it" }));
       return true;`,
      percorso,
      PASSWORD,
      PW_ANNA,
      KDF,
    );

    const suo = await suDispositivo(
      anna,
      `${LOGIN}
       const testata = await m.Cassaforte.leggiTestata(file);
       await registro.aggiungiCopia(testata, copia);
       const c = await gestore.apri(testata.id, args[1], undefined, { confermaFondatore: true });
       const rec = await gestore.salva(null, ...login("2", "Posta di Anna", "di-anna"));
       await gestore.attendiDiffusioni();
       const chi = c.chiLoVede(rec);
       gestore.chiudi();
       const lingua = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
       localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...lingua, lingua: "it" }));
       return { privato: chi.privato, mio: chi.mio, nome: chi.proprietario.nome };`,
      percorso,
      PW_ANNA,
    );
    assert.deepEqual(suo, { privato: true, mio: true, nome: "Anna" });

    const app = await avviaApp({ schermo, cartelle: fondatore });
    try {
      await pronta(app);
      await apriDalDialogo(app, PASSWORD);
      const titoli = await finché(
        () =>
          app.esegui(
            `const v = [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);
             return v.length > 0 ? v : null;`,
          ),
        30_000,
        "elenco dei login",
      );
      assert.deepEqual(titoli, ["Banca"]);
      // The login from before the users is the whole Bunch's, and its detail says so.
      await app.esegui(`document.querySelector(".elenco a.voce").click(); return true;`);
      const chi = await finché(
        () => app.esegui(`return document.querySelector(".chi-lo-vede")?.textContent ?? null;`),
        10_000,
        "sezione «Chi lo vede»",
      );
      assert.equal(
        chi,
        "Chi lo vede Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).",
      );

      await caricaMotore(app, motore);
      const visti = await nelMotore(
        app,
        `const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(args[0])), args[1], "prova002", {});
         try {
           return { codici: c.elenco().map((v) => v.testata.codice), nascosti: c.loginNascosti };
         } finally {
           c.chiudi();
         }`,
        percorso,
        PASSWORD,
      );
      assert.deepEqual(visti, { codici: ["1"], nascosti: 1 });
    } finally {
      await app.chiudi();
    }

    // On her device Anna shares her login with the founder for reading.
    const suaApp = await avviaApp({ schermo, cartelle: anna });
    try {
      await pronta(suaApp);
      await apriDalDialogo(suaApp, PW_ANNA);
      await finché(
        () =>
          suaApp.esegui(
            `const a = [...document.querySelectorAll(".elenco a.voce")].find((x) => x.textContent.includes("Posta di Anna"));
             if (!a) return false; a.click(); return true;`,
          ),
        30_000,
        "il login di Anna nell'elenco",
      );
      const sezione = `return document.querySelector(".chi-lo-vede")?.textContent ?? null;`;
      assert.equal(
        await finché(() => suaApp.esegui(sezione), 10_000, "sezione «Chi lo vede»"),
        "Chi lo vede Privato: lo vedi solo tu.Condividi…",
      );
      await suaApp.esegui(
        `[...document.querySelectorAll(".chi-lo-vede button")].find((b) => b.textContent.includes("Condividi")).click();
         return true;`,
      );
      await finché(
        () =>
          suaApp.esegui(`
            const s = document.querySelector('dialog[open] select[aria-label="Accesso di Marco"]');
            if (!s) return false;
            s.value = "lettura";
            s.dispatchEvent(new Event("change", { bubbles: true }));
            document.querySelector("dialog[open] form").requestSubmit();
            return true;`),
        10_000,
        "dialogo «Chi lo vede»",
      );
      await finché(
        () =>
          suaApp.esegui(
            `return (document.querySelector(".snackbar")?.textContent ?? "").includes("Fatto: chi lo vede è aggiornato.");`,
          ),
        20_000,
        "avviso di condivisione",
      );
      assert.equal(
        await finché(
          async () => {
            const t = await suaApp.esegui(sezione);
            return t?.includes("condiviso") ? t : null;
          },
          10_000,
          "sezione aggiornata",
        ),
        "Chi lo vede Di te, condiviso con: Marco (lettura).Condividi…",
      );
    } finally {
      // Her app ends, with whatever it still does in the background, before
      // anyone reads the file: what is checked below is what was stored.
      await suaApp.chiudi();
    }

    // Back on his device the founder sees her login, and may only read it.
    const diNuovo = await avviaApp({ schermo, cartelle: fondatore });
    try {
      await pronta(diNuovo);
      await apriDalDialogo(diNuovo, PASSWORD);
      const titoli = await finché(
        async () => {
          const v = await diNuovo.esegui(
            `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
          );
          // The list as it stands goes into the failure message.
          if (!v.includes("Posta di Anna")) throw new Error(`elenco: ${JSON.stringify(v)}`);
          return v;
        },
        30_000,
        "il login di Anna nell'elenco del fondatore",
      );
      assert.deepEqual([...titoli].sort(), ["Banca", "Posta di Anna"]);
      await diNuovo.esegui(
        `[...document.querySelectorAll(".elenco a.voce")].find((x) => x.textContent.includes("Posta di Anna")).click();
         return true;`,
      );
      assert.equal(
        await finché(
          async () => {
            const t = await diNuovo.esegui(
              `return document.querySelector(".chi-lo-vede")?.textContent ?? null;`,
            );
            return t?.includes("Anna") ? t : null;
          },
          10_000,
          "sezione «Chi lo vede» del fondatore",
        ),
        "Chi lo vede Di Anna, condiviso con: Marco (lettura). Tu puoi solo leggerlo.",
      );
      await caricaMotore(diNuovo, motore);
      const ora = await nelMotore(
        diNuovo,
        `const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(args[0])), args[1], "prova003", {});
         try {
           const v = c.elenco().find((x) => x.testata.codice === "2");
           return {
             codici: c.elenco().map((x) => x.testata.codice).sort(),
             nascosti: c.loginNascosti,
             posso: v === undefined ? null : c.chiLoVede(v.rec).posso,
           };
         } finally {
           c.chiudi();
         }`,
        percorso,
        PASSWORD,
      );
      assert.deepEqual(ora, { codici: ["1", "2"], nascosti: 0, posso: "lettura" });
    } finally {
      await diNuovo.chiudi();
    }
  } finally {
    await fondatore.pulisci();
    await anna.pulisci();
    await rm(luogo, { recursive: true, force: true });
  }
});
