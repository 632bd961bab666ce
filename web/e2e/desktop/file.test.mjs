// The file and place commands through the real host's command channel: what
// the page sends, what reaches the disk, and what comes back (JSON, bytes or
// a rejection text).

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

const b64 = (testo) => Buffer.from(testo).toString("base64url");

/** The same checksum the page computes over a byte answer. */
function somma(byte) {
  let s = 0;
  for (let i = 0; i < byte.length; i++) s = (s + byte[i] * ((i % 7) + 1)) % 1000000007;
  return s;
}

test("append, read and write-once reach the disk and answer as the page expects", async () => {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-file-"));
  let app;
  try {
    app = await avviaApp({ schermo, cartelle });
    const replica = join(luogo, "r.morvel");
    const firma = "MORVEL-F1\n";
    const blocco = "\u0000\u0000\u0000\u0002{}";

    // A file seen empty is created by the first append.
    assert.deepEqual(
      await app.invoca("file_accoda", {
        percorso: replica,
        posizione: 0,
        dati: b64(firma),
        lunghezzaVista: 0,
      }),
      { stato: 200, tipo: "application/json", valore: true },
    );
    assert.equal(
      (
        await app.invoca("file_accoda", {
          percorso: replica,
          posizione: 10,
          dati: b64(blocco),
          lunghezzaVista: 10,
        })
      ).valore,
      true,
    );
    // A stale length writes nothing.
    assert.equal(
      (
        await app.invoca("file_accoda", {
          percorso: replica,
          posizione: 10,
          dati: b64("x"),
          lunghezzaVista: 10,
        })
      ).valore,
      false,
    );
    const suDisco = await readFile(replica);
    assert.equal(suDisco.toString("latin1"), firma + blocco);

    const letto = await app.invoca("file_leggi", { percorso: replica });
    assert.equal(letto.stato, 200);
    assert.equal(letto.tipo, "application/octet-stream");
    assert.equal(letto.arrayBuffer, true);
    assert.equal(letto.byte, suDisco.length);
    assert.equal(letto.somma, somma(suDisco));

    const rifiuti = [
      [["file_leggi", { percorso: join(luogo, "manca.morvel") }], "__non_trovato__"],
      [
        ["file_accoda", { percorso: "r.morvel", posizione: 0, dati: "", lunghezzaVista: 0 }],
        "La cartella deve essere un percorso assoluto.",
      ],
      [
        ["luogo_scrivi_se_non_esiste", { cartella: luogo, percorso: "seg/a.kz", dati: "a+" }],
        "Dati non validi: carattere non valido «+» alla posizione 1",
      ],
      [
        ["luogo_scrivi_se_non_esiste", { cartella: luogo, percorso: "../fuori", dati: "" }],
        "Percorso non valido: ../fuori",
      ],
    ];
    for (const [[nome, argomenti], testo] of rifiuti) {
      assert.deepEqual(
        await app.invoca(nome, argomenti),
        { stato: 400, tipo: "text/plain; charset=utf-8", testo },
        nome,
      );
    }

    const scrivi = { cartella: luogo, percorso: "seg/a.kz", dati: b64("blocco uno") };
    assert.equal((await app.invoca("luogo_scrivi_se_non_esiste", scrivi)).valore, true);
    assert.equal(
      (await app.invoca("luogo_scrivi_se_non_esiste", { ...scrivi, dati: b64("altro") })).valore,
      false,
    );
    assert.equal(await readFile(join(luogo, "seg/a.kz"), "utf8"), "blocco uno");
    assert.deepEqual(await readdir(join(luogo, "seg")), ["a.kz"]);
  } finally {
    await app?.chiudi();
    await cartelle.pulisci();
    await rm(luogo, { recursive: true, force: true });
  }
});

test("file bytes sent raw beside the arguments reach the disk byte for byte", async () => {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-busta-"));
  let app;
  try {
    app = await avviaApp({ schermo, cartelle });
    // Every byte value, as the page's envelope carries it: the length of the
    // JSON arguments on 4 bytes, the arguments, then the bytes.
    const esito = await app.eseguiAsync(
      `const [luogo, fatto] = arguments;
       const tutti = new Uint8Array(256).map((_, i) => i);
       const invia = async (nome, argomenti, parti) => {
         const testo = new TextEncoder().encode(JSON.stringify(argomenti));
         const corpo = new Uint8Array(4 + testo.length + parti.reduce((n, p) => n + p.length, 0));
         new DataView(corpo.buffer).setUint32(0, testo.length);
         corpo.set(testo, 4);
         let dove = 4 + testo.length;
         for (const p of parti) { corpo.set(p, dove); dove += p.length; }
         const r = await fetch("ipc://localhost/" + nome, {
           method: "POST",
           headers: { "Content-Type": "application/x-morvel-busta" },
           body: corpo,
         });
         return r.ok ? r.json() : r.text();
       };
       (async () => [
         await invia("file_accoda", { percorso: luogo + "/r.morvel", posizione: 0, lunghezzaVista: 0 }, [tutti]),
         await invia("luogo_scrivi_molti", {
           cartella: luogo + "/Bunch",
           percorsi: ["morvel.json", "seg/a.kz", "seg/b.kz"],
           lunghezze: [2, 256, 0],
         }, [new TextEncoder().encode("{}"), tutti, new Uint8Array(0)]),
       ])().then(fatto, (e) => fatto(String(e)));`,
      luogo,
    );
    assert.deepEqual(esito, [true, 3]);
    const tutti = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
    assert.deepEqual(await readFile(join(luogo, "r.morvel")), tutti);
    assert.deepEqual(await readFile(join(luogo, "Bunch/seg/a.kz")), tutti);
    assert.equal(await readFile(join(luogo, "Bunch/morvel.json"), "utf8"), "{}");
    assert.deepEqual(await readdir(join(luogo, "Bunch/seg")), ["a.kz", "b.kz"]);
  } finally {
    await app?.chiudi();
    await cartelle.pulisci();
    await rm(luogo, { recursive: true, force: true });
  }
});
