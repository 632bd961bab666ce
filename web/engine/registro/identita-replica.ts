// The identity of a replica: a random id written once into the replica
// itself ("copia.json"), that tells replicas apart even when one is reached
// through different paths on different devices, and shows when a file was
// copied by hand (two replicas with one identity). Synchronisation never
// copies it, so a replica made from another gets an identity of its own.

import { formati } from "../base";
import { aBase64url, decodificaUtf8, jsonBlocco } from "../cripto";
import type { Luogo } from "../luoghi";

export const NOME_IDENTITA = "copia.json";
export const FORMATO_IDENTITA = formati.identitaReplica;

export interface RecordIdentita {
  formato: string;
  cassaforte: string;
  copia: string;
  creata: string;
}

async function leggiIdentita(luogo: Luogo, idBunch: string): Promise<string | null | undefined> {
  const dati = await luogo.leggi(NOME_IDENTITA);
  if (dati === null) return undefined;
  try {
    const r = JSON.parse(decodificaUtf8(dati)) as Partial<RecordIdentita> | null;
    if (
      r !== null &&
      typeof r === "object" &&
      r.formato === FORMATO_IDENTITA &&
      r.cassaforte === idBunch &&
      typeof r.copia === "string"
    ) {
      return r.copia;
    }
  } catch {
    // Bytes that do not parse: not an identity of this Bunch.
  }
  return null;
}

/**
 * The identity of the replica in a place, or null. With `crea`, a replica
 * without one gets a new identity, written only if none exists, then read
 * back, so that when two devices create it at once both answer the one
 * written first. An identity that is there but not valid for this Bunch is
 * never replaced: the replica then has none. Place failures reach the caller.
 */
export async function identitaReplica(
  luogo: Luogo,
  idBunch: string,
  crea: boolean,
  casuali: (n: number) => Uint8Array,
  adesso: () => number = Date.now,
): Promise<string | null> {
  const letta = await leggiIdentita(luogo, idBunch);
  if (letta !== undefined) return letta;
  if (!crea) return null;
  const record: RecordIdentita = {
    formato: FORMATO_IDENTITA,
    cassaforte: idBunch,
    copia: aBase64url(casuali(9)),
    creata: new Date(adesso()).toISOString(),
  };
  await luogo.scriviSeNonEsiste(NOME_IDENTITA, jsonBlocco(record));
  luogo.rinfresca?.();
  return (await leggiIdentita(luogo, idBunch)) ?? null;
}
