// Test support, never part of a build: the page's Drive client over the fake
// Google (web/prove/google-finto.mjs) running in the test's process, as
// the desktop app would use it: tokens renewed through a stand-in of the
// host's `google_rinnova`, which asks the fake's token endpoint.

import { createHash } from "node:crypto";
import { avviaGoogleFinto, type GoogleFinto } from "./google-finto.mjs";
import { ClienteDrive } from "../integrations/api-drive";
import { googleSu } from "../integrations/configurazione-google";
import { PermessiDrive, type AmbienteDrive } from "../integrations/permessi-drive";

export const CLIENTE = { id: "desktop.apps.googleusercontent.com", segreto: "GOCSPX-prova" };
export const EMAIL = "anna@example.com";

export interface MondoDrive {
  google: GoogleFinto;
  /**
   * A client with its own token cache (another page or device); `tempo`
   * moves its clock, which with `fermo` stands still between moves.
   */
  cliente(tempo?: { scarto: number }, opzioni?: { fermo?: boolean }): ClienteDrive;
  /** Every request the fake answered since the last call, as "METHOD path". */
  richieste(): string[];
  ferma(): Promise<void>;
}

export async function mondoDrive(): Promise<MondoDrive> {
  const google = await avviaGoogleFinto({ clienti: [CLIENTE], email: EMAIL });
  const rinnovo = google.permesso(EMAIL);
  let viste = 0;
  return {
    google,
    cliente(tempo = { scarto: 0 }, opzioni = {}) {
      const base = Date.now();
      const ora = () => (opzioni.fermo === true ? base : Date.now()) + tempo.scarto;
      const ambiente: AmbienteDrive = {
        edizione: () => "desktop",
        async invoca<T>(nome: string) {
          if (nome === "google_rinnovo_disponibile") return true as T;
          if (nome === "plugin:window|focus") return null as T;
          if (nome !== "google_rinnova") throw "non previsto: " + nome;
          const r = await fetch(google.origine + "/token", {
            method: "POST",
            headers: { "Content-Type": "application/x-www-form-urlencoded" },
            body: new URLSearchParams({
              refresh_token: rinnovo,
              client_id: CLIENTE.id,
              client_secret: CLIENTE.segreto,
              grant_type: "refresh_token",
            }),
          });
          const j = (await r.json()) as {
            access_token?: string;
            expires_in?: number;
            error?: string;
          };
          if (typeof j.access_token !== "string") {
            throw `Permesso di Google scaduto o revocato (permesso): ${r.status} ${j.error ?? ""}`;
          }
          return { token: j.access_token, scade_tra: j.expires_in ?? 3600 } as T;
        },
        fetch: (url, opzioni) => fetch(url, opzioni),
        ora,
        casuali: (n) => new Uint8Array(n).map(() => Math.floor(Math.random() * 256)),
        sha256: async (d) => new Uint8Array(createHash("sha256").update(d).digest()),
        archivio: null,
        configurazione: () => googleSu(google.origine, ""),
        clientGsi: () => Promise.reject(new Error("nessun client")),
      };
      const permessi = new PermessiDrive(ambiente);
      permessi.ultimo = EMAIL;
      return new ClienteDrive(permessi, {
        ora,
        // Waiting moves this client's clock instead of sleeping.
        attendi: async (ms) => {
          tempo.scarto += ms;
        },
      });
    },
    richieste() {
      const tutte = google.stato().richieste;
      const nuove = tutte.slice(viste).map((r) => `${r.metodo} ${r.percorso}`);
      viste = tutte.length;
      return nuove.filter((r) => !r.endsWith("/token") && !r.endsWith("/about"));
    },
    ferma: () => google.ferma(),
  };
}
