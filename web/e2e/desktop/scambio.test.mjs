// Logins out of a Bunch and back into another through the real desktop
// host: a "ZIP con password" export that 7-Zip lists as one AES-256 Deflate
// entry and extracts, then that ZIP imported on a second device (its own
// HOME and Bunch): a wrong password first, then every login created, then
// the same file again, unchanged, writing nothing, and once more after a
// change of description here, counted as an update that keeps the local
// description. Then the recovery sheet:
// its QR Code, taken from the dialog as the page draws it, rasterised by
// rsvg-convert and decoded by zbarimg, gives the code printed above it; and
// the empty import sheet saved through the save dialog.
//
// The test build answers the native dialogs from MORVEL_PROVA_DIALOGHI: a
// folder dialog with the folder, a save with the proposed name inside it,
// an open-file with its first file that fits the filters.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { creaBunch, finché, prepara, voceMenu } from "../comune/pagina-app.mjs";
import { avvisoCon } from "../comune/pannello-bunch.mjs";

const esegui = promisify(execFile);
const PASSWORD = "Tramonto-viola-sul-lago-42!";
const PASSWORD_ZIP = "Zip-segreto-di-prova-9";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

/** Debian's 7zip installs `7zz`; p7zip's `7z` does as well. */
async function settezip() {
  for (const nome of ["7zz", "7z"]) {
    try {
      await esegui(nome, ["i"]);
      return nome;
    } catch {
      // not this one
    }
  }
  throw new Error("7-Zip non è installato (make deps)");
}

async function nuovoLogin(app, descrizione, utente, password) {
  await app.esegui(`location.hash = "#/login/nuovo"; return true;`);
  await finché(
    () => app.esegui(`return document.querySelector('form.modulo--login') != null;`),
    10_000,
    "editor",
  );
  await app.esegui(
    `const f = document.querySelector("form.modulo--login");
     __prova.scrivi(f.querySelector('[name="descrizione"]'), arguments[0]);
     const valori = f.querySelectorAll(".elemento__valore-input");
     __prova.scrivi(valori[0], arguments[1]);
     __prova.scrivi(valori[1], arguments[2]);
     f.requestSubmit();
     return true;`,
    descrizione,
    utente,
    password,
  );
  await finché(
    () => app.esegui(`return /^#\\/login\\/(?!nuovo)/.test(location.hash);`),
    20_000,
    "login salvato",
  );
}

/** The text of the notice at the bottom once it holds `parte`. */
const avviso = (app, parte, ms = 60_000) => avvisoCon(app, parte, ms);

async function chiudiAvviso(app) {
  await app.esegui(`document.querySelector(".snackbar")?.remove(); return true;`);
}

async function importaZip(app, passwordZip) {
  await voceMenu(app, "Importa un file esportato");
  await finché(
    () =>
      app.esegui(
        `const i = document.querySelector('dialog[open] [name="password-zip"]'); if (!i) return false;
         __prova.scrivi(i, arguments[0]); i.form.requestSubmit(); return true;`,
        passwordZip,
      ),
    30_000,
    "password dello ZIP",
  );
}

test("a password ZIP export is read by 7-Zip and imported into a second Bunch", async () => {
  const settezipComando = await settezip();
  const primo = await cartelleTemporanee();
  const secondo = await cartelleTemporanee();
  const estratto = await mkdtemp(join(tmpdir(), "morvel-7z-"));
  const dove = join(primo.radice, "bunch");
  const doveSecondo = join(secondo.radice, "bunch");
  await mkdir(dove, { recursive: true });
  await mkdir(doveSecondo, { recursive: true });
  let zip;
  try {
    const app = await avviaApp({ schermo, cartelle: primo, env: { MORVEL_PROVA_DIALOGHI: dove } });
    try {
      await prepara(app);
      await creaBunch(app, PASSWORD);
      await nuovoLogin(app, "Posta elettronica", "anna@example.org", "prima-password-1");
      await nuovoLogin(app, "Banca", "anna.rossi", "seconda-password-2");

      await voceMenu(app, "Esporta i login");
      await finché(
        () => app.esegui(`return __prova.clicca("JSON", __prova.dialogo());`),
        10_000,
        "JSON",
      );
      await finché(
        () =>
          app.esegui(
            `const d = __prova.dialogo(); const z = d?.querySelector('[name="zip"]'); if (!z) return false;
             __prova.scrivi(d.querySelector('[name="password"]'), arguments[0]);
             __prova.scrivi(z, arguments[1]);
             __prova.scrivi(d.querySelector('[name="ripeti"]'), arguments[1]);
             const c = d.querySelector('[name="capito"]'); c.checked = true; c.dispatchEvent(new Event("change", { bubbles: true }));
             return true;`,
            PASSWORD,
            PASSWORD_ZIP,
          ),
        10_000,
        "modulo di esportazione",
      );
      await finché(
        () => app.esegui(`return __prova.clicca("Esporta", __prova.dialogo());`),
        10_000,
        "Esporta abilitato",
      );
      await avviso(app, "Esportati 2 login");
    } finally {
      await app.chiudi();
    }

    const file = (await readdir(dove)).filter((f) => f !== "Personale.morvel");
    assert.equal(file.length, 1, `file esportati: ${file}`);
    zip = join(dove, file[0]);
    assert.equal((await readFile(zip)).subarray(0, 2).toString("latin1"), "PK");

    // 7-Zip lists one entry, encrypted with AES-256 over Deflate.
    const { stdout: elenco } = await esegui(settezipComando, [
      "l",
      "-slt",
      `-p${PASSWORD_ZIP}`,
      zip,
    ]);
    const voci = elenco
      .split(/\r?\n\r?\n/)
      .filter((b) => /^Path = /m.test(b) && /^Encrypted = /m.test(b));
    assert.equal(voci.length, 1, elenco);
    assert.match(voci[0], /^Encrypted = \+$/m);
    assert.match(voci[0], /^Method = AES-256 Deflate$/m);

    // A wrong password extracts nothing; the right one gives the JSON.
    await assert.rejects(
      esegui(settezipComando, ["x", "-y", "-pnon-questa-password", `-o${estratto}`, zip]),
    );
    await rm(estratto, { recursive: true, force: true });
    await esegui(settezipComando, ["x", "-y", `-p${PASSWORD_ZIP}`, `-o${estratto}`, zip]);
    const dentro = await readdir(estratto);
    assert.equal(dentro.length, 1);
    assert.match(dentro[0], /\.json$/);
    const testo = await readFile(join(estratto, dentro[0]), "utf8");
    for (const parte of ["Posta elettronica", "anna@example.org", "Banca", "seconda-password-2"]) {
      assert.ok(testo.includes(parte), parte);
    }

    // The second device: its own HOME and Bunch, the ZIP beside it.
    await copyFile(zip, join(doveSecondo, file[0]));
    const altro = await avviaApp({
      schermo,
      cartelle: secondo,
      env: { MORVEL_PROVA_DIALOGHI: doveSecondo },
    });
    try {
      await prepara(altro);
      await creaBunch(altro, PASSWORD);

      // A wrong password asks again, saying so, and imports nothing.
      await importaZip(altro, "password-sbagliata");
      await finché(
        () =>
          altro.esegui(
            `const i = document.querySelector('dialog[open] [name="password-zip"]');
             return i != null && i.value === "" &&
               i.closest(".campo")?.querySelector(".campo__aiuto")?.textContent ===
                 "Password dello ZIP sbagliata, o archivio rovinato.";`,
          ),
        30_000,
        "password dello ZIP chiesta di nuovo",
      );
      assert.equal(
        await altro.esegui(`return document.querySelectorAll(".elenco a.voce").length;`),
        0,
      );

      // The same file twice: the logins are created, then, being unchanged,
      // left as they are (nothing is written again). The first time, the
      // right password goes into the dialog that asked again.
      for (const [volta, atteso] of [
        "Importazione: 2 creati, 0 aggiornati, 0 rifiutati.",
        "Importazione: 0 creati, 0 aggiornati, 0 rifiutati.",
      ].entries()) {
        if (volta === 0) {
          await altro.esegui(
            `const i = document.querySelector('dialog[open] [name="password-zip"]');
             __prova.scrivi(i, arguments[0]); i.form.requestSubmit(); return true;`,
            PASSWORD_ZIP,
          );
        } else await importaZip(altro, PASSWORD_ZIP);
        await finché(
          () => altro.esegui(`return __prova.clicca("Importa", __prova.dialogo());`),
          30_000,
          "conferma dell'importazione",
        );
        assert.equal(await avviso(altro, "Importazione:"), atteso);
        await chiudiAvviso(altro);
      }
      await altro.esegui(`location.hash = "#/login"; return true;`);
      const titoli = await finché(
        async () => {
          const t = await altro.esegui(
            `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
          );
          return t.length === 2 ? t : null;
        },
        10_000,
        "elenco importato",
      );
      assert.deepEqual(titoli, ["Banca", "Posta elettronica"]);

      // Once "Banca" has another description here, the file's login differs
      // from it: it counts as updated.
      await altro.esegui(
        `const a = [...document.querySelectorAll(".elenco a.voce")].find((x) => x.textContent.includes("Banca"));
         location.hash = a.getAttribute("href") + "/modifica"; return true;`,
      );
      await finché(
        () =>
          altro.esegui(
            `const f = document.querySelector("form.modulo--login"); if (!f) return false;
             __prova.scrivi(f.querySelector('[name="descrizione"]'), "Banca di casa");
             return true;`,
          ),
        10_000,
        "modifica di Banca",
      );
      await finché(
        () =>
          altro.esegui(
            `return !/\\/modifica$/.test(location.hash) || (__prova.clicca("Salva") && false);`,
          ),
        20_000,
        "modifica salvata",
      );
      await importaZip(altro, PASSWORD_ZIP);
      const esito = await finché(
        () =>
          altro.esegui(
            `const t = document.querySelector(".snackbar > span")?.textContent ?? "";
             if (t.startsWith("Importazione:")) return t;
             document.querySelector("dialog[open] .btn--pieno")?.click();
             return null;`,
          ),
        60_000,
        "importazione con un cambio",
      );
      assert.equal(esito, "Importazione: 0 creati, 1 aggiornato, 0 rifiutati.");
      await altro.esegui(`location.hash = "#/login"; return true;`);
      const dopo = await finché(
        () =>
          altro.esegui(
            `const t = [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent); return t.length ? t : null;`,
          ),
        10_000,
        "elenco dopo l'aggiornamento",
      );
      assert.deepEqual(dopo, ["Banca di casa", "Posta elettronica"]);
    } finally {
      await altro.chiudi();
    }
  } finally {
    await primo.pulisci();
    await secondo.pulisci();
    await rm(estratto, { recursive: true, force: true });
  }
});

test("the recovery sheet's QR Code decodes to its code, and the empty sheet is saved", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  try {
    const app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
    try {
      await prepara(app);
      await creaBunch(app, PASSWORD);
      await voceMenu(app, "Chiave di recupero");
      const foglio = await finché(
        () =>
          app.esegui(
            `const f = __prova.dialogo()?.querySelector(".foglio-recupero");
             const svg = f?.querySelector("svg.qr-recupero");
             return svg ? { gruppi: f.querySelector(".foglio-recupero__gruppi").textContent, svg: svg.outerHTML } : null;`,
          ),
        10_000,
        "foglio di recupero",
      );
      const svg = join(cartelle.radice, "qr.svg");
      const png = join(cartelle.radice, "qr.png");
      await writeFile(svg, foglio.svg);
      await esegui("rsvg-convert", ["-w", "400", "-h", "400", "-o", png, svg]);
      const { stdout } = await esegui("zbarimg", [
        "--quiet",
        "--raw",
        "-Sdisable",
        "-Sqrcode.enable",
        png,
      ]);
      const normalizzato = foglio.gruppi.replace(/[\s-]/g, "").toUpperCase();
      assert.ok(normalizzato.length >= 20, foglio.gruppi);
      assert.equal(stdout.trim(), normalizzato);
      // Closing the dialog writes no key.
      await app.esegui(`return __prova.clicca("Annulla", __prova.dialogo());`);

      // The empty sheet is saved where the save dialog answers, and is a
      // workbook Python's zipfile reads whole.
      await voceMenu(app, "Scarica il foglio per importare");
      await avviso(app, "Foglio salvato in");
      const { stdout: parti } = await esegui("python3", [
        "-c",
        "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; print(' '.join(z.namelist()))",
        join(dove, "morvel-foglio-importazione.xlsx"),
      ]);
      for (const parte of ["[Content_Types].xml", "xl/workbook.xml"]) {
        assert.ok(
          parti
            .split(" ")
            .map((x) => x.trim())
            .includes(parte),
          parti,
        );
      }
    } finally {
      await app.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});
