// Sister replicas another device saw, through the real host: the first
// device keeps a Bunch in two files in two folders and synchronises them, so
// the Bunch's sister map records where it saw each one. A second device is
// given only the first file; once it opens the Bunch it reaches the second
// file by itself, checks that it is the same replica, and lists both, each
// once, also after opening again.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cartelleTemporanee } from "../comune/desktop.mjs";
import { bunchInDueFile, schermoConGestore, suDispositivo } from "../comune/gestore-pagina.mjs";

const PASSWORD = "cavallo-batteria-graffetta-42";
const KDF = { ops: 1, mem: 8192 };

let schermo, motore;
before(async () => ({ schermo, motore } = await schermoConGestore()));
after(() => schermo?.chiudi());

// The replicas this device lists for the Bunch: description and identity.
const REPLICHE = `
  return (s.registro.voce(id)?.copie ?? [])
    .map((c) => [c.descrizione, c.idGlobale ?? null, c.formato ?? null])
    .sort((a, b) => a[0].localeCompare(b[0]));`;

test("a second device given one of two folders lists both once the Bunch is open", async () => {
  const primo = await cartelleTemporanee();
  const secondo = await cartelleTemporanee();
  const radice = await mkdtemp(join(tmpdir(), "morvel-sorelle-"));
  const fileA = join(radice, "casa", "Famiglia.morvel");
  const fileB = join(radice, "ufficio", "Famiglia.morvel");
  await Promise.all([mkdir(join(radice, "casa")), mkdir(join(radice, "ufficio"))]);
  try {
    const { id, repliche } = await suDispositivo(
      schermo,
      motore,
      primo,
      `${bunchInDueFile("Famiglia")}
       // The opening synchronises both files: each gets its identity, and
       // this device's sightings of both go into the sister map.
       const id = s.id;
       await s.gestore.apri(id, args[2]);
       await s.gestore.riallinea(id);
       const repliche = (() => { ${REPLICHE} })();
       return { id, repliche };`,
      fileA,
      fileB,
      PASSWORD,
      KDF,
    );
    assert.deepEqual(
      repliche.map((r) => r[0]),
      [fileA, fileB],
    );
    assert.ok(
      repliche.every((r) => typeof r[1] === "string"),
      "each replica has its identity",
    );

    const visteDalSecondo = await suDispositivo(
      schermo,
      motore,
      secondo,
      `const [id, fileA, password] = args;
       const info = { tipo: "disco", descrizione: fileA, rif: fileA, formato: "file" };
       const r = await s.gestore.aggiungiEsistente(await s.gestore.fabbrica.apriFile(info), info);
       if (r.voce.id !== id || r.sorella) throw new Error("registrazione inattesa");
       const prima = (() => { ${REPLICHE} })();
       await s.gestore.apri(id, password);
       const dopo = (() => { ${REPLICHE} })();
       // Opening again links nothing more: the second file is already here.
       s.gestore.chiudi();
       await s.gestore.apri(id, password);
       const ancora = (() => { ${REPLICHE} })();
       const esiti = s.registro.voce(id).copie.map((c) => c.ultimoEsito);
       return { prima, dopo, ancora, esiti };`,
      id,
      fileA,
      PASSWORD,
    );
    assert.deepEqual(
      visteDalSecondo.prima.map((r) => r[0]),
      [fileA],
    );
    // Both files, each once, with the identities the first device gave them.
    assert.deepEqual(visteDalSecondo.dopo, repliche);
    assert.deepEqual(visteDalSecondo.ancora, repliche);
    assert.deepEqual(visteDalSecondo.esiti, ["allineata", "allineata"]);
  } finally {
    await rm(radice, { recursive: true, force: true });
    await primo.pulisci();
    await secondo.pulisci();
  }
});
