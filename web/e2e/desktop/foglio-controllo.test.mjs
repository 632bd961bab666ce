// The recovery sheet printed, a CSV sheet imported and the login check, all
// through the real desktop host.
//
// Printing: the test build sends the page's window.print() to the PDF that
// MORVEL_PROVA_STAMPA names, with no dialog. pdftotext finds the sheet (its
// title and code) and none of the dialog around it; pdftoppm rasterises the
// page and zbarimg decodes the QR Code to the code written above it. Once
// printing ends the page drops its printed copy.
//
// Import: a CSV sheet beside the Bunch, picked by the native open dialog
// (MORVEL_PROVA_DIALOGHI answers with the first file that fits the filters),
// creates its logins, which the list then shows.
//
// Login check: with the breach check allowed in the settings and the test
// build pointed at a fake range service on the loopback
// (MORVEL_PROVA_VIOLAZIONI), a weak password used by two logins shows in the
// sections of breached, reused and weak passwords.

import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { createServer } from "node:http";
import { readdir, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { schermoDelFile, unDispositivo } from "../comune/dispositivi.mjs";
import { creaBunch, finché, nuovoLoginEditor, prepara, voceMenu } from "../comune/pagina-app.mjs";
import { avvisoCon } from "../comune/pannello-bunch.mjs";

const esegui = promisify(execFile);
const PASSWORD = "Tramonto-viola-sul-lago-42!";

const schermo = schermoDelFile();

/** The text of the notice at the bottom once it holds `parte`. */
const avviso = (app, parte, ms = 60_000) => avvisoCon(app, parte, ms);

/** The titles in the list of logins, once there are `n`. */
async function titoliElenco(app, n) {
  await app.esegui(`location.hash = "#/login"; return true;`);
  return finché(
    async () => {
      const t = await app.esegui(
        `return [...document.querySelectorAll(".elenco a.voce .voce__titolo")].map((x) => x.textContent);`,
      );
      return t.length === n ? t : null;
    },
    10_000,
    `elenco di ${n} login`,
  );
}

test("the recovery sheet prints alone to a PDF whose QR Code decodes to the code", async () => {
  const d = await unDispositivo(schermo());
  const { cartelle } = d;
  const pdf = join(cartelle.radice, "foglio.pdf");
  try {
    const app = await d.avvia({ MORVEL_PROVA_STAMPA: pdf });
    try {
      await creaBunch(app, PASSWORD);
      await voceMenu(app, "Chiave di recupero");
      const gruppi = await finché(
        () =>
          app.esegui(
            `return __prova.dialogo()?.querySelector(".foglio-recupero__gruppi")?.textContent ?? null;`,
          ),
        10_000,
        "foglio di recupero",
      );
      const codice = gruppi.replace(/[\s-]/g, "").toUpperCase();
      assert.ok(codice.length >= 20, gruppi);

      // The page lays out its printed copy and calls window.print(), which
      // WebKit ignores under the driver; the host then prints the page as it
      // stands, as window.print() does outside a driven page.
      assert.equal(
        await app.esegui(`return __prova.clicca("Stampa il foglio", __prova.dialogo());`),
        true,
      );
      const stampa = await app.invoca("prova:stampa");
      assert.deepEqual(stampa, { stato: 200, tipo: stampa.tipo, valore: pdf }, app.erroriDriver());
      assert.ok((await stat(pdf)).size > 0);
      // The printed copy goes once printing has ended; the dialog stays.
      await finché(
        () =>
          app.esegui(
            `return document.querySelector(".foglio-recupero--stampa") == null &&
                    !document.body.classList.contains("stampa-recupero") &&
                    __prova.dialogo()?.querySelector(".foglio-recupero") != null;`,
          ),
        10_000,
        "pagina com'era",
      );

      // Written in one go by the print job; read it once it parses.
      const testo = await finché(
        async () => {
          try {
            return (await esegui("pdftotext", ["-layout", pdf, "-"])).stdout;
          } catch {
            return null;
          }
        },
        10_000,
        "PDF leggibile",
      );
      assert.ok(testo.includes("morvel — chiave di recupero"), testo);
      assert.ok(testo.replace(/[\s-]/g, "").includes(codice), testo);
      for (const altrove of [
        "Attiva questa chiave",
        "Ultimo gruppo del codice",
        "Password del Bunch",
        "Annulla",
      ]) {
        assert.ok(!testo.includes(altrove), `«${altrove}» nel PDF:\n${testo}`);
      }

      const base = join(cartelle.radice, "pagina");
      await esegui("pdftoppm", ["-png", "-r", "150", "-f", "1", "-l", "1", pdf, base]);
      const [png] = (await readdir(cartelle.radice)).filter(
        (f) => f.startsWith("pagina") && f.endsWith(".png"),
      );
      assert.ok(png, "pagina rasterizzata");
      const { stdout } = await esegui("zbarimg", [
        "--quiet",
        "--raw",
        "-Sdisable",
        "-Sqrcode.enable",
        join(cartelle.radice, png),
      ]);
      assert.equal(stdout.trim(), codice);
      await app.esegui(`return __prova.clicca("Annulla", __prova.dialogo());`);
    } finally {
      await app.chiudi();
    }
  } finally {
    await d.pulisci();
  }
});

test("a CSV sheet picked in the open dialog creates its logins", async () => {
  const d = await unDispositivo(schermo());
  const { dove } = d;
  try {
    const app = await d.avvia();
    try {
      await creaBunch(app, PASSWORD);
      // Written once the Bunch file is there: the open dialog answers the
      // first file that fits the sheet filters, and the Bunch is not one.
      await writeFile(
        join(dove, "login.csv"),
        [
          "descrizione;username;password;note",
          'Posta elettronica;anna@example.org;prima-password-1;"su due',
          'righe"',
          "Banca;anna.rossi;seconda-password-2;",
          "Palestra;anna;terza-password-3;abbonamento",
          "",
        ].join("\r\n"),
      );
      await voceMenu(app, "Importa un foglio");
      await finché(
        () => app.esegui(`return __prova.clicca("Importa", __prova.dialogo());`),
        30_000,
        "conferma dell'importazione",
      );
      assert.equal(
        await avviso(app, "Importazione:"),
        "Importazione: 3 creati, 0 aggiornati, 0 rifiutati.",
      );
      // The advice to destroy the sheet follows.
      await finché(
        () => app.esegui(`return __prova.clicca("Ho capito", __prova.dialogo());`),
        10_000,
        "consiglio sul foglio",
      );
      assert.deepEqual(await titoliElenco(app, 3), ["Banca", "Palestra", "Posta elettronica"]);
    } finally {
      await app.chiudi();
    }
  } finally {
    await d.pulisci();
  }
});

/** A fake range service that knows "password", answering CORS. */
async function servizioFinto() {
  const sha1 = createHash("sha1").update("password").digest("hex").toUpperCase();
  const richieste = [];
  const server = createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.setHeader("Access-Control-Allow-Methods", "GET");
      res.setHeader("Access-Control-Allow-Headers", "Add-Padding");
      res.writeHead(204).end();
      return;
    }
    richieste.push(req.url);
    const prefisso = /^\/range\/([0-9A-F]{5})$/.exec(req.url ?? "")?.[1];
    if (prefisso === undefined) {
      res.writeHead(404).end();
      return;
    }
    const righe = ["0018A45C4D1DEF81644B54AB7F969B88D65:1"];
    if (prefisso === sha1.slice(0, 5)) righe.push(`${sha1.slice(5)}:9659365`);
    res.writeHead(200, { "Content-Type": "text/plain" }).end(righe.join("\r\n"));
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return { server, origine: `http://127.0.0.1:${server.address().port}`, richieste };
}

test("the login check reports a weak, reused, breached password in its sections", async () => {
  const finto = await servizioFinto();
  const d = await unDispositivo(schermo());
  try {
    const app = await d.avvia({ MORVEL_PROVA_VIOLAZIONI: finto.origine });
    try {
      // The breach check runs only once the user allowed it.
      await app.esegui(
        `const i = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
         localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...i, violazioni: true }));
         location.reload();
         return true;`,
      );
      await finché(
        () => app.esegui(`return window.__prova === undefined;`),
        20_000,
        "pagina ricaricata",
      );
      await prepara(app);
      await creaBunch(app, PASSWORD);
      await nuovoLoginEditor(app, "Forum", ["anna", "password"]);
      await nuovoLoginEditor(app, "Negozio", ["anna.rossi", "password"]);
      await nuovoLoginEditor(app, "Banca", ["anna.r", "Lampione-azzurro-sotto-la-neve-77"]);

      await voceMenu(app, "Controllo dei login");
      const sezioni = await finché(
        () =>
          app.esegui(
            `const d = __prova.dialogo(); if (!d?.querySelector(".controllo")) return null;
             return Object.fromEntries([...d.querySelectorAll(".controllo__sezione")].map((s) => [
               s.dataset.sezione,
               [...s.querySelectorAll(".controllo__elenco a")].map((a) => a.textContent),
             ]));`,
          ),
        60_000,
        "controllo dei login",
      );
      for (const chiave of ["violate", "ripetute", "deboli"]) {
        const voci = sezioni[chiave] ?? [];
        assert.equal(voci.length, 2, `${chiave}: ${JSON.stringify(sezioni)}`);
        for (const nome of ["Forum", "Negozio"])
          assert.ok(
            voci.some((v) => v.includes(nome)),
            `${nome} in ${chiave}: ${voci}`,
          );
      }
      assert.ok(
        !Object.values(sezioni)
          .flat()
          .some((v) => v.includes("Banca")),
        JSON.stringify(sezioni),
      );
      // Only the first characters of each distinct hash were sent.
      assert.ok(finto.richieste.length >= 1 && finto.richieste.length <= 2, `${finto.richieste}`);
      assert.ok(finto.richieste.every((u) => /^\/range\/[0-9A-F]{5}$/.test(u)));
    } finally {
      await app.chiudi();
    }
  } finally {
    finto.server.close();
    await d.pulisci();
  }
});
