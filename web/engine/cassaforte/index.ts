// The open Bunch: its state, reading, writing and deposits, composed by
// `Cassaforte`. Users, access blocks and private logins will land here.
// Callers use the class; the reading and writing functions stay inside.

export * from "./cassaforte";
export * from "./candidati-recupero";
export type {
  ChiaveEpoca,
  MetaSegmento,
  OpSegmento,
  OpzioniCassaforte,
  PoliticaSegmenti,
} from "./stato-cassaforte";
export { motivi, type StatoRecord, type VoceElenco } from "./cassaforte-lettura";
export type { VoceStoria, VoceVersione } from "./storia-record";
export type { OpzioniOp, Segmento, VoceDaSalvare } from "./cassaforte-scrittura";
export { scriviDeposito, apriDeposito, TESTO_RIFIUTATO, TESTO_SOLO_AMMINISTRA } from "./depositi";
export {
  formatoChiaviDeposito,
  chiaviDeposito,
  chiavePerDepositare,
  codiceBuca,
  ErrorePiuChiaviDeposito,
  TESTO_CHIAVE_ESTRANEA,
  type ChiaveDepositoRicordata,
  type FileChiaviDeposito,
  type VerificaChiave,
} from "./chiave-deposito";
export {
  LIMITI_GIRO,
  type AttesaDepositi,
  type DepositoDaConfermare,
  type LimitiGiro,
  type RisultatoDepositi,
} from "./giro-depositi";
export {
  leggiCodiceBuca,
  normalizzaDeposito,
  type Deposito,
  type Esito,
  type VoceDeposito,
} from "./deposito-formato";
export type { Cambio } from "./piano";
export {
  blocchiRicordati,
  leggiMemoria,
  riassuntoSegmenti,
  segmentiPersi,
  unisciMemoria,
  type MemoriaBunch,
  type VistiSegmenti,
} from "./memoria";
