// Files and names at the edges, through the real desktop host (one app, one
// Bunch, the test build's dialogs answering from one folder):
// - an export of 10,001 logins imported through «Importa un file
//   esportato…»: all created, none refused as too big a deposit;
// - decompression bombs picked the same way: each refused with its sentence
//   (the memory they cost is measured by bench/bombe-memoria.mjs);
// - a Bunch file and a folder whose names are Latin-1 bytes, beside the
//   Bunch in use: «Cerca i Bunch…» lists the Bunch and names each of the
//   other two once, instead of failing the whole search.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdir, readdir, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { bombaGzip, bombaXlsx, bombaZip } from "../../prove/bombe.mjs";
import { creaBunch, finché, prepara, voceMenu } from "../comune/pagina-app.mjs";
import { avvisoCon, vaiAlPannello } from "../comune/pannello-bunch.mjs";

const PASSWORD = "Tramonto-viola-sul-lago-42!";
const TROPPO_GRANDE = "Il file è troppo grande una volta decompresso (oltre 64 MiB): non lo leggo.";

let schermo;
let app;
let dove;

before(async () => {
  schermo = await avviaXvfb();
  const cartelle = await cartelleTemporanee();
  dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
  await prepara(app);
  await creaBunch(app, PASSWORD);
});
after(async () => {
  await app?.chiudi();
  await schermo?.chiudi();
});

/** Leaves in the dialogs' folder only the Bunch and `nome` with `dati`. */
async function soloQuesto(nome, dati) {
  for (const f of await readdir(dove))
    if (f !== "Personale.morvel") await rm(join(dove, f), { recursive: true });
  await writeFile(join(dove, nome), dati);
}

async function chiudiAvviso() {
  await app.esegui(`document.querySelector(".snackbar")?.remove(); return true;`);
}

test("an export of 10,001 logins is imported whole", async () => {
  const righe = Array.from({ length: 10_001 }, (_, i) => ({
    id: i + 1,
    descrizione: `Login ${i + 1}`,
    elementi: [{ etichetta: "password", valore: `segreta-${i + 1}` }],
  }));
  await soloQuesto("tanti.json", JSON.stringify(righe));
  await app.esegui(`location.hash = "#/login"; return true;`);
  await voceMenu(app, "Importa un file esportato");
  await finché(
    () => app.esegui(`return __prova.clicca("Importa", __prova.dialogo());`),
    60_000,
    "conferma dell'importazione",
  );
  assert.equal(
    await avvisoCon(app, "Importazione:", 300_000),
    "Importazione: 10001 creati, 0 aggiornati, 0 rifiutati.",
  );
  await chiudiAvviso();
});

test("decompression bombs are refused at the cap", async () => {
  for (const [nome, fai, atteso] of [
    ["bomba.json.gz", () => bombaGzip(512), TROPPO_GRANDE],
    ["bomba.zip", () => bombaZip(512, 0xfffffffe), TROPPO_GRANDE],
    ["bomba.xlsx", () => bombaXlsx(512), "Foglio non leggibile: " + TROPPO_GRANDE],
  ]) {
    await soloQuesto(nome, await fai());
    await voceMenu(app, "Importa un file esportato");
    assert.equal(await avvisoCon(app, "grande", 120_000), atteso, nome);
    await chiudiAvviso();
  }
});

test("a Latin-1 file and folder beside the Bunch: the search lists it and names them once", async () => {
  const latino = (nome) =>
    Buffer.concat([Buffer.from(join(dove, "caff")), Buffer.from([0xe8]), Buffer.from(nome)]);
  await soloQuesto("note.txt", "niente");
  await copyFile(join(dove, "Personale.morvel"), latino(".morvel"));
  await mkdir(latino(""));
  await copyFile(
    join(dove, "Personale.morvel"),
    Buffer.concat([latino(""), Buffer.from("/dentro.morvel")]),
  );
  await writeFile(Buffer.concat([latino(""), Buffer.from("/altro.morvel")]), "");
  try {
    await vaiAlPannello(app, "Personale");
    await finché(
      () => app.esegui(`return __prova.clicca("Cerca i Bunch");`),
      10_000,
      "Cerca i Bunch",
    );
    const dialogo = await finché(
      () =>
        app.esegui(
          `const d = __prova.dialogo(); if (!d || !d.querySelector(".verifica__righe")) return null;
           return { titolo: d.querySelector("h2").textContent,
                    righe: [...d.querySelectorAll(".verifica__riga .mono")].map((x) => x.textContent),
                    testo: [...d.querySelectorAll("p.dialogo__testo")].map((p) => p.textContent) };`,
        ),
      60_000,
      "esito della ricerca",
    );
    const caff = join(dove, "caff\uFFFD");
    assert.deepEqual(dialogo, {
      titolo: `1 file di morvel in ${dove}`,
      righe: [join(dove, "Personale.morvel")],
      testo: [
        "Lasciati fuori perché il nome non è testo UTF-8 (rinominali per usarli): " +
          `«${caff}», «${caff}.morvel».`,
      ],
    });
    await app.esegui(`return __prova.clicca("Chiudi", __prova.dialogo());`);
  } finally {
    await rm(latino(".morvel"), { force: true });
    await rm(latino(""), { recursive: true, force: true });
  }
});
