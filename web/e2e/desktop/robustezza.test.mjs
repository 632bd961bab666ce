// The real host under the faults that used to end or freeze it: names that
// are not UTF-8 text, another program holding a replica's lock, a file too
// large for the page, the page's web process dying, and a blob: document
// trying to become the main frame. In every case the host stays up and keeps
// answering.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir, mkdtemp, readdir, readFile, rm, truncate, writeFile } from "node:fs/promises";
import { mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BINARIO_PROVA, avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";

let schermo;
before(async () => {
  schermo = await avviaXvfb();
});
after(async () => {
  await schermo?.chiudi();
});

/** Runs `fn` with a fresh app over fresh folders; always cleans up. */
async function conApp(fn, { env = {}, binario } = {}) {
  const cartelle = await cartelleTemporanee();
  const luogo = await mkdtemp(join(tmpdir(), "morvel-robustezza-"));
  let app;
  try {
    app = await avviaApp({ schermo, cartelle, env, binario });
    await fn(app, luogo, cartelle);
  } finally {
    await app?.chiudi();
    await cartelle.pulisci();
    await rm(luogo, { recursive: true, force: true });
  }
}

async function finché(condizione, ms = 10_000) {
  const fine = Date.now() + ms;
  while (Date.now() < fine) {
    try {
      if (await condizione()) return true;
    } catch {
      // not ready yet
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return false;
}

const vivo = async (app) =>
  assert.deepEqual(
    await app.invoca("google_rinnovo_disponibile"),
    { stato: 200, tipo: "application/json", valore: true },
    "the host still answers",
  );

// A path of bytes that are not UTF-8: "caffè" in Latin-1.
const latino = (cartella, resto = "") =>
  Buffer.concat([Buffer.from(cartella + "/caff"), Buffer.from([0xe8]), Buffer.from(resto)]);
const rifiutoLatino = (percorso) =>
  `Percorso non utilizzabile: «${percorso}/caff\uFFFD» non è testo UTF-8, e morvel non potrebbe ritrovarlo. Rinomina il file o la cartella con un nome in UTF-8.`;

test("names that are not UTF-8 are refused or skipped by name, and the host stays up", async () => {
  const radice = await mkdtemp(join(tmpdir(), "morvel-nomi-"));
  try {
    // The dialogs of the test build answer this folder; its name is Latin-1.
    mkdirSync(latino(radice));
    // The environment can only carry such bytes through a shell.
    const involucro = join(radice, "avvia");
    await writeFile(
      involucro,
      [
        "#!/bin/sh",
        `MORVEL_PROVA_DIALOGHI="$(printf '%s/caff\\350' '${radice}')"`,
        "export MORVEL_PROVA_DIALOGHI",
        `exec "${BINARIO_PROVA}" "$@"`,
        "",
      ].join("\n"),
      { mode: 0o755 },
    );
    await conApp(
      async (app, luogo) => {
        const scelta = await app.invoca("plugin:dialog|open", {
          options: { title: "Cartella", directory: true },
        });
        assert.deepEqual(scelta, {
          stato: 400,
          tipo: "text/plain; charset=utf-8",
          testo: rifiutoLatino(radice),
        });
        await vivo(app);

        writeFileSync(latino(luogo, ".morvel"), "MORVEL-F1\n");
        await writeFile(join(luogo, "buono.morvel"), "MORVEL-F1\n");
        for (const [nome, argomenti] of [
          ["file_morvel_in", { cartella: luogo }],
          ["cerca_bunch", { cartella: luogo }],
        ]) {
          // The valid Bunch beside it is still listed; the name that cannot be
          // handed over is only counted among the skipped ones.
          const r = await app.invoca(nome, argomenti);
          assert.equal(r.stato, 200, nome);
          // The listing names files of the folder, the search whole paths.
          const buono = nome === "file_morvel_in" ? "buono.morvel" : join(luogo, "buono.morvel");
          assert.deepEqual(r.valore.trovati, [buono], nome);
          assert.ok(r.valore.saltati.length >= 1, nome);
        }
        await vivo(app);
      },
      { binario: involucro },
    );
  } finally {
    await rm(radice, { recursive: true, force: true });
  }
});

/**
 * Another program holding the file's lock for `secondi`, with the classic
 * record lock that every program can take. Resolves once it holds it.
 */
async function detentore(percorso, secondi) {
  const figlio = spawn(
    "python3",
    [
      "-c",
      "import fcntl, sys, time\n" +
        "f = open(sys.argv[1], 'r+')\n" +
        "fcntl.lockf(f, fcntl.LOCK_EX)\n" +
        "print('preso', flush=True)\n" +
        "time.sleep(float(sys.argv[2]))\n",
      percorso,
      String(secondi),
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const [dati] = await once(figlio.stdout, "data");
  assert.equal(String(dati).trim(), "preso");
  return figlio;
}

test("a lock held by another program freezes nothing: other calls answer meanwhile", async () => {
  await conApp(async (app, luogo) => {
    const replica = join(luogo, "r.morvel");
    await writeFile(replica, "MORVEL-F1\n");
    await writeFile(join(luogo, "altro.morvel"), "MORVEL-F1\naltro");
    const figlio = await detentore(replica, 3);
    try {
      // The page appends to the held file and, without waiting, makes other
      // calls; each notes when its answer came.
      const esito = await app.eseguiAsync(
        `const [replica, altro, fatto] = arguments;
         const arrivi = [];
         const chiama = (nome, argomenti) =>
           fetch("ipc://localhost/" + nome, {
             method: "POST",
             headers: { "Content-Type": "application/json" },
             body: JSON.stringify(argomenti),
           }).then(async (r) => {
             arrivi.push(nome);
             return r.status === 200 ? r.headers.get("Content-Type").startsWith("application/json") ? r.json() : (await r.arrayBuffer()).byteLength : r.text();
           });
         const accoda = chiama("file_accoda", {
           percorso: replica, posizione: 10, dati: "Yg", lunghezzaVista: 10,
         });
         Promise.all([
           chiama("google_rinnovo_disponibile", {}),
           chiama("file_leggi", { percorso: altro }),
           chiama("cerca_bunch", { cartella: altro.slice(0, altro.lastIndexOf("/")) }),
         ]).then(async (altre) => {
           const primaDellAccodamento = [...arrivi];
           fatto({ altre, primaDellAccodamento, accoda: await accoda, arrivi });
         }, (e) => fatto({ errore: String(e) }));`,
        replica,
        join(luogo, "altro.morvel"),
      );
      assert.equal(esito.errore, undefined, esito.errore);
      assert.deepEqual(esito.altre, [
        true,
        15,
        { trovati: [join(luogo, "altro.morvel"), replica], saltati: [] },
      ]);
      // Every other call answered while the append still waited for the lock.
      assert.deepEqual([...esito.primaDellAccodamento].sort(), [
        "cerca_bunch",
        "file_leggi",
        "google_rinnovo_disponibile",
      ]);
      assert.equal(esito.arrivi.at(-1), "file_accoda");
      assert.equal(esito.accoda, true);
      assert.equal(await readFile(replica, "latin1"), "MORVEL-F1\nb");
    } finally {
      figlio.kill();
    }
  });
});

/** The process ids of the app's web processes (children named WebKitWebProces…). */
async function processiWeb(pid) {
  const trovati = [];
  for (const voce of await readdir("/proc")) {
    if (!/^\d+$/.test(voce)) continue;
    try {
      const stat = await readFile(`/proc/${voce}/stat`, "utf8");
      const nome = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const madre = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (nome.startsWith("WebKitWebProces") && madre === pid) trovati.push(Number(voce));
    } catch {
      // gone meanwhile
    }
  }
  return trovati;
}

test("a huge file is refused, and a dead page is reloaded with a message", async () => {
  await conApp(async (app, luogo) => {
    const enorme = join(luogo, "enorme.morvel");
    await writeFile(enorme, "MORVEL-F1\n");
    await truncate(enorme, 2.5 * 2 ** 30);
    assert.deepEqual(await app.invoca("file_leggi", { percorso: enorme }), {
      stato: 400,
      tipo: "text/plain; charset=utf-8",
      testo: `Lettura non riuscita (${enorme}): file troppo grande (oltre 1 GiB)`,
    });
    await vivo(app);

    // Whatever kills the page (here a signal, as the system's out-of-memory
    // killer would), the host loads the interface again and says so. The
    // driver drops its session with the page, so the test build's standard
    // error tells what happened next.
    const pid = await app.pid();
    const web = await processiWeb(pid);
    assert.ok(web.length > 0, "no web process found");
    for (const p of web) process.kill(p, "SIGKILL");
    const avviso =
      "avviso: L'interfaccia di morvel si è chiusa ed è stata ricaricata. Quello che avevi già salvato è al sicuro; se stavi facendo una modifica, controlla che ci sia e, se serve, ripetila.\n";
    const caricata = "pagina caricata: morvel://localhost/index.html\n";
    assert.ok(
      await finché(() => {
        // Other lines (the web process's own warnings) may come between.
        const uscita = app.erroriDriver();
        const dopo = uscita.indexOf(avviso);
        return dopo >= 0 && uscita.indexOf(caricata, dopo) >= 0;
      }, 20_000),
      `the interface was not loaded again:\n${app.erroriDriver()}`,
    );
    // The same host, now with a new page.
    process.kill(pid, 0);
    const nuovi = await processiWeb(pid);
    assert.ok(nuovi.length > 0 && nuovi.every((p) => !web.includes(p)), "no new web process");
  });
});

test("a blob: document never becomes the page: it is saved, and cannot call the host", async () => {
  await conApp(async (app, _luogo, cartelle) => {
    await mkdir(join(cartelle.home, "Downloads"), { recursive: true });
    await app.esegui(
      `const html = '<!doctype html><title>esca</title><script>' +
         'fetch("ipc://localhost/google_rinnovo_disponibile", {method: "POST", body: "{}"})' +
         '.then((r) => r.text()).then((t) => { document.title = "risposta:" + t; });' +
         '</' + 'script>';
       location.href = URL.createObjectURL(new Blob([html], { type: "text/html" }));`,
    );
    // The navigation turns into a download; the page stays the interface.
    assert.ok(
      await finché(async () => (await readdir(join(cartelle.home, "Downloads"))).length > 0),
      "the blob was not saved",
    );
    assert.equal(await app.esegui("return location.href;"), "morvel://localhost/index.html");
    assert.notEqual(await app.esegui("return document.title;"), "risposta:true");
    await vivo(app);
  });
});
