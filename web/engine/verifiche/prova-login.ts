// Small logins for the tests of this folder.

import { corpoVuoto, testataVuota, type Elemento, type TestataLogin } from "../formato";
import type { LoginLetto } from "./rapporto";

let ultimo = 0;

/** An element; `segreto: true` and `inserito` as given, the rest plain. */
export function el(etichetta: string, valore: string, extra: Partial<Elemento> = {}): Elemento {
  return {
    id: `e${++ultimo}`,
    etichetta,
    valore,
    modo: "chiaro",
    segreto: false,
    nota: "",
    inserito: "2024-01-01T00:00:00.000Z",
    ...extra,
  };
}

export const segreto = (etichetta: string, valore: string, extra: Partial<Elemento> = {}) =>
  el(etichetta, valore, { segreto: true, ...extra });

/** A login whose attributes are those given (the rest empty). */
export function login(
  rec: string,
  attributi: Partial<Record<"descrizione" | "utente" | "urlAccesso" | "secondoLivello", string>>,
  elementi: Elemento[],
  extra: Partial<TestataLogin> = {},
): LoginLetto {
  const testata = {
    ...testataVuota("2024-01-01T00:00:00.000Z"),
    codice: rec.toUpperCase(),
    ...extra,
  };
  for (const [k, v] of Object.entries(attributi)) {
    testata.attr[k as keyof typeof attributi] = { v, t: testata.creato };
  }
  return { rec, testata, corpo: { ...corpoVuoto(), elementi } };
}
