// The cryptography of the engine in one import: encodings, primitives, key
// derivation (also off the page's thread), the recovery key and the
// strength estimate. The code lives in smaller modules beside this one.

export * from "./codifiche";
export * from "./primitivi";
export * from "./firme";
export * from "./derivazione";
export { preparaCripto } from "./scalda";
export * from "./recupero";
export * from "./robustezza";
export { improntaDiretta, improntaUguale, improntaUgualeByte } from "./impronta-diretta";
export { byteIdentificativo } from "./nonce";
export { cifraSegmento, type PostoSegmento, type SegmentoCifrato } from "./cifra-segmento";
export { cifraLogin, type LoginCifrato, type LoginDaCifrare } from "./cifra-login";
export {
  kdfPredefinito,
  kdfMinimo,
  kdfMassimo,
  kdfRecupero,
  kdfRecuperoMassimo,
  kdfRichiestaMassimo,
  type ParametriKdf,
} from "../base";
// The opening's derivation takes one started early for the same header when
// there is one: this export stands in for the worker's own.
export {
  anticipaDerivazione,
  derivaChiaveAsincrona,
  type DerivazioneAnticipata,
} from "./derivazione-anticipata";
