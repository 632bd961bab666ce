// The error classes of the engine, one per area. Each carries an Italian
// sentence that the screens show as it stands; callers tell the areas apart
// by class (or by `name`, which survives a trip through a worker or a log).

const MESSAGGIO_DECIFRATURA = "Decifratura non riuscita: password sbagliata o dati alterati.";

/**
 * A decryption or a sealed box that does not open: wrong key, wrong
 * associated data or altered bytes. Only the two opening primitives raise
 * it; callers turn it into their own sentence ("Password sbagliata.").
 */
export class ErroreCifratura extends Error {
  override name = "ErroreCifratura";
  constructor(messaggio: string = MESSAGGIO_DECIFRATURA) {
    super(messaggio);
  }
}

/** A malformed request code or a bad name in one. */
export class ErroreUtenti extends Error {
  override name = "ErroreUtenti";
}

/** A login that breaks the rules of its history or of its fields. */
export class ErroreLogin extends Error {
  override name = "ErroreLogin";
}

/** A refusal of the open Bunch or of the manager, shown to the user as is. */
export class ErroreCassaforte extends Error {
  override name = "ErroreCassaforte";
}

/**
 * The first opening of an invited user on this device: the founder's key
 * fingerprint must be compared aloud before the Bunch may be trusted.
 */
export class ErroreFondatoreDaConfermare extends ErroreCassaforte {
  override name = "ErroreFondatoreDaConfermare";
  readonly impronta: string;
  readonly radice: string;
  constructor(impronta: string, radice: string) {
    super(
      "Primo ingresso su questo dispositivo: confronta a voce con chi ti ha invitato " +
        "l'impronta del fondatore " +
        impronta +
        " prima di aprire.",
    );
    this.impronta = impronta;
    this.radice = radice;
  }
}

/**
 * An invited user's password opened none of the first salt groups of the
 * access blocks, and more are left: a planted crowd of blocks may hide the
 * real one, so the user chooses whether to wait for the rest.
 */
export class ErroreAltriAccessi extends ErroreCassaforte {
  override name = "ErroreAltriAccessi";
  readonly restanti: number;
  constructor(restanti: number) {
    super(
      "Password sbagliata, oppure il tuo accesso è fra altri " +
        restanti +
        " gruppi (qualche secondo ciascuno).",
    );
    this.restanti = restanti;
  }
}

/**
 * Any failure of a place or of a replica file. `causa` keeps the underlying
 * error or native rejection text, so that code can classify it.
 */
export class ErroreLuogo extends Error {
  override name = "ErroreLuogo";
  readonly causa: unknown;
  constructor(messaggio: string, causa?: unknown) {
    super(messaggio);
    this.causa = causa;
  }
}

/**
 * The words that mark a replica file damaged in its middle: only the user
 * can repair it, so its failure never holds the exit, and the Bunch is read
 * and written through the other replicas meanwhile.
 */
export const segnoReplicaDanneggiata = "è danneggiato in mezzo";

export function testoReplicaDanneggiata(descrizione: string): string {
  return `Il file «${descrizione}» ${segnoReplicaDanneggiata} (blocchi guasti fra blocchi sani): non ci scrivo, per non perdere nulla. Il Bunch resta in uso dalle altre repliche; ripara questa con «Verifica e ripara» o toglila dall'elenco.`;
}

export function eReplicaDanneggiata(testo: string | undefined): boolean {
  return testo !== undefined && testo.includes(segnoReplicaDanneggiata);
}

/** The tombstone record that stands where a deleted Bunch's replica was. */
export interface RecordLapide {
  formato: string;
  bunch: string;
  etichetta: string;
  quando: string;
  dispositivo: string;
  nomeDispositivo: string;
  testata?: object;
  prova: string;
  firma?: string;
  chiaveFirma?: string;
}

function dueCifre(n: number): string {
  return String(n).padStart(2, "0");
}

/**
 * A tombstone time as the user reads it: local day/month/year hours:minutes.
 * A text that is not a time is shown as it stands rather than as "NaN".
 */
export function dataLapide(quando: string): string {
  const d = new Date(quando);
  if (typeof quando !== "string" || quando.trim() === "" || Number.isNaN(d.getTime())) {
    return String(quando);
  }
  return (
    dueCifre(d.getDate()) +
    "/" +
    dueCifre(d.getMonth() + 1) +
    "/" +
    String(d.getFullYear()).padStart(4, "0") +
    " " +
    dueCifre(d.getHours()) +
    ":" +
    dueCifre(d.getMinutes())
  );
}

/** A write met a tombstone: the Bunch was deleted elsewhere. */
export class ErroreLapide extends Error {
  override name = "ErroreLapide";
  readonly lapide: RecordLapide;
  constructor(lapide: RecordLapide) {
    super(
      "Il Bunch «" +
        lapide.etichetta +
        "» è stato cancellato da «" +
        lapide.nomeDispositivo +
        "» il " +
        dataLapide(lapide.quando) +
        ": questa replica è una lapide.",
    );
    this.lapide = lapide;
  }
}
