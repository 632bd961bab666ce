// A Bunch deleted on one device, as a second device learns of it, through
// the real host's screens. Two data folders are two devices; both keep a
// replica in a folder a cloud client would keep in sync ("Dropbox"), and
// each one more of its own. The first deletes the Bunch: its own file goes,
// the shared one becomes the signed tombstone. The second finds the
// tombstone on its next sync and says so on the card; nothing is deleted
// there until the tombstone is verified with the Bunch's password (a wrong
// one deletes nothing), and only «Cancella anche qui» removes its copy.
//
// The test build answers a folder dialog with MORVEL_PROVA_DIALOGHI, fixed
// for a run of the app: each step that needs another folder starts the app
// again over the same data folder.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { access, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { corniciDi } from "../comune/motore.mjs";
import { creaBunch, finché, fotoNeiTemi, prepara } from "../comune/pagina-app.mjs";
import {
  aggiungiReplicaDalDisco,
  cancellaBunchDallaScheda,
  creaReplicaAllineata,
  menuScheda,
  nelDialogo,
  pannelloFinito,
  righe,
  righeDialogo,
  schedaSparita,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOME = "Personale";

/** The names of the blocks of a file. */
async function blocchi(percorso) {
  return corniciDi(await readFile(percorso)).map((c) => c.nome);
}

/**
 * Whether the bytes look like a tombstone file: the container's signature,
 * one block named "lapide.json", then four zero bytes that stop any writer.
 */
function sembraLapide(byte) {
  const firma = Buffer.from("MORVEL-F1\n");
  if (!byte.subarray(0, firma.length).equals(firma)) return false;
  const h = byte.readUInt32BE(firma.length);
  const intestazione = JSON.parse(byte.subarray(firma.length + 4, firma.length + 4 + h).toString());
  const fine = firma.length + 4 + h + intestazione.l;
  return intestazione.n === "lapide.json" && byte.subarray(fine).equals(Buffer.alloc(4));
}

describe("a Bunch deleted on one device, seen from another through a shared folder", () => {
  let schermo;
  let primo;
  let secondo;
  let comune;
  let fileA;
  let fileB;
  let nuvola;
  /** The app of the current step; each step closes it. */
  let app;

  const avvia = async (cartelle, cartellaDialoghi) => {
    app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: cartellaDialoghi } });
    await prepara(app);
  };
  const chiudi = async () => {
    await app?.chiudi();
    app = undefined;
  };

  before(async () => {
    schermo = await avviaXvfb();
    [primo, secondo] = await Promise.all([cartelleTemporanee(), cartelleTemporanee()]);
    comune = join(primo.radice, "Dropbox");
    await Promise.all([
      mkdir(join(primo.radice, "documenti")),
      mkdir(join(secondo.radice, "documenti")),
      mkdir(comune),
    ]);
    fileA = join(primo.radice, "documenti", `${NOME}.morvel`);
    fileB = join(secondo.radice, "documenti", `${NOME}.morvel`);
    nuvola = join(comune, `${NOME}.morvel`);
  });
  after(async () => {
    await chiudi();
    await primo?.pulisci();
    await secondo?.pulisci();
    await schermo?.chiudi();
  });

  test("both devices keep the Bunch in the shared folder and in one of their own", async () => {
    await avvia(primo, join(primo.radice, "documenti"));
    await creaBunch(app, PASSWORD);
    await chiudi();
    await avvia(primo, comune);
    await vaiAlPannello(app, NOME);
    await creaReplicaAllineata(app, NOME);
    await chiudi();

    // The second device adds the shared file, then makes its own replica.
    await avvia(secondo, comune);
    await aggiungiReplicaDalDisco(app);
    await chiudi();
    await avvia(secondo, join(secondo.radice, "documenti"));
    await vaiAlPannello(app, NOME);
    await creaReplicaAllineata(app, NOME);
    assert.deepEqual(
      (await righe(app, NOME)).map((r) => r.descrizione),
      [nuvola, fileB],
    );
    const sani = (await blocchi(fileA)).filter((n) => n !== "copia.json").sort();
    assert.deepEqual((await blocchi(fileB)).filter((n) => n !== "copia.json").sort(), sani);
    await chiudi();
  });

  test("the first device deletes it: its own file goes, the shared one becomes a tombstone", async () => {
    await avvia(primo, comune);
    await vaiAlPannello(app, NOME);
    const { righe: previste } = await cancellaBunchDallaScheda(app, NOME, PASSWORD);
    assert.deepEqual(previste.slice(0, 2), [
      `«${fileA}»: cancellata subito.`,
      `«${nuvola}»: diventa una lapide, così gli altri dispositivi cancellano le loro repliche quando la vedono.`,
    ]);
    await assert.rejects(access(fileA), { code: "ENOENT" });
    assert.ok(sembraLapide(await readFile(nuvola)), "la replica condivisa è una lapide");
    await nelDialogo(app, "Chiudi");
    await chiudi();
  });

  test("the second device shows the tombstone, verifies it, and «Cancella anche qui» removes its copy", async () => {
    const copiaQui = await readFile(fileB);
    const lapide = await readFile(nuvola);
    await avvia(secondo, join(secondo.radice, "documenti"));
    await vaiAlPannello(app, NOME);
    // The next sync reaches the shared file and finds a tombstone there,
    // which only the open Bunch's keys can check: until then the replica is
    // left out, and nothing is taken for deleted.
    await menuScheda(app, NOME, "Sincronizza ora");
    const parziale = await pannelloFinito(app, "parziale", 60_000);
    const lineaNuvola = parziale.copie.find((c) => c.testo.startsWith(nuvola));
    assert.ok(lineaNuvola, JSON.stringify(parziale));
    assert.equal(
      (await righe(app, NOME)).find((r) => r.descrizione === nuvola)?.chip.includes("Da allineare"),
      true,
    );
    assert.ok((await readFile(fileB)).equals(copiaQui), "la copia qui è cambiata");

    // Opened with its password, the Bunch checks the tombstone and the card says so.
    await finché(
      () =>
        app.esegui(
          `const s = [...document.querySelectorAll(".card--bunch")].find(
             (x) => x.querySelector(".card__titolo")?.textContent === arguments[0]);
           return __prova.clicca("Apri", s);`,
          NOME,
        ),
      10_000,
      "pulsante Apri",
    );
    await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           const i = d?.querySelector('input[type="password"]');
           if (!i) return false;
           __prova.scrivi(i, arguments[0]);
           d.querySelector("form").requestSubmit();
           return true;`,
          PASSWORD,
        ),
      10_000,
      "dialogo Apri",
    );
    await finché(
      () => app.esegui(`return location.hash.startsWith("#/login") && !__prova.dialogo();`),
      60_000,
      "Bunch aperto",
    );
    await vaiAlPannello(app, NOME);
    const banner = await finché(
      () =>
        app.esegui(
          `const b = document.querySelector(".card--bunch .banner--lapide");
           return b ? b.querySelector("span").textContent : null;`,
        ),
      30_000,
      "banner della lapide",
    ).catch(async (e) => {
      const stato = await app.esegui(
        `return {
           righe: [...document.querySelectorAll(".riga-replica")].map((r) => r.textContent),
           avviso: document.querySelector(".snackbar")?.textContent ?? null,
           sync: document.querySelector(".pannello-sync")?.textContent ?? null,
         };`,
      );
      throw new Error(`${e.message}: ${JSON.stringify(stato)}`);
    });
    assert.match(
      banner,
      new RegExp(
        `^Al posto della replica «${nuvola.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}» c'è una lapide: il Bunch risulta cancellato da «.+» il \\d\\d/\\d\\d/\\d{4},? \\d\\d:\\d\\d\\. Quella replica non si usa più; le altre continuano\\.`,
      ),
    );
    // The family now looks broken (the shared replica is gone), but neither
    // its warnings nor the replica procedure show over the tombstone: they
    // would offer to link the deleted replicas, or to make a new one of a
    // deleted Bunch.
    assert.equal(
      await app.esegui(`return document.querySelectorAll(".card--bunch [data-famiglia]").length;`),
      0,
    );
    assert.equal(
      await app.esegui(`return __prova.dialogo()?.getAttribute("aria-label") ?? null;`),
      null,
    );
    await app.esegui(
      `document.querySelector(".banner--lapide").scrollIntoView({ block: "center" }); return true;`,
    );
    await fotoNeiTemi(app, "lapide-disco-banner");
    const dopoSync = await righe(app, NOME);
    assert.ok(
      dopoSync
        .find((r) => r.descrizione === nuvola)
        ?.chip.includes("Lapide: Bunch cancellato altrove"),
      JSON.stringify(dopoSync),
    );

    // A wrong password proves nothing and deletes nothing.
    const verifica = async (password) => {
      await finché(
        () =>
          app.esegui(
            `return __prova.clicca("Verifica e cancella qui…", document.querySelector(".banner--lapide"));`,
          ),
        10_000,
        "pulsante di verifica",
      );
      await finché(
        () =>
          app.esegui(
            `const d = __prova.dialogo();
             const i = d?.querySelector('input[type="password"]');
             if (!i) return false;
             __prova.scrivi(i, arguments[0]);
             d.querySelector("form").requestSubmit();
             return true;`,
            password,
          ),
        10_000,
        "dialogo della password",
      );
    };
    // (The sync's snackbar goes first, so the one that answers is the next.)
    await app.esegui(`document.querySelector(".snackbar")?.remove(); return true;`);
    await verifica("non-è-questa-la-password");
    const rifiuto = await finché(
      () =>
        app.esegui(
          `const s = document.querySelector(".snackbar > span");
           return s && !__prova.dialogo() ? s.textContent : null;`,
        ),
      60_000,
      "rifiuto della password",
    ).catch(async (e) => {
      const stato = await app.esegui(
        `return {
           dialoghi: [...document.querySelectorAll("dialog[open]")].map((d) => d.textContent),
           avviso: document.querySelector(".snackbar")?.textContent ?? null,
         };`,
      );
      throw new Error(`${e.message}: ${JSON.stringify(stato)}`);
    });
    assert.match(rifiuto, /password/i);
    assert.doesNotMatch(rifiuto, /cancellat/i);
    // (The open Bunch writes to its replica meanwhile: the file stays a Bunch.)
    assert.ok((await blocchi(fileB)).includes("morvel.json"), "la copia qui non è più un Bunch");

    // The right one: the tombstone is authentic, and one replica here would go.
    await verifica(PASSWORD);
    const domanda = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo();
           return d?.querySelector("h2")?.textContent === "Lapide autentica" ? d.textContent : null;`,
        ),
      60_000,
      "lapide autentica",
    );
    assert.match(domanda, /l'ha cancellato il .+ Cancello anche 1 replica di questo dispositivo\?/);
    await fotoNeiTemi(app, "lapide-disco-autentica");
    await nelDialogo(app, "Cancella anche qui");
    await finché(
      () =>
        app.esegui(
          `return __prova.dialogo()?.querySelector("h2")?.textContent === arguments[0];`,
          `«${NOME}» cancellato anche qui`,
        ),
      60_000,
      "esito della cancellazione qui",
    );
    const esiti = await righeDialogo(app);
    assert.ok(esiti.includes(`${fileB} — cancellata`), JSON.stringify(esiti));
    await assert.rejects(access(fileB), { code: "ENOENT" });
    // The tombstone stays for the devices that have not seen it yet.
    assert.ok((await readFile(nuvola)).equals(lapide), "la lapide è cambiata");
    await nelDialogo(app, "Chiudi");
    await schedaSparita(app, NOME);
  });
});
