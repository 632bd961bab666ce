// What the received-deposits dialog shows, as plain values: the outcomes
// of the applied deposits and the deposits waiting for the owner's word.
// Deposits come from whoever can write into a Bunch's place, so every
// field is checked here and shown as text only.

/** One applied (or failed, or refused) deposit, as the dialog shows it. */
export interface EsitoMostrato {
  icona: "error" | "move_to_inbox";
  da: string;
  creato: string;
  errore: string | null;
  creati: number;
  aggiornati: number;
  /** "code: reason" for each refused login. */
  rifiutati: string[];
}

/** One deposit that would change logins already there. */
export interface AttesaMostrata {
  nome: string;
  da: string;
  creato: string;
  /** "code: attribute, element…" for each login it would change; never values. */
  cambi: string[];
  /** Codes of the logins it would create. */
  creati: string[];
}

function oggetto(x: unknown): Record<string, unknown> | null {
  return typeof x === "object" && x !== null && !Array.isArray(x)
    ? (x as Record<string, unknown>)
    : null;
}

function testo(x: unknown): string {
  return typeof x === "string" ? x : "";
}

function testi(x: unknown): string[] {
  return Array.isArray(x) ? x.filter((s): s is string => typeof s === "string") : [];
}

function conta(x: unknown): number {
  return Array.isArray(x) ? x.length : 0;
}

/** The outcomes in the order given (the engine's, newest first); malformed ones left out. */
export function esitiMostrati(esiti: readonly unknown[]): EsitoMostrato[] {
  return esiti.flatMap((x) => {
    const e = oggetto(x);
    if (e === null) return [];
    const errore = typeof e.errore === "string" && e.errore !== "" ? e.errore : null;
    const rifiutati = Array.isArray(e.rifiutati)
      ? e.rifiutati.flatMap((r) => {
          const o = oggetto(r);
          return o === null ? [] : [`${testo(o.codice)}: ${testo(o.motivo)}`];
        })
      : [];
    return [
      {
        icona: errore !== null ? "error" : "move_to_inbox",
        da: testo(e.da) || "?",
        creato: testo(e.creato),
        errore,
        creati: conta(e.creati),
        aggiornati: conta(e.aggiornati),
        rifiutati,
      },
    ];
  });
}

/** The refused logins as one line, or "" when none was refused. */
export function rigaRifiutati(e: EsitoMostrato): string {
  return e.rifiutati.join(" · ");
}

/** The waiting deposits that carry a name to confirm or refuse them by. */
export function attesaMostrata(attesa: readonly unknown[]): AttesaMostrata[] {
  return attesa.flatMap((x) => {
    const a = oggetto(x);
    if (a === null || typeof a.nome !== "string" || a.nome === "") return [];
    const cambi = Array.isArray(a.cambi)
      ? a.cambi.flatMap((c) => {
          const o = oggetto(c);
          if (o === null) return [];
          const cosa = [...testi(o.attributi), ...testi(o.elementi)];
          const codice = testo(o.codice) || "?";
          return [cosa.length > 0 ? `${codice}: ${cosa.join(", ")}` : codice];
        })
      : [];
    return [
      {
        nome: a.nome,
        da: testo(a.da) || "?",
        creato: testo(a.creato),
        cambi,
        creati: testi(a.creati),
      },
    ];
  });
}

/** The replicas a deposit is written to, in order: the active ones, the preferred first. */
export function copieDaProvare<
  T extends { id: string; dissociata?: boolean; lapide?: unknown },
>(v: { copie: readonly T[]; copiaPreferita?: string }): T[] {
  const attive = v.copie.filter((c) => c.dissociata !== true && c.lapide === undefined);
  const i = attive.findIndex((c) => c.id === v.copiaPreferita);
  if (i > 0) attive.unshift(...attive.splice(i, 1));
  return attive;
}

/**
 * Whether a failed write is a reason to try the next replica: one that
 * cannot be reached, refuses permission or is missing. Anything else (a
 * Bunch that takes no deposits, a file too big) would fail everywhere.
 */
export function provaLaProssima(e: unknown): boolean {
  return e instanceof Error && /raggiung|permess|not found|non trovat/i.test(e.message);
}

// What the applying side takes in one deposit (the receiving engine's caps).
const MASSIMO_VOCI_DEPOSITO = 10_000;
const MASSIMO_BYTE_DEPOSITO = 16 * 1024 * 1024;

/**
 * Whether a file's entries are over those caps: refused here, before
 * anything is written, since a deposit the receiver records as failed is
 * lost to it.
 */
export function troppoPerDeposito(voci: number, byteTesto: number): boolean {
  return voci > MASSIMO_VOCI_DEPOSITO || byteTesto > MASSIMO_BYTE_DEPOSITO;
}
