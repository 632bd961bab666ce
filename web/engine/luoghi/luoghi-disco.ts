// The page-side half of the native file and place service.
//
// Everything here reaches the host through the command channel: the disk
// folder place and the disk replica file, the refusal to add blocks inside
// a Google Drive for desktop folder, the native dialogs, the Bunch search
// and the exit handshake. Every native rejection becomes an `ErroreLuogo`
// carrying the host's text unchanged, so the synchronisation can classify
// it and the screens can show it; the one rejection that code reads,
// "__non_trovato__", turns a read into an absent file.

import { ErroreLuogo } from "../base";
import { aBase64url } from "../cripto";
import { controllaPercorso, type Blocco } from "../formato";
import { ascolta, inApp, invoca, type FermaAscolto } from "./canale-ospite";
import type { Copia, Sorte } from "./copia";
import { discoConMontaggio, sorteDiCopia, type Montaggio } from "./disco";
import type { FileDiReplica, FileVisto, LetturaDa, Luogo } from "./luogo";
import { Serratura } from "./serratura";

import type { FiltroDialogo } from "./dialoghi-ospite";

type ModuloDialoghi = typeof import("./dialoghi-ospite");

export { inApp };

/** The rejection of the two reads that means "the file does not exist". */
export const nonTrovato = "__non_trovato__";

export const testoDriveDesktop =
  "Questa replica è nella cartella di Google Drive per il desktop: morvel non ci scrive mai, perché quando due computer scrivono insieme Google tiene solo l'ultima versione. Usa «Passa a Drive online…».";

/** True inside the app on a phone. */
export function inAppAndroid(): boolean {
  return inApp() && typeof navigator !== "undefined" && /android/i.test(navigator.userAgent);
}

/**
 * Calls a native command and answers its result; any rejection becomes an
 * `ErroreLuogo` whose message is the host's text and whose `causa` is the
 * rejection itself. File bytes (`byte`) travel raw beside the arguments.
 */
export async function chiamaComando<T = unknown>(
  nome: string,
  argomenti: Record<string, unknown> = {},
  byte?: Uint8Array | readonly Uint8Array[],
): Promise<T> {
  try {
    return await (byte === undefined
      ? invoca<T>(nome, argomenti)
      : invoca<T>(nome, argomenti, byte));
  } catch (e) {
    throw erroreLuogoDa(e);
  }
}

/** A host rejection (a plain text) as the engine's error, the rejection as its cause. */
function erroreLuogoDa(e: unknown): ErroreLuogo {
  const messaggio = typeof e === "string" ? e : e instanceof Error ? e.message : "errore del disco";
  return new ErroreLuogo(messaggio, e);
}

function comeByte(risposta: unknown): Uint8Array {
  if (risposta instanceof Uint8Array) return risposta;
  if (risposta instanceof ArrayBuffer) return new Uint8Array(risposta);
  if (Array.isArray(risposta)) return Uint8Array.from(risposta as number[]);
  throw new ErroreLuogo("Risposta del disco non valida: attesi dei byte.");
}

/** The two reads call their command directly: a missing file is an answer, not a failure. */
async function leggiComando(
  nome: string,
  argomenti: Record<string, unknown>,
): Promise<Uint8Array | null> {
  let risposta: unknown;
  try {
    risposta = await invoca<unknown>(nome, argomenti);
  } catch (e) {
    if (e === nonTrovato) return null;
    throw new ErroreLuogo(typeof e === "string" ? e : "errore del disco", e);
  }
  return comeByte(risposta);
}

/**
 * The answer of a read from a position: a 4-byte big-endian length, the JSON
 * text {"lunghezza","identita"}, then the bytes.
 */
export function aperturaLetturaDa(risposta: Uint8Array): LetturaDa {
  const nonValida = () => new ErroreLuogo("Risposta del disco non valida: lettura parziale.");
  if (risposta.length < 4) throw nonValida();
  const n = new DataView(risposta.buffer, risposta.byteOffset, 4).getUint32(0, false);
  if (4 + n > risposta.length) throw nonValida();
  let testa: unknown;
  try {
    testa = JSON.parse(new TextDecoder().decode(risposta.subarray(4, 4 + n)));
  } catch {
    throw nonValida();
  }
  const t = testa as { lunghezza?: unknown; identita?: unknown } | null;
  if (
    t === null ||
    typeof t.identita !== "string" ||
    typeof t.lunghezza !== "number" ||
    !Number.isSafeInteger(t.lunghezza) ||
    t.lunghezza < 0
  ) {
    throw nonValida();
  }
  return { lunghezza: t.lunghezza, identita: t.identita, dati: risposta.subarray(4 + n) };
}

// Answers of the native Drive-for-desktop test, kept for the page's life:
// the answer of a folder does not change while the app runs.
const cacheDriveDesktop = new Map<string, boolean>();

const formaDriveDesktop = /[/\\]Library[/\\]CloudStorage[/\\]GoogleDrive-/;

/** True when the path lies inside a folder kept by Google Drive for desktop. */
export async function inCartellaGoogleDrive(percorso: string): Promise<boolean> {
  const noto = cacheDriveDesktop.get(percorso);
  if (noto !== undefined) return noto;
  let dentro = formaDriveDesktop.test(percorso);
  if (!dentro && inApp()) {
    try {
      dentro = (await invoca<boolean>("in_cartella_google_drive", { percorso })) === true;
    } catch {
      dentro = false;
    }
  }
  cacheDriveDesktop.set(percorso, dentro);
  return dentro;
}

/**
 * Refuses to add blocks inside Google Drive for desktop: when two computers
 * write one file there, Drive keeps only the last version and the other
 * computer's blocks are lost.
 */
export async function rifiutaSeDriveDesktop(percorso: string): Promise<void> {
  if (await inCartellaGoogleDrive(percorso)) throw new ErroreLuogo(testoDriveDesktop);
}

/** A folder replica on the disk. */
export class LuogoDisco implements Luogo {
  readonly tipo = "disco" as const;

  constructor(readonly cartella: string) {}

  descrizione(): string {
    return this.cartella;
  }

  elenca(sotto: string): Promise<string[]> {
    return chiamaComando<string[]>("luogo_elenca", { cartella: this.cartella, sotto });
  }

  async leggi(percorso: string): Promise<Uint8Array | null> {
    controllaPercorso(percorso);
    return leggiComando("luogo_leggi", { cartella: this.cartella, percorso });
  }

  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    controllaPercorso(percorso);
    await rifiutaSeDriveDesktop(this.cartella);
    return chiamaComando<boolean>(
      "luogo_scrivi_se_non_esiste",
      { cartella: this.cartella, percorso },
      dati,
    );
  }

  /**
   * Writes the blocks whose names are not taken yet, in as few host calls as
   * their size allows, and answers how many it wrote. The host writes each
   * block exactly as `scriviSeNonEsiste` would; a failure ends the write
   * with its text, the blocks before it written.
   */
  async scriviMolti(blocchi: readonly Blocco[]): Promise<number> {
    for (const b of blocchi) controllaPercorso(b.nome);
    if (blocchi.length === 0) return 0;
    await rifiutaSeDriveDesktop(this.cartella);
    let scritti = 0;
    for (const parte of partiDaInviare(blocchi)) {
      scritti += await chiamaComando<number>(
        "luogo_scrivi_molti",
        {
          cartella: this.cartella,
          percorsi: parte.map((b) => b.nome),
          lunghezze: parte.map((b) => b.dati.length),
        },
        parte.map((b) => b.dati),
      );
    }
    return scritti;
  }

  /**
   * Puts a sound copy in place of a block whose bytes do not match its
   * name. The host writes it beside the damaged one, flushes it and renames
   * it over the name under the old file's lock, so a reader sees one copy or
   * the other whole; it refuses a path that leaves the folder and a name
   * that is a link.
   */
  async ripara(percorso: string, dati: Uint8Array): Promise<void> {
    controllaPercorso(percorso);
    await rifiutaSeDriveDesktop(this.cartella);
    await chiamaComando("luogo_sostituisci", { cartella: this.cartella, percorso }, dati);
  }
}

/** The most blocks, and about the most bytes, that one host call carries. */
export const BLOCCHI_PER_CHIAMATA = 4096;
export const BYTE_PER_CHIAMATA = 16 * 1024 * 1024;

/** The blocks cut into consecutive parts of at most the size of one call. */
function partiDaInviare(blocchi: readonly Blocco[]): Blocco[][] {
  const parti: Blocco[][] = [];
  let parte: Blocco[] = [];
  let byte = 0;
  for (const b of blocchi) {
    if (
      parte.length > 0 &&
      (parte.length >= BLOCCHI_PER_CHIAMATA || byte + b.dati.length > BYTE_PER_CHIAMATA)
    ) {
      parti.push(parte);
      parte = [];
      byte = 0;
    }
    parte.push(b);
    byte += b.dati.length;
  }
  parti.push(parte);
  return parti;
}

/** A single-file replica on the disk. It always appends; it never rewrites. */
export class FileDisco implements FileDiReplica {
  readonly tipo = "disco" as const;
  readonly etichetta: string;
  /** Orders the calls made through this object; other writers are kept apart by the native lock. */
  readonly serratura = new Serratura();

  constructor(
    readonly percorso: string,
    etichetta?: string,
  ) {
    this.etichetta = etichetta ?? percorso;
  }

  descrizione(): string {
    return this.etichetta;
  }

  leggi(): Promise<Uint8Array | null> {
    return leggiComando("file_leggi", { percorso: this.percorso });
  }

  async leggiDa(posizione: number): Promise<LetturaDa | null> {
    const risposta = await leggiComando("file_leggi_da", { percorso: this.percorso, posizione });
    return risposta === null ? null : aperturaLetturaDa(risposta);
  }

  /** The host compares the identity and the last bytes under the file's lock, with the length. */
  readonly confrontaVisto = true;

  async accoda(
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean> {
    return this.accodaByte(posizione, dati, lunghezzaVista, visto);
  }

  /**
   * `accoda` of the pieces as of their join: the channel's envelope copies
   * them in one after the other, so joining them first made one more fresh
   * buffer the size of the whole append (6.5 MB for 10,000 segments), whose
   * first touch cost more than the write.
   */
  async accodaParti(
    posizione: number,
    parti: readonly Uint8Array[],
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean> {
    return this.accodaByte(posizione, parti, lunghezzaVista, visto);
  }

  private async accodaByte(
    posizione: number,
    byte: Uint8Array | readonly Uint8Array[],
    lunghezzaVista: number,
    visto: FileVisto | undefined,
  ): Promise<boolean> {
    await rifiutaSeDriveDesktop(this.percorso);
    return chiamaComando<boolean>(
      "file_accoda",
      argomentiAccoda(this.percorso, posizione, lunghezzaVista, visto),
      byte,
    );
  }

  async sostituisciConLapide(dati: Uint8Array): Promise<void> {
    await this.sostituisciTutto(dati);
  }

  /** Replaces the file; with `lunghezzaVista`, only while it still has that length. */
  async sostituisciTutto(dati: Uint8Array, lunghezzaVista?: number): Promise<boolean> {
    const scritto = await chiamaComando<boolean>(
      "file_sostituisci",
      { percorso: this.percorso, lunghezzaVista: lunghezzaVista ?? null },
      dati,
    );
    return scritto !== false;
  }

  async distruggi(): Promise<void> {
    await chiamaComando("file_distruggi", { percorso: this.percorso });
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return this.serratura.esegui(fn);
  }
}

let dialogoAperto = false;

/** Shows one native dialog at a time; a second request meanwhile answers null, as if cancelled. */
async function unDialogoAllaVolta(fn: () => Promise<unknown>): Promise<unknown> {
  if (dialogoAperto) return null;
  dialogoAperto = true;
  try {
    return await fn();
  } finally {
    dialogoAperto = false;
  }
}

/**
 * Shows the open or save dialog through the framework's dialog module,
 * which the page loads the first time a dialog is shown, not at start.
 */
async function dialogo(mostra: (modulo: ModuloDialoghi) => Promise<unknown>): Promise<unknown> {
  return unDialogoAllaVolta(async () => {
    try {
      return await mostra(await import("./dialoghi-ospite"));
    } catch (e) {
      throw erroreLuogoDa(e);
    }
  });
}

const testoOppureNull = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);

/** The native folder dialog; the chosen path, or null. */
export async function scegliCartellaDisco(titolo: string): Promise<string | null> {
  return testoOppureNull(
    await dialogo((m) => m.apri({ title: titolo, directory: true, multiple: false })),
  );
}

/** The native file dialog for a Bunch file; the chosen path, or null. */
export async function scegliFileBunch(titolo: string): Promise<string | null> {
  const filtri: FiltroDialogo[] = [{ name: "Bunch morvel", extensions: ["morvel"] }];
  return testoOppureNull(
    await dialogo((m) =>
      m.apri({
        title: titolo,
        directory: false,
        multiple: false,
        filters: filtri,
      }),
    ),
  );
}

/** The native file dialog for any file; the chosen path, or null. */
export async function scegliFileDisco(titolo: string): Promise<string | null> {
  return testoOppureNull(
    await dialogo((m) => m.apri({ title: titolo, directory: false, multiple: false })),
  );
}

/** Compares paths as the user would: separators and a trailing one do not matter. */
function stessoPercorso(a: string, b: string): boolean {
  const norma = (p: string) => p.replace(/[\\/]+/g, "/").replace(/\/$/, "");
  return norma(a) === norma(b);
}

let repliche: () => readonly string[] = () => [];

/**
 * Names who tells the disk paths of the replicas known on this device; every
 * save dialog refuses them from then on, whatever its caller passes.
 */
export function proteggiRepliche(fornitore: () => readonly string[]): void {
  repliche = fornitore;
}

/**
 * The native save dialog, then the bytes written at the chosen path. The
 * dialog itself asks before replacing an existing file; a path that is a
 * replica of a Bunch known on this device (those named to
 * `proteggiRepliche`, and any `protetti` given here) is refused outright,
 * because overwriting it would destroy that replica's blocks.
 */
export async function salvaConNome(
  titolo: string,
  nomeProposto: string,
  estensione: string,
  dati: Uint8Array,
  altri: readonly string[] = [],
): Promise<string | null> {
  const filtri: FiltroDialogo[] = [{ name: estensione.toUpperCase(), extensions: [estensione] }];
  const percorso = testoOppureNull(
    await dialogo((m) =>
      m.salva({
        title: titolo,
        defaultPath: nomeProposto,
        filters: filtri,
        confirmOverwrite: true,
      }),
    ),
  );
  if (percorso === null) return null;
  const protetti = [...repliche(), ...altri];
  if (protetti.some((p) => stessoPercorso(p, percorso))) {
    throw new ErroreLuogo(
      "Questo file è una replica di un Bunch: non lo sovrascrivo. Scegli un altro nome.",
    );
  }
  await chiamaComando("file_sostituisci", { percorso, lunghezzaVista: null }, dati);
  return percorso;
}

/**
 * What the host's searches answer: the names or paths it can open, and, to
 * tell the user, those it left out because they are not UTF-8 text (with
 * replacement characters: as names they would open nothing).
 */
export interface Trovati {
  trovati: string[];
  saltati: string[];
}

function testi(x: unknown): string[] {
  return Array.isArray(x) ? x.filter((s): s is string => typeof s === "string") : [];
}

function comeTrovati(risposta: unknown): Trovati {
  const r = (typeof risposta === "object" && risposta !== null ? risposta : {}) as Partial<
    Record<keyof Trovati, unknown>
  >;
  return { trovati: testi(r.trovati), saltati: testi(r.saltati) };
}

/** The Bunch files found under a folder, and what was left out. */
export async function cercaBunch(cartella: string, profondita = 6): Promise<Trovati> {
  return comeTrovati(await chiamaComando<unknown>("cerca_bunch", { cartella, profondita }));
}

/**
 * Names of the ".morvel" files directly inside a folder. A name left out
 * as not text cannot be a replica its callers could open.
 */
export async function fileMorvelIn(cartella: string): Promise<string[]> {
  return comeTrovati(await chiamaComando<unknown>("file_morvel_in", { cartella })).trovati;
}

/** The app's own folder for Bunches on a phone. */
export function cartellaTelefono(): Promise<string> {
  return chiamaComando<string>("cartella_telefono", {});
}

/** Tells the host whether a close may go ahead now; never fails. */
export async function impostaPuoUscire(valore: boolean): Promise<void> {
  try {
    await invoca("imposta_puo_uscire", { valore });
  } catch {
    // The exit guard is advisory: a host that cannot take it must not break the manager.
  }
}

/** Ends the application. */
export async function comandoEsci(): Promise<void> {
  await invoca("esci");
}

/** Calls `fn` each time the host holds a close of the window. */
export async function suRichiestaChiusura(fn: () => void): Promise<FermaAscolto> {
  return ascolta("richiesta-chiusura", () => fn());
}

/** The mount type of a path and the path with its links resolved, as the host reads them. */
export function montaggioDi(percorso: string): Promise<Montaggio> {
  return chiamaComando<Montaggio>("montaggio_di", { percorso });
}

/**
 * `percorso` with its links resolved by the host; as given where there is
 * no host to ask.
 */
export async function percorsoRisolto(percorso: string): Promise<string> {
  if (!inApp()) return percorso;
  return (await montaggioDi(percorso)).percorso;
}

// What the host says of a disk replica's mount; null where there is no host
// to ask, or the replica is no disk path.
async function montaggioDellaCopia(copia: Copia): Promise<Montaggio | null> {
  if (copia.tipo !== "disco" || typeof copia.rif !== "string" || !inApp()) return null;
  return montaggioDi(copia.rif);
}

/**
 * What deleting the Bunch does to one of its replicas here, with the mount
 * of a disk path read from the host. When the host cannot tell, the replica
 * gets a tombstone: destroying a shared folder would look like lost data to
 * the devices that share it.
 */
export async function sorteDellaCopia(copia: Copia): Promise<Sorte> {
  try {
    return sorteDiCopia(copia, await montaggioDellaCopia(copia));
  } catch {
    return "lapide";
  }
}

/**
 * The disk of a replica for the family check, with its mount read from the
 * host; none when the host cannot tell.
 */
export async function discoDellaCopia(copia: Copia): Promise<string | null> {
  if (copia.tipo !== "disco" || typeof copia.rif !== "string") return null;
  try {
    return discoConMontaggio(copia.rif, await montaggioDellaCopia(copia));
  } catch {
    return null;
  }
}

/**
 * The arguments of a compare-and-append; what was seen goes along only when
 * known, so the host also refuses a file that is no longer the one read.
 */
function argomentiAccoda(
  percorso: string,
  posizione: number,
  lunghezzaVista: number,
  visto: FileVisto | undefined,
): Record<string, string | number> {
  return visto === undefined
    ? { percorso, posizione, lunghezzaVista }
    : {
        percorso,
        posizione,
        lunghezzaVista,
        identitaVista: visto.identita,
        codaVista: aBase64url(visto.coda),
      };
}
