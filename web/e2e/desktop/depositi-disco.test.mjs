// Deposits into the ".morvel" file of a closed Bunch, through the real host:
// one deposit of two new logins and one that changes login "1". Opening the
// Bunch through the app's own dialog applies the first, tells of the second
// as waiting, and lists the new logins; login "1" keeps its password until
// the waiting deposit is confirmed.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, nelMotore } from "../comune/motore.mjs";
import { finché, pronta } from "../comune/pagina-app.mjs";
import { schermoConGestore } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };
const SCHERMATE = resolve(import.meta.dirname, "../../../artefatti/schermate");

let schermo, motore;
before(async () => {
  await mkdir(SCHERMATE, { recursive: true });
  ({ schermo, motore } = await schermoConGestore(`
  export { scriviDeposito } from "./cassaforte";
  export { FileDisco, FileReplica } from "./luoghi";
`));
});
after(() => schermo?.chiudi());

// The password of login "1" in use, read from the file by a second opening.
const PASSWORD_DI_1 = `
  const c = await m.Cassaforte.apri(new m.FileReplica(new m.FileDisco(args[0])), args[1], "prova002", {});
  const inUso = () => c.corpo(c.trovaCodice("1")).elementi.filter((e) => !e.obsoletoDal).map((e) => e.valore);
  try {
    const prima = inUso();
    const attesa = await c.depositiDaConfermare();
    if (args[2]) await c.confermaDeposito(attesa[0].nome);
    return { prima, dopo: inUso(), attesa: attesa.length };
  } finally {
    c.chiudi();
  }`;

test("deposits into a closed Bunch's file arrive at the opening; a change waits", async () => {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-depositi-"));
  const percorso = join(luogo, "Casa.morvel");
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await pronta(app);
      await app.esegui(
        `const i = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
         localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...i, lingua: "it" }));
         return true;`,
      );
      await caricaMotore(app, motore);
      await nelMotore(
        app,
        `const [percorso, password, kdf] = args;
         const registro = await m.Registro.carica(new m.ArchivioRegistro(), m.byteCasuali);
         const gestore = new m.Gestore(registro, new m.Fabbrica());
         const copia = { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" };
         const file = await gestore.fabbrica.apriFile(copia);
         const c = await m.Cassaforte.crea(file, { etichetta: "Casa", password, dispositivo: registro.dispositivo, kdf });
         const testata = c.testata;
         c.chiudi();
         await registro.aggiungiCopia(testata, copia);
         await gestore.apri(testata.id, password);
         const t = m.testataVuota();
         t.codice = "1";
         t.attr.descrizione.v = "Banca";
         const corpo = m.corpoVuoto();
         corpo.elementi.push(m.nuovoElemento("password", "vecchia"));
         await gestore.salva(null, t, corpo);
         gestore.chiudi();
         const voce = (codice, valore) => ({ codice, attr: { descrizione: "Deposito " + codice }, elementi: [{ etichetta: "password", valore }] });
         await m.scriviDeposito(file, [voce("a", "x1"), voce("b", "x2")], "ufficio");
         await m.scriviDeposito(file, [voce("1", "nuova")], "ufficio");
         return true;`,
        percorso,
        PASSWORD,
        KDF,
      );

      // The shell reads the registry again and shows the Bunch's card.
      await app.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
      await new Promise((ok) => setTimeout(ok, 500));
      await pronta(app);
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
          app.esegui(
            `return document.querySelector('dialog[open] input[type="password"]') != null;`,
          ),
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
        PASSWORD,
      );
      const avviso = await finché(
        () =>
          app.esegui(
            `const t = document.querySelector(".snackbar")?.textContent ?? ""; return t.includes("Applicat") ? t : null;`,
          ),
        60_000,
        "avviso dei depositi",
      );
      assert.ok(avviso.includes("Applicato 1 deposito: 2 login creati, 0 aggiornati."), avviso);
      assert.ok(
        avviso.includes("1 deposito aspetta la tua conferma: cambierebbe login che ci sono già."),
        avviso,
      );
      for (const tema of ["chiaro", "scuro"]) {
        await app.esegui(
          `document.documentElement.dataset.tema = arguments[0]; return true;`,
          tema,
        );
        await writeFile(resolve(SCHERMATE, `depositi-avviso-${tema}.png`), await app.schermata());
      }
      await app.esegui(`delete document.documentElement.dataset.tema; return true;`);
      const titoli = await finché(
        async () => {
          const v = await app.esegui(
            `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
          );
          return v?.length === 3 ? v : null;
        },
        20_000,
        "elenco con i login depositati",
      );
      assert.deepEqual([...titoli].sort(), ["Banca", "Deposito a", "Deposito b"]);

      await caricaMotore(app, motore);
      assert.deepEqual(await nelMotore(app, PASSWORD_DI_1, percorso, PASSWORD, false), {
        prima: ["vecchia"],
        dopo: ["vecchia"],
        attesa: 1,
      });
      assert.deepEqual(await nelMotore(app, PASSWORD_DI_1, percorso, PASSWORD, true), {
        prima: ["vecchia"],
        dopo: ["nuova"],
        attesa: 1,
      });
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(luogo, { recursive: true, force: true });
  }
});
