// After a lock in the desktop app, the page is loaded afresh in a new web
// process. The page's strings (typed passwords, decrypted logins, the texts
// the screens drew) cannot be wiped, and the collector frees them when it
// likes; ending the process that holds them is the only sure way to drop
// them. The host does it (`plugin:window|rinnova`) once the lock's own
// clean-up has run and the page holds nothing that the reload would lose:
// no Bunch open again, no job of the manager running, no exit under way, no
// dialog in use. What must survive is on disk: the settings, and the
// registry, whose replicas waiting for changes the new page retries (so a
// pending synchronisation, or a replica out of reach, does not hold the
// reload back); the route to return to and the lock's notice are not secrets.

import { invoca } from "../../engine/luoghi";

/** What the reload looks at, read from the shell each time. */
export interface StatoPerRinnovo {
  /** A Bunch is open (again): its secrets are in use, nothing to drop now. */
  bunchAperto: boolean;
  /** A job runs: a synchronisation, a spread of a change, a progress dialog. */
  lavoroInCorso: boolean;
  /** The exit handshake is under way (its dialog, or a retry before exiting). */
  uscitaInCorso: boolean;
  /** A dialog is open: the user is doing something the reload would cut short. */
  dialogoAperto: boolean;
}

export type Decisione = "rinnova" | "aspetta" | "lascia";

export function decidiRinnovo(s: StatoPerRinnovo): Decisione {
  if (s.bunchAperto) return "lascia";
  if (s.lavoroInCorso || s.uscitaInCorso || s.dialogoAperto) return "aspetta";
  return "rinnova";
}

/** Where the lock's notice waits for the new page. */
export const CHIAVE_AVVISO_DOPO_BLOCCO = "morvel.avviso-dopo-blocco";

/** The storage the notice lives in (the page's local storage). */
export interface ArchivioAvviso {
  getItem(chiave: string): string | null;
  setItem(chiave: string, valore: string): void;
  removeItem(chiave: string): void;
}

/** The notice left by the lock before the reload, taken once. */
export function prendiAvvisoDopoBlocco(archivio: ArchivioAvviso | null): string | null {
  try {
    const testo = archivio?.getItem(CHIAVE_AVVISO_DOPO_BLOCCO) ?? null;
    archivio?.removeItem(CHIAVE_AVVISO_DOPO_BLOCCO);
    return testo;
  } catch {
    return null;
  }
}

/** What the watcher needs of the page and of the host (tests give their own). */
export interface AmbienteRinnovo {
  stato(): StatoPerRinnovo;
  /** The lock's clean-up that must be done before the page ends (copied secrets). */
  pulisci(): Promise<void>;
  archivio: ArchivioAvviso | null;
  /** Asks the host for the new page at `rotta`. */
  rinnova(rotta: string): Promise<unknown>;
  /** Calls `fn` again after `ms`; answers how to stop it. */
  ripeti(fn: () => void, ms: number): () => void;
}

const RIPROVA_MS = 1000;

/**
 * Waits, after a lock, until the page can be loaded afresh, then asks the
 * host for it; gives up for good once a Bunch is open again. Answers how to
 * stop waiting (a later lock starts its own wait).
 */
export function rinnovaDopoBlocco(
  amb: AmbienteRinnovo,
  rotta: string,
  avviso: string | undefined,
): () => void {
  let finito = false;
  let ferma: () => void = () => undefined;
  const prova = (): void => {
    if (finito) return;
    const decisione = decidiRinnovo(amb.stato());
    if (decisione === "aspetta") return;
    finito = true;
    ferma();
    if (decisione === "lascia") return;
    void amb
      .pulisci()
      .catch(() => undefined)
      .then(() => {
        // The state may have changed while the clean-up ran.
        if (decidiRinnovo(amb.stato()) !== "rinnova") return;
        try {
          if (avviso) amb.archivio?.setItem(CHIAVE_AVVISO_DOPO_BLOCCO, avviso);
        } catch {
          // Without storage the new page simply shows no notice.
        }
        return amb.rinnova(rotta);
      })
      .catch(() => {
        // A host that cannot reload leaves the locked page as it is.
        prendiAvvisoDopoBlocco(amb.archivio);
      });
  };
  ferma = amb.ripeti(prova, RIPROVA_MS);
  prova();
  return () => {
    finito = true;
    ferma();
  };
}

/**
 * Padding of the reload request. The host's web view keeps the last messages
 * of the ending page's connection in a buffer the host cannot wipe, and the
 * page's last messages before a lock may carry a secret (the clearing of a
 * copied password). The reload request is sent last and is made longer than
 * any of them, so it covers them; it stays short enough to travel through
 * that same buffer rather than apart.
 */
const RIEMPITIVO = "-".repeat(2048);

/** The host's reload of the page, for the desktop app. */
export function rinnovaNellOspite(rotta: string): Promise<unknown> {
  return invoca("plugin:window|rinnova", { rotta, riempitivo: RIEMPITIVO });
}
