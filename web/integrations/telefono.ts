// The phone edition's glue: hands the open Bunch's logins to the phone's
// autofill service, takes back what the service captured, and builds the
// settings card. Every function does nothing unless the page runs inside the
// phone app; the desktop host answers these commands with fixed values only.

import { inAppAndroid, invoca } from "../engine/luoghi";
import {
  chiaveAccesso,
  confrontaCredenzialiHost,
  destinazioneAutofill,
  vociAutofill,
  type LoginPigro,
} from "../engine/verifiche";

/** What the glue needs of the app shell. */
export interface GuscioTelefono {
  /** The open Bunch's id and its logins, or null when none is open. */
  bunchAperto(): { id: string; login(): readonly LoginPigro[] } | null;
  /** The auto-lock minutes of the settings; 0 when auto-lock is off. */
  bloccoMinuti(): number;
  /**
   * Saves captured credentials into the open Bunch (the same save as the
   * browser bridge's); null until that save exists, and nothing is imported.
   */
  salvaCredenziali:
    | ((url: string, utente: string, password: string, origine: "android") => Promise<unknown>)
    | null;
}

/** The host and the phone check (tests give their own). */
export interface AmbienteTelefono {
  inTelefono(): boolean;
  invoca(nome: string, argomenti?: Record<string, unknown>): Promise<unknown>;
}

const ambientePagina: AmbienteTelefono = {
  inTelefono: inAppAndroid,
  invoca: (nome, argomenti) => invoca(nome, argomenti),
};

let ambiente: AmbienteTelefono = ambientePagina;

const AVVIO = "__avvio__";
const ATTESA_CARICA_MS = 400;
let ultimoBunch: string | null = AVVIO;
let timerCarica: ReturnType<typeof setTimeout> | null = null;
let importazioneInCorso = false;

/** Replaces the host (tests) and starts from a fresh page; without an argument, the page's own. */
export function impostaAmbienteTelefono(nuovo?: AmbienteTelefono): void {
  ambiente = nuovo ?? ambientePagina;
  ultimoBunch = AVVIO;
  if (timerCarica !== null) clearTimeout(timerCarica);
  timerCarica = null;
  importazioneInCorso = false;
}

/** The expiry handed to the service: `ora` plus the auto-lock time, or 0 without auto-lock. */
export function scadenzaAutofill(guscio: GuscioTelefono, ora: number): number {
  const minuti = guscio.bloccoMinuti();
  return minuti > 0 ? ora + minuti * 60_000 : 0;
}

/**
 * Pushes the open Bunch's entries to the service 400 ms after the last
 * change, or clears the service once when no Bunch is open (the first call
 * at start-up clears it too).
 */
export function aggiornaAutofill(guscio: GuscioTelefono): void {
  if (!ambiente.inTelefono()) return;
  const aperto = guscio.bunchAperto();
  if (aperto !== null) {
    ultimoBunch = aperto.id;
    if (timerCarica !== null) clearTimeout(timerCarica);
    timerCarica = setTimeout(() => {
      timerCarica = null;
      const ancora = guscio.bunchAperto();
      if (ancora === null) return;
      const voci = vociAutofill(ancora.login());
      void ambiente
        .invoca("autofill_carica", { voci, scade: scadenzaAutofill(guscio, Date.now()) })
        .catch(() => undefined)
        .then(() => importaDaAutofill(guscio));
    }, ATTESA_CARICA_MS);
    return;
  }
  if (ultimoBunch === null) return;
  ultimoBunch = null;
  if (timerCarica !== null) clearTimeout(timerCarica);
  timerCarica = null;
  void ambiente.invoca("autofill_svuota").catch(() => undefined);
}

/** Moves the expiry of the held entries forward from the last activity `ora`. */
export function prorogaAutofill(guscio: GuscioTelefono, ora: number): void {
  if (!ambiente.inTelefono() || guscio.bunchAperto() === null) return;
  void ambiente
    .invoca("autofill_proroga", { scade: scadenzaAutofill(guscio, ora) })
    .catch(() => undefined);
}

interface Catturata {
  dominio: string;
  pacchetto: string;
  utente: string;
  password: string;
}

function catturate(risposta: unknown): Catturata[] {
  const voci = (risposta as { voci?: unknown } | null)?.voci;
  if (!Array.isArray(voci)) return [];
  return voci.filter(
    (v): v is Catturata =>
      typeof v === "object" &&
      v !== null &&
      ["dominio", "pacchetto", "utente", "password"].every(
        (k) => typeof (v as Record<string, unknown>)[k] === "string",
      ),
  );
}

/**
 * Saves what the service captured that is new or changed, one run at a
 * time, only with a Bunch open. Any failure ends the run silently.
 */
export async function importaDaAutofill(guscio: GuscioTelefono): Promise<void> {
  if (!ambiente.inTelefono() || importazioneInCorso) return;
  const salva = guscio.salvaCredenziali;
  if (guscio.bunchAperto() === null || salva === null) return;
  importazioneInCorso = true;
  try {
    const voci = catturate(await ambiente.invoca("autofill_da_salvare"));
    for (const v of voci) {
      const dest = destinazioneAutofill(v.dominio, v.pacchetto);
      const aperto = guscio.bunchAperto();
      if (dest === undefined || aperto === null) continue;
      const confronto = confrontaCredenzialiHost(
        aperto.login(),
        dest.host,
        v.utente,
        v.password,
        chiaveAccesso(dest.url),
      );
      if (confronto === undefined || confronto.tipo === "uguale") continue;
      await salva(dest.url, v.utente.trim(), v.password, "android");
    }
  } catch {
    // The next visible page tries again.
  } finally {
    importazioneInCorso = false;
  }
}

/** True inside the phone app, where the autofill card is shown. */
export function inTelefono(): boolean {
  return ambiente.inTelefono();
}

/** The phone's autofill state, or null when it cannot be asked. */
export async function statoAutofill(): Promise<{ disponibile: boolean; attivo: boolean } | null> {
  if (!ambiente.inTelefono()) return null;
  try {
    const r = (await ambiente.invoca("autofill_stato")) as Record<string, unknown> | null;
    return { disponibile: r?.["disponibile"] === true, attivo: r?.["attivo"] === true };
  } catch {
    return null;
  }
}

/** Opens the phone's choice of the autofill service; its failure reaches the caller. */
export async function attivaAutofill(): Promise<void> {
  if (!ambiente.inTelefono()) return;
  await ambiente.invoca("autofill_attiva");
}
