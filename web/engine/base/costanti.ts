// Every fixed label, tag, size and bound of the Bunch format in one place.
//
// The labels bind each encrypted value, signature, key derivation and hash
// input to its role, so that bytes made for one purpose can never be taken
// for another. They are part of the file format: every program that shares
// a Bunch must use exactly these bytes, and a golden test freezes them.
// Never change a value here once a Bunch exists; add a new label instead.

/** Labels of the format: ASCII, all distinct, none containing "|". */
export const etichette = Object.freeze({
  // Associated data of the six builders of the Bunch format.
  chiaveCassaforte: "morvel/v1/ad/chiave-cassaforte",
  segmento: "morvel/v1/ad/segmento",
  chiaveLogin: "morvel/v1/ad/chiave-login",
  testataLogin: "morvel/v1/ad/testata-login",
  corpoLogin: "morvel/v1/ad/corpo-login",
  /** Prefix of the text that a segment's signature covers. */
  firmaSegmento: "morvel/v1/firma/segmento",

  /** Hash input of the Bunch fingerprint shown to people. */
  improntaBunch: "morvel/v1/impronta-bunch",
  /** Hash input of the check symbols of a recovery code. */
  controlloRecupero: "morvel/v1/controllo-recupero",
  /** Associated data of the key wrapped in a recovery block. */
  recupero: "morvel/v1/ad/recupero",
  /** Contexts of the two seeds of an identity; they must differ. */
  contestoFirma: "morvel/v1/identita/firma",
  contestoBox: "morvel/v1/identita/box",

  // First element of each signed entry of the user map.
  voceFondatore: "morvel/v1/utenti/fondatore",
  voceUtente: "morvel/v1/utenti/utente",
  voceRevoca: "morvel/v1/utenti/revoca",
  voceUscita: "morvel/v1/utenti/uscita",
  vocePrima: "morvel/v1/utenti/prima",

  /** Prefix of the plaintext of a private login's sealed envelope. */
  bustaLogin: "morvel/v1/busta/chiave-login",
  /** Associated data of a deposit key pair's private half. */
  deposito: "morvel/v1/ad/deposito",
  /** Hash input of the record id that a deposit gives a new login. */
  recordDeposito: "morvel/v1/rec/deposito",
  /** Associated data of a tombstone's proof. */
  provaLapide: "morvel/v1/ad/prova-lapide",
  /** Prefix of the text that a tombstone's signature covers. */
  firmaLapide: "morvel/v1/firma/lapide",
});

/** Kind and version tags that stand in files and codes as quoted. */
export const formati = Object.freeze({
  bunch: "morvel/1",
  testata: "morvel.json",
  recupero: "morvel-recupero/1",
  accesso: "morvel-accesso/1",
  richiesta: "morvel-richiesta/1",
  deposito: "morvel-deposito/1",
  buca: "morvel-buca/1:",
  lapide: "morvel-lapide/1",
  contenitore: "morvel-file/1",
  algoritmoKdf: "argon2id13",
  /** The key file of a Bunch's deposit key pair, under `dep/`. */
  chiaviDeposito: "morvel-dep/1",
  /** The identity record a replica keeps of itself ("copia.json"). */
  identitaReplica: "morvel-copia/1",
});

/** The first bytes of a single-file container: "MORVEL-F1" and a line feed. */
export const firmaContenitore: Uint8Array = new Uint8Array([
  0x4d, 0x4f, 0x52, 0x56, 0x45, 0x4c, 0x2d, 0x46, 0x31, 0x0a,
]);

/** Argon2id parameters: passes and memory in bytes. */
export interface ParametriKdf {
  readonly ops: number;
  readonly mem: number;
}

const MiB = 1024 * 1024;

/** A new Bunch or request when the caller gives no parameters. */
export const kdfPredefinito: ParametriKdf = Object.freeze({ ops: 3, mem: 128 * MiB });
/** The lowest pair accepted anywhere. */
export const kdfMinimo: ParametriKdf = Object.freeze({ ops: 1, mem: 8192 });
/** The highest pair accepted by the derivation and by a Bunch header. */
export const kdfMassimo: ParametriKdf = Object.freeze({ ops: 64, mem: 4 * 1024 * MiB });
/** A new recovery block when the caller gives no parameters. */
export const kdfRecupero: ParametriKdf = Object.freeze({ ops: 2, mem: 64 * MiB });
/** The highest pair a recovery block may ask for: a planted block cannot stall an opening. */
export const kdfRecuperoMassimo: ParametriKdf = Object.freeze({ ops: 8, mem: 1024 * MiB });
/** The highest pair a request code (and an access block) may ask for. */
export const kdfRichiestaMassimo: ParametriKdf = Object.freeze({ ops: 12, mem: 1024 * MiB });

/** Sizes in bytes. */
export const misure = Object.freeze({
  chiave: 32,
  sale: 16,
  nonce: 24,
  tag: 16,
  /** Nonce plus tag: what encryption adds to a plaintext. */
  aggiuntaCifratura: 40,
  firma: 64,
  chiavePubblica: 32,
  sigillo: 48,
  idBunch: 16,
  idOperazione: 12,
  idRecord: 12,
  impronta: 16,
});

/**
 * No file is read whole above this, in the app (the host refuses it) or in a
 * browser (where a file beyond what the page can hold fails with the
 * browser's permission text instead): the size is checked first.
 */
export const massimoLetturaFile = 1024 * MiB;
/** How a read refused for its size says why. */
export const testoFileTroppoGrande = "file troppo grande (oltre 1 GiB)";
