// A private Secret Service for the desktop tests: a session bus of its own
// with a GNOME Keyring unlocked in a throw-away home, so the application's
// real libsecret path runs and nothing of the machine's keyring is touched.
//
//   const portachiavi = await avviaPortachiavi(cartelle);
//   env: portachiavi.env            // DBUS_SESSION_BUS_ADDRESS for the app
//   await portachiavi.cerca("morvel.google-drive", "a@b.it")  // bytes or null
//   await portachiavi.chiudi();

import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { promisify } from "node:util";

const esegui = promisify(execFile);

export async function avviaPortachiavi(cartelle) {
  const base = { ...process.env, HOME: cartelle.home, XDG_RUNTIME_DIR: cartelle.runtime };
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    env: base,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const indirizzo = await new Promise((ok, ko) => {
    let letto = "";
    bus.stdout.on("data", (d) => {
      letto += d;
      if (letto.includes("\n")) ok(letto.trim());
    });
    bus.on("exit", (c) => ko(new Error(`dbus-daemon è uscito (${c})`)));
  });
  const env = { ...base, DBUS_SESSION_BUS_ADDRESS: indirizzo };
  // A fresh login keyring is made with this password and left unlocked.
  const portachiavi = spawn(
    "gnome-keyring-daemon",
    ["--foreground", "--unlock", "--components=secrets"],
    { env, stdio: ["pipe", "ignore", "ignore"] },
  );
  portachiavi.stdin.end("prova\n");
  // Ready once the service answers on the bus.
  for (let i = 0; i < 100; i++) {
    const { stdout } = await esegui(
      "dbus-send",
      [
        "--session",
        "--print-reply",
        "--dest=org.freedesktop.DBus",
        "/",
        "org.freedesktop.DBus.NameHasOwner",
        "string:org.freedesktop.secrets",
      ],
      { env },
    ).catch(() => ({ stdout: "" }));
    if (stdout.includes("boolean true")) break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: indirizzo },
    /** The stored bytes of an entry (secret-tool's output), or null when there is none. */
    async cerca(servizio, utente) {
      try {
        const { stdout } = await esegui(
          "secret-tool",
          ["lookup", "servizio", servizio, "utente", utente],
          { env, encoding: "buffer" },
        );
        return stdout.length > 0 ? stdout : null;
      } catch {
        return null;
      }
    },
    async chiudi() {
      for (const p of [portachiavi, bus]) {
        if (p.exitCode === null && p.signalCode === null) {
          p.kill("SIGTERM");
          await once(p, "exit");
        }
      }
    },
  };
}
