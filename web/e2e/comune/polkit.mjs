// The real application as an ordinary user in front of a real polkit
// authority, for the unlock after the system's verification. The driver (and
// with it the app) runs as "nobody" through tests/piattaforma/con_polkit.sh:
// a private system bus with polkitd, morvel's action and a test rule that
// answers the word written in its "risposta" file, and a session bus with an
// unlocked keyring of its own. polkit grants root without asking, which is
// why the app must not run as root here.
//
//   const p = await avviaAppConPolkit({ schermo, cartelle, env });
//   if (p.saltato) { t.skip(p.saltato); return; }   // said loudly already
//   await p.risposta("si");       // "si", "no", or "" for no decision
//   await p.domande();            // how many times the rule was asked
//   p.app ...; await p.app.chiudi();

import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { access, readFile, writeFile, constants } from "node:fs/promises";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { setTimeout as attendi } from "node:timers/promises";
import { avviaApp } from "./desktop.mjs";

const esegui = promisify(execFile);
const CON_POLKIT = resolve(import.meta.dirname, "../../../tests/piattaforma/con_polkit.sh");
const SALTATO = 77;

// What the app takes from the test's environment: the display, its folders,
// and the test's own switches. Buses come from con_polkit.sh.
const VARIABILI = /^(DISPLAY|GDK_BACKEND|NO_AT_BRIDGE|HOME|XDG_[A-Z_]+|MORVEL_[A-Z_]+|LANG)$/;

function saltato(motivo) {
  const riga = "*".repeat(72);
  console.log(
    `${riga}\n*** SALTATO: ${motivo}\n*** lo sblocco con la verifica polkit vera NON è stato provato\n${riga}`,
  );
  return { saltato: motivo };
}

/** Why polkit cannot run here, or nothing. */
async function ostacolo() {
  if (process.getuid?.() !== 0) return "serve root per avviare polkitd e un bus di sistema privato";
  for (const c of ["/usr/lib/polkit-1/polkitd", CON_POLKIT]) {
    try {
      await access(c, constants.X_OK);
    } catch {
      return `manca ${c}`;
    }
  }
  try {
    await esegui("id", ["nobody"]);
  } catch {
    return "manca l'utente nobody";
  }
  return null;
}

export async function avviaAppConPolkit({ schermo, cartelle, env = {} }) {
  const motivo = await ostacolo();
  if (motivo) return saltato(motivo);
  // The data folders belong to the user the app runs as.
  await esegui("chown", ["-R", "nobody:", cartelle.radice]);
  let spia = null;
  let uscita = null;
  let detto = "";
  const lanciaDriver = async (comando, ambiente, lavoro) => {
    await esegui("chown", ["-R", "nobody:", lavoro]);
    const fileSpia = join(lavoro, "spia");
    // Copied and run as nobody by con_polkit.sh: tells where the rule's
    // files are, then starts the driver with the app's variables.
    const avvio = join(lavoro, "avvia-driver.sh");
    await writeFile(
      avvio,
      '#!/bin/sh\nprintf %s "$MORVEL_PROVA_POLKIT" > "$1"\nshift\nexec env "$@"\n',
      {
        mode: 0o755,
      },
    );
    const variabili = Object.entries(ambiente)
      .filter(([k]) => VARIABILI.test(k))
      .map(([k, v]) => `${k}=${v}`);
    const processo = spawn(CON_POLKIT, [avvio, fileSpia, ...variabili, ...comando], {
      // Its own process group: closing ends the driver, polkitd and the buses together.
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
    });
    processo.stdout.on("data", (d) => (detto += d));
    uscita = once(processo, "exit");
    // The rule's folder, once the driver is about to start.
    for (let i = 0; i < 200 && processo.exitCode === null; i++) {
      spia = await readFile(fileSpia, "utf8").catch(() => null);
      if (spia) break;
      await attendi(50);
    }
    return {
      processo,
      async chiudi() {
        if (processo.exitCode !== null || processo.signalCode !== null) return;
        try {
          process.kill(-processo.pid, "SIGTERM");
        } catch {
          // already gone
        }
        const finito = await Promise.race([
          uscita.then(() => true),
          attendi(5000).then(() => false),
        ]);
        if (!finito) process.kill(-processo.pid, "SIGKILL");
      },
    };
  };
  let app;
  try {
    app = await avviaApp({ schermo, cartelle, env, lanciaDriver });
  } catch (e) {
    const [codice] = uscita
      ? await Promise.race([uscita, attendi(2000).then(() => [null])])
      : [null];
    if (codice === SALTATO) return saltato(detto.match(/SALTATO: (.*)/)?.[1] ?? "polkit non parte");
    throw new Error(`${e.message}\n${detto}`, { cause: e });
  }
  return {
    app,
    /** The rule's answer from now on: "si", "no", or "" (no decision: nobody to ask). */
    risposta: (parola) => writeFile(join(spia, "risposta"), parola),
    /** How many times the rule has been asked about morvel's action. */
    domande: async () =>
      (await readFile(join(spia, "domande"), "utf8").catch(() => "")).split("\n").filter(Boolean)
        .length,
  };
}
