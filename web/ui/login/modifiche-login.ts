// What each single change of the detail saves: a deep copy of the stored
// body or header with the one change made, so the shown version is never
// touched until the manager has written the new one.

import {
  dichiaraObsoleto,
  rimettiInUso,
  sostituisciElemento,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "../../engine/formato";

/** The body with element `id` replaced by a new value; the old one is obsolete from `dal`. */
export function corpoSostituito(
  corpo: CorpoLogin,
  id: string,
  dal: string,
  valore: string,
  nota: string,
  t: string,
): { corpo: CorpoLogin; nuovo: Elemento } {
  const copia = structuredClone(corpo);
  const nuovo = sostituisciElemento(copia, id, dal, valore, t);
  nuovo.nota = nota.trim();
  return { corpo: copia, nuovo };
}

/** The body with element `id` declared obsolete from `dal`. */
export function corpoConObsoleto(
  corpo: CorpoLogin,
  id: string,
  dal: string,
  t: string,
): CorpoLogin {
  const copia = structuredClone(corpo);
  const e = copia.elementi.find((x) => x.id === id);
  if (e === undefined) throw new Error("Elemento inesistente.");
  dichiaraObsoleto(e, dal, t);
  return copia;
}

/** The body with obsolete element `id` back in use as a new element. */
export function corpoRimessoInUso(corpo: CorpoLogin, id: string, t: string): CorpoLogin {
  const copia = structuredClone(corpo);
  rimettiInUso(copia, id, t);
  return copia;
}

/**
 * The header declared obsolete at `t`, from `dal` when known ("" = not
 * known), or, with `obsoleto` false, back in use.
 */
export function testataObsoleta(
  testata: TestataLogin,
  obsoleto: boolean,
  dal: string,
  t: string,
): TestataLogin {
  const copia = structuredClone(testata);
  if (!obsoleto) delete copia.obsoleto;
  else copia.obsoleto = dal === "" ? { dichiarato: t } : { dal, dichiarato: t };
  return copia;
}
