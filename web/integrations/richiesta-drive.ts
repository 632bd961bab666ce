// Every Drive request of the page: the access token added, and Google's
// answers turned into `ErroreLuogo` texts whose cause word the
// synchronisation and the screens read: "permesso" (the user must act),
// "rete" (retry later), "quota" (Drive full).

import { ErroreLuogo } from "../engine/base";
import type { Accesso, PermessiDrive } from "./permessi-drive";

export const testiDrive = Object.freeze({
  rete: "Google Drive non risponde: controlla la rete.",
  scaduto: "Accesso a Google Drive scaduto: permesso da confermare con «Riprova ora».",
  quota: "Spazio di Google Drive esaurito (quota).",
  nonTrovata: "Cartella non trovata su Google Drive (non esiste o non è accessibile a morvel).",
  negato: "Permesso negato da Google Drive.",
  risposta: (stato: number) => `Google Drive ha risposto ${stato}: riprova (rete).`,
});

/** The response of an authorised fetch; failures as `ErroreLuogo`. */
export async function richiestaDrive(
  permessi: PermessiDrive,
  url: string,
  opzioni: RequestInit,
  accesso: boolean | Accesso,
): Promise<Response> {
  const token = await permessi.tokenDrive(accesso);
  const intestazioni = new Headers(opzioni.headers);
  intestazioni.set("Authorization", `Bearer ${token}`);
  let r: Response;
  try {
    r = await permessi.ambiente.fetch(url, { ...opzioni, headers: intestazioni });
  } catch (e) {
    throw new ErroreLuogo(testiDrive.rete, e);
  }
  if (r.status === 401) {
    if (permessi.ambiente.edizione() === "telefono") {
      await permessi.ambiente.invoca("drive_dimentica", { token }).catch(() => undefined);
    }
    permessi.dimenticaToken(token);
    throw new ErroreLuogo(testiDrive.scaduto, r);
  }
  if (r.status === 403 || r.status === 404) {
    const corpo = await r.text().catch(() => "");
    if (/storageQuota|quotaExceeded/i.test(corpo)) throw new ErroreLuogo(testiDrive.quota, corpo);
    throw new ErroreLuogo(r.status === 404 ? testiDrive.nonTrovata : testiDrive.negato, corpo);
  }
  if (!r.ok) throw new ErroreLuogo(testiDrive.risposta(r.status), r);
  return r;
}

/** The body's bytes; a body cut short is a network failure, not a file. */
export async function byteDi(r: Response): Promise<Uint8Array> {
  try {
    return new Uint8Array(await r.arrayBuffer());
  } catch (e) {
    throw new ErroreLuogo(testiDrive.rete, e);
  }
}

/** The body's JSON, or an empty object when it does not parse. */
export async function jsonDi<T extends object>(r: Response): Promise<Partial<T>> {
  try {
    const v: unknown = await r.json();
    return typeof v === "object" && v !== null ? (v as Partial<T>) : {};
  } catch {
    return {};
  }
}
