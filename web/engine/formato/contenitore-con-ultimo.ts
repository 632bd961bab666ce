// A whole container whose last block is written straight into its place.
//
// A new Bunch made by a transcoding is one container: a few small blocks,
// then one segment that carries every login (about 10 MB for 10,000). Its
// bytes come out of libsodium's heap already named by their hash; framed
// the usual way they would be copied out of the heap, hashed again for the
// frame's header and copied once more into the container. Here the frame's
// header is made from the name, length and hash already known, and the
// caller copies the bytes once, from where they lie into their place.

import { firmaContenitore } from "../base";
import { corniciUnite, testoIntestazione } from "./contenitore";
import type { Blocco } from "./percorsi";

/** The last block: its name, the length of its bytes and their hash (the frame's "h"). */
export interface UltimoBlocco {
  nome: string;
  lunghezza: number;
  impronta: string;
}

/**
 * A container of `blocchi` then `ultimo`, with the last block's place left
 * for the caller to fill: once `posto` holds exactly the bytes whose hash is
 * `impronta`, `file` is the same bytes as `scriviContenitore([...blocchi,
 * last])`. The last block must bear a name that none of `blocchi` bears
 * (the caller's to check).
 */
export function contenitoreConUltimo(
  blocchi: readonly Blocco[],
  ultimo: UltimoBlocco,
): { file: Uint8Array; posto: Uint8Array } {
  const prima = corniciUnite(blocchi, firmaContenitore);
  const intestazione = testoIntestazione(ultimo.nome, ultimo.lunghezza, ultimo.impronta);
  const inizioDati = prima.length + 4 + intestazione.length;
  const file = new Uint8Array(inizioDati + ultimo.lunghezza);
  file.set(prima, 0);
  new DataView(file.buffer).setUint32(prima.length, intestazione.length, false);
  const p = prima.length + 4;
  if (typeof intestazione === "string") {
    for (let j = 0; j < intestazione.length; j++) file[p + j] = intestazione.charCodeAt(j);
  } else {
    file.set(intestazione, p);
  }
  return { file, posto: file.subarray(inizioDati) };
}
