// Copies of blocks that a container read already checked against their
// names, so that writing them elsewhere need not hash them a second time.
//
// A reader hands out copies of its blocks, never its own bytes; the copy
// remembers the checked bytes and the name it was read under. Whoever holds
// the copy may change it: before the remembered hash is trusted, the copy
// is compared with the checked bytes (far cheaper than hashing), and any
// difference, another name, or bytes gone (a buffer handed away) means the
// block is hashed as any other.

import { stessiByte } from "../cripto";
import { improntaDiBlocco } from "./bunch";

const origini = new WeakMap<Uint8Array, { nome: string; dati: Uint8Array }>();

/**
 * A copy of a block's bytes that `improntaControllata` recognises. Only for
 * bytes already checked against the hash their name carries.
 */
export function copiaControllata(nome: string, dati: Uint8Array): Uint8Array {
  const copia = dati.slice();
  if (improntaDiBlocco(nome) !== undefined) origini.set(copia, { nome, dati });
  return copia;
}

/**
 * The hash the name carries when `dati` is an unchanged copy of bytes
 * checked under that very name, else undefined (the caller hashes them).
 */
export function improntaControllata(nome: string, dati: Uint8Array): string | undefined {
  const origine = origini.get(dati);
  if (origine === undefined || origine.nome !== nome || !stessiByte(origine.dati, dati)) {
    return undefined;
  }
  return improntaDiBlocco(nome);
}
