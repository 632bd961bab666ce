// Copies of a replica through the real desktop host, as a user makes them.
// A replica file copied by hand into another folder carries the original's
// identity; added as a replica, the card says the two believe they are one
// and offers a new identity for the copy, which ends it (the copy's identity
// block is rewritten, the original's is untouched). A Bunch kept in a Google
// Drive for desktop folder gets its card's banner, and «Passa a Drive
// online…» makes a replica on Drive online (the fake Google), brings it in
// line, and only then dissociates the folder here, whose file stays.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { ambienteGoogle } from "../comune/ambiente-google.mjs";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { corniciDi } from "../comune/motore.mjs";
import { creaBunch, finché, prepara } from "../comune/pagina-app.mjs";
import {
  aggiungiDaDisco,
  avvisoCon,
  nelDialogo,
  righe,
  vaiAlPannello,
} from "../comune/pannello-bunch.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const NOME = "Personale";

/** The replica identity a file keeps of itself, or null. */
async function identita(percorso) {
  const c = corniciDi(await readFile(percorso)).find((x) => x.nome === "copia.json");
  return c === undefined ? null : JSON.parse(c.dati.toString("utf8")).copia;
}

/** The block names of a container's bytes, without its own identity block. */
const blocchi = (byte) =>
  corniciDi(byte)
    .map((c) => c.nome)
    .filter((n) => n !== "copia.json")
    .sort();

/** The banners of the card of `nome` that carry `attributo`: text and buttons. */
function bannerScheda(app, nome, attributo) {
  return app.esegui(
    `const [nome, attributo] = arguments;
     const scheda = [...document.querySelectorAll(".card--bunch")].find(
       (s) => s.querySelector(".card__titolo")?.textContent === nome,
     );
     if (!scheda) return null;
     return [...scheda.querySelectorAll("[" + attributo + "]")].map((b) => ({
       valore: b.getAttribute(attributo),
       testo: b.querySelector(":scope > span")?.textContent,
       pulsanti: [...b.querySelectorAll("button")].map((x) => x.textContent.trim()),
     }));`,
    nome,
    attributo,
  );
}

/** Clicks the button holding `testo` inside the card's banner that carries `attributo`. */
function nelBanner(app, attributo, testo) {
  return finché(
    () =>
      app.esegui(
        `const [attributo, testo] = arguments;
         const b = document.querySelector(".card--bunch [" + attributo + "]");
         return b ? __prova.clicca(testo, b) : false;`,
        attributo,
        testo,
      ),
    10_000,
    `«${testo}» nel banner`,
  );
}

describe("a replica file copied by hand", () => {
  let schermo;
  let cartelle;
  let app;

  before(async () => {
    schermo = await avviaXvfb();
    cartelle = await cartelleTemporanee();
  });
  after(async () => {
    await app?.chiudi();
    await cartelle?.pulisci();
    await schermo?.chiudi();
  });

  test("added as a replica shows the duplicate banner, and «Identità nuova…» clears it", async () => {
    const primo = join(cartelle.radice, "primo");
    const copie = join(cartelle.radice, "copie");
    await Promise.all([mkdir(primo), mkdir(copie)]);
    const originale = join(primo, `${NOME}.morvel`);
    const copia = join(copie, `${NOME}.morvel`);

    app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: primo } });
    await prepara(app);
    await creaBunch(app, PASSWORD);
    // The opening's synchronisation gives the new replica its identity.
    const id = await finché(() => identita(originale), 30_000, "identità dell'originale");
    await app.chiudi();

    // The user copies the file in a file manager, then adds the copy.
    await copyFile(originale, copia);
    assert.equal(await identita(copia), id);
    app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: copie } });
    await prepara(app);
    await aggiungiDaDisco(app);
    await avvisoCon(app, `Aggiunta come replica di «${NOME}» e allineata.`, 60_000);
    await vaiAlPannello(app, NOME);

    const [banner] = await finché(
      async () => {
        const b = await bannerScheda(app, NOME, "data-duplicati");
        return b?.length ? b : null;
      },
      10_000,
      "banner delle copie",
    );
    assert.deepEqual(banner, {
      valore: "copiata",
      testo: `Le repliche «${originale}», «${copia}» hanno la stessa identità: una è stata probabilmente copiata a mano (Finder, Esplora risorse). Due repliche diverse che si credono la stessa confondono «chi l'ha vista e quando». I dati sono al sicuro: basta dare a una delle due un'identità nuova.`,
      // The copy, added last, not the original.
      pulsanti: [`Identità nuova per «${copia}»`],
    });

    await nelBanner(app, "data-duplicati", "Identità nuova per");
    await avvisoCon(app, `«${copia}» è ora una replica a sé, con identità nuova.`);
    await finché(
      async () => (await bannerScheda(app, NOME, "data-duplicati"))?.length === 0,
      10_000,
      "banner delle copie tolto",
    );
    // The copy's file carries a new identity; the original's is as it was,
    // and both still hold the whole Bunch.
    const nuova = await identita(copia);
    assert.ok(nuova !== null && nuova !== id, `${nuova} dopo ${id}`);
    assert.equal(await identita(originale), id);
    assert.deepEqual(blocchi(await readFile(copia)), blocchi(await readFile(originale)));
    assert.deepEqual(
      (await righe(app, NOME)).map((r) => r.descrizione),
      [originale, copia],
    );
  });
});

describe("a Bunch kept in a Google Drive for desktop folder", () => {
  let schermo;
  let g;
  let app;

  before(async () => {
    schermo = await avviaXvfb();
    g = await ambienteGoogle();
  });
  after(async () => {
    await app?.chiudi();
    await g?.chiudi();
    await schermo?.chiudi();
  });

  test("«Passa a Drive online…» makes a replica on Drive, in line, and only then dissociates the folder", async () => {
    // A folder a Google Drive client keeps (named as Google Drive for
    // desktop names it); the host sees no marks of its own there, so the
    // Bunch is made in it as in any folder.
    const cartella = join(g.cartelle.radice, "GoogleDrive-anna@example.com", "Il mio Drive");
    await mkdir(cartella, { recursive: true });
    const file = join(cartella, `${NOME}.morvel`);
    app = await avviaApp({
      schermo,
      cartelle: g.cartelle,
      env: { ...g.env, MORVEL_PROVA_DIALOGHI: cartella },
    });
    await prepara(app);
    await creaBunch(app, PASSWORD);
    await vaiAlPannello(app, NOME);

    const [banner] = await finché(
      async () => {
        const b = await bannerScheda(app, NOME, "data-drive-desktop");
        return b?.length ? b : null;
      },
      10_000,
      "banner di Google Drive per il desktop",
    );
    assert.equal(
      banner.testo,
      `«${file}» è nella cartella di Google Drive per il desktop: se due computer scrivono quasi insieme, Google tiene solo l'ultima versione. Conviene una replica su Google Drive online, che morvel scrive con il segnale di occupato e la verifica.`,
    );
    assert.deepEqual(banner.pulsanti, ["Passa a Drive online…"]);

    await nelBanner(app, "data-drive-desktop", "Passa a Drive online…");
    const domanda = await finché(
      () => app.esegui(`return __prova.dialogo()?.textContent ?? null;`),
      10_000,
      "domanda",
    );
    assert.ok(domanda.includes(`(«${NOME}-online.morvel»)`), domanda);
    await nelDialogo(app, "Passa a Drive online");
    await avvisoCon(
      app,
      "Fatto: il Bunch è ora anche su Google Drive online; la replica nella cartella è dissociata qui (non cancellata).",
      90_000,
    );

    // On Drive: a new file with every block of the folder's replica.
    const [online] = await g.google.fileChiamati(`${NOME}-online.morvel`);
    assert.ok(online, "il file su Drive");
    const suDrive = Buffer.from(online.contenuto, "base64");
    assert.deepEqual(blocchi(suDrive), blocchi(await readFile(file)));
    // Here: the folder is dissociated, its file kept; the banner is gone.
    const r = await finché(
      async () => {
        const x = await righe(app, NOME);
        return x?.length === 2 ? x : null;
      },
      10_000,
      "due righe",
    );
    const riga = r.find((x) => x.descrizione === file);
    assert.equal(riga?.dissociata, true, JSON.stringify(r));
    assert.deepEqual(await bannerScheda(app, NOME, "data-drive-desktop"), []);
    assert.ok(blocchi(await readFile(file)).includes("morvel.json"));
  });
});
