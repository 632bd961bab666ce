// Deleting a whole Bunch through the real host's screens, with one replica
// file in a local folder and one in a folder a cloud client keeps in sync
// ("Dropbox"): the card's menu, the slow confirmation with the password and
// the last question. The local file is deleted; the cloud one is replaced by
// the signed tombstone, so the other devices learn of the deletion; a copy
// made by hand beside it holds the same Bunch and is only reported, never
// deleted: it may be the only place some data still lives. A local folder
// moved away meanwhile keeps its file: the deletion waits for it, and
// «Riprova ora» finishes once it is back.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { access, copyFile, mkdir, mkdtemp, readFile, rename, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, corniciDi, impronta, nelMotore } from "../comune/motore.mjs";
import { finché, prepara } from "../comune/pagina-app.mjs";
import {
  PREPARA_GESTORE,
  bunchInDueFile,
  salvaLogin,
  schermoConGestore,
} from "../comune/gestore-pagina.mjs";
import { cancellaBunchDallaScheda, righeDialogo } from "../comune/pannello-bunch.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };
const FIRMA = Buffer.from("MORVEL-F1\n");

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

/**
 * A tombstone file read strictly: the signature, exactly one frame named
 * "lapide.json" whose hash is that of its data, then four zero bytes and
 * nothing else. Answers the record.
 */
async function lapideNelFile(byte) {
  assert.ok(byte.subarray(0, FIRMA.length).equals(FIRMA), "firma del contenitore");
  let p = FIRMA.length;
  const h = byte.readUInt32BE(p);
  const intestazione = JSON.parse(byte.subarray(p + 4, p + 4 + h).toString("utf8"));
  p += 4 + h;
  assert.equal(intestazione.n, "lapide.json");
  const dati = byte.subarray(p, p + intestazione.l);
  assert.equal(intestazione.h, await impronta(dati));
  p += intestazione.l;
  assert.deepEqual([...byte.subarray(p)], [0, 0, 0, 0], "quattro byte a zero in fondo");
  return JSON.parse(dati.toString("utf8"));
}

/**
 * A Bunch "P" made through the manager in the page, with a login, in the
 * file `locale` and the file `nuvola`, both in sync; the page is then
 * reloaded so the shell shows its card. Answers the Bunch id.
 */
async function bunchInDueCartelle(app, locale, nuvola) {
  await prepara(app);
  await caricaMotore(app, motore);
  const id = await nelMotore(
    app,
    `${PREPARA_GESTORE}
     ${bunchInDueFile("P")}
     try {
       await s.gestore.apri(s.id, args[2]);
       ${salvaLogin('"posta"')}
       await s.gestore.riallinea(s.id);
       return s.id;
     } finally {
       s.gestore.chiudi();
       s.gestore.fermaRiprova();
     }`,
    locale,
    nuvola,
    PASSWORD,
    KDF,
  );
  await app.esegui(`location.hash = "#/cassaforti"; location.reload(); return true;`);
  await attendi(500);
  await prepara(app);
  return id;
}

test("a Bunch deleted from its card: the local file goes, the cloud one becomes its tombstone", async () => {
  const cartelle = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-cancella-"));
  const locale = join(radice, "documenti", "P.morvel");
  const nuvola = join(radice, "Dropbox", "P.morvel");
  const aMano = join(radice, "Dropbox", "P copia.morvel");
  await Promise.all([mkdir(join(radice, "documenti")), mkdir(join(radice, "Dropbox"))]);
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      const id = await bunchInDueCartelle(app, locale, nuvola);
      const primaNuvola = await readFile(nuvola);
      assert.equal(
        JSON.parse(corniciDi(primaNuvola).find((c) => c.nome === "morvel.json").dati).id,
        id,
      );
      // Someone copied the synced file by hand, next to it.
      await copyFile(nuvola, aMano);
      const copiaPrima = await readFile(aMano);

      const { righe, esiti } = await cancellaBunchDallaScheda(app, "P", PASSWORD);
      assert.deepEqual(righe, [
        `«${locale}»: cancellata subito.`,
        `«${nuvola}»: diventa una lapide, così gli altri dispositivi cancellano le loro repliche quando la vedono.`,
        "Il Bunch non è aperto: le repliche note solo agli altri dispositivi non sono elencate.",
      ]);
      assert.deepEqual(esiti, [
        `${locale} — cancellata`,
        `${aMano} — file accanto con lo stesso Bunch: controllalo e cancellalo tu.`,
        `${nuvola} — sostituita da una lapide (gli altri dispositivi la vedranno)`,
      ]);

      await assert.rejects(access(locale), { code: "ENOENT" });
      const lapide = await lapideNelFile(await readFile(nuvola));
      assert.equal(lapide.formato, "morvel-lapide/1");
      assert.equal(lapide.bunch, id);
      assert.equal(lapide.etichetta, "P");
      assert.equal(lapide.testata?.id, id);
      assert.equal(typeof lapide.firma, "string");
      assert.ok(lapide.firma.length > 0, "lapide firmata");
      assert.ok((await readFile(aMano)).equals(copiaPrima), "la copia a mano è cambiata");
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});

test("a local folder moved away during a deletion keeps its file until it is back and «Riprova ora»", async () => {
  const cartelle = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-cancella-"));
  const documenti = join(radice, "documenti");
  const altrove = join(radice, "documenti-spostati");
  const locale = join(documenti, "P.morvel");
  const nuvola = join(radice, "Dropbox", "P.morvel");
  await Promise.all([mkdir(documenti), mkdir(join(radice, "Dropbox"))]);
  try {
    const app = await avviaApp({ schermo, cartelle });
    try {
      await bunchInDueCartelle(app, locale, nuvola);
      const primaLocale = await readFile(locale);
      // The folder goes elsewhere (another disk, unmounted) before the deletion.
      await rename(documenti, altrove);

      const { esiti } = await cancellaBunchDallaScheda(app, "P", PASSWORD);
      assert.equal(esiti.length, 2, JSON.stringify(esiti));
      assert.match(
        esiti[0],
        new RegExp(
          `^${locale.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} — non raggiungibile ora: ci riprovo da solo \\(Cartella non trovata: .+\\)$`,
        ),
      );
      assert.equal(
        esiti[1],
        `${nuvola} — sostituita da una lapide (gli altri dispositivi la vedranno)`,
      );
      await finché(
        () => app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`),
        10_000,
        "Chiudi",
      );
      const banner = await finché(
        () =>
          app.esegui(
            `const b = [...document.querySelectorAll(".banner")].find((x) => x.textContent.includes("Riprova ora"));
             return b ? b.querySelector("span").textContent : null;`,
          ),
        10_000,
        "banner della cancellazione in attesa",
      );
      assert.equal(
        banner,
        "«P» è cancellato, ma 1 replica da qui non si raggiunge ancora: ci riprovo da solo.",
      );
      // The file is untouched where the folder went.
      assert.ok((await readFile(join(altrove, "P.morvel"))).equals(primaLocale));

      // Back in its place: «Riprova ora» finishes the deletion. (The retry
      // timer may get there first; either way the file goes.)
      await rename(altrove, documenti);
      const cliccato = await app.esegui(
        `const b = [...document.querySelectorAll(".banner")].find((x) => x.textContent.includes("Riprova ora"));
         return b ? __prova.clicca("Riprova ora", b) : false;`,
      );
      if (cliccato) {
        await finché(
          () =>
            app.esegui(
              `return __prova.dialogo()?.querySelector("h2")?.textContent === "«P»: cancellazione ripresa";`,
            ),
          30_000,
          "esito della ripresa",
        );
        assert.deepEqual(await righeDialogo(app), [`${locale} — cancellata`]);
        await finché(
          () => app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`),
          10_000,
          "Chiudi",
        );
      }
      await finché(
        async () => {
          try {
            await access(locale);
            return false;
          } catch {
            return true;
          }
        },
        30_000,
        "file locale cancellato",
      );
      await finché(
        () =>
          app.esegui(
            `return ![...document.querySelectorAll(".banner")].some((x) => x.textContent.includes("Riprova ora"));`,
          ),
        10_000,
        "banner tolto",
      );
    } finally {
      await app.chiudi();
    }
  } finally {
    await rm(radice, { recursive: true, force: true });
    await cartelle.pulisci();
  }
});
