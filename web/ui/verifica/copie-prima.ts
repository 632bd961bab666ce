// The copies of the files as they were before a repair: on the disk they
// are written and read back before any replica is touched, each under a
// name that no write can take from another file.

import { improntaHex } from "../../engine/cripto";
import type { CopiaPrima } from "./riparazione";

/** How many names are tried for one copy: the plain one, then "-2" to "-49". */
const candidati = 49;

/** The Bunch's name made safe for a file name. */
function baseNome(nomeBunch: string): string {
  const base = nomeBunch
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 40);
  return base || "bunch";
}

/** "Casa_prima-della-riparazione_2026-12-13_08-05-09_1.morvel". */
export function nomeCopiaPrima(nomeBunch: string, marca: string, numero: number): string {
  return `${baseNome(nomeBunch)}_prima-della-riparazione_${marca}_${numero}.morvel`;
}

/** The disk as the copies need it: compare-and-append at 0 over a length of 0, and a read. */
export interface DiscoCopie {
  /** Creates the file with the bytes only when it is absent or empty; false otherwise. */
  creaSeVuoto(percorso: string, dati: Uint8Array): Promise<boolean>;
  leggi(percorso: string): Promise<Uint8Array | null>;
}

const norma = (p: string) => p.replace(/[\\/]+/g, "/").replace(/\/$/, "");

/**
 * Whether the folder holds a replica of the Bunch: a copy there would pass
 * for a conflict copy of that replica.
 */
export function cartellaConReplica(cartella: string, riferimenti: readonly string[]): boolean {
  const c = norma(cartella);
  return riferimenti.some((rif) => {
    const r = norma(rif);
    return r === c || r.slice(0, r.lastIndexOf("/")) === c;
  });
}

/**
 * Writes every copy into the folder and reads it back; answers their
 * paths. Throws when one cannot be written or does not read back as it
 * was, so that no repair starts.
 */
export async function scriviCopiePrima(
  disco: DiscoCopie,
  cartella: string,
  nomeBunch: string,
  marca: string,
  copie: readonly CopiaPrima[],
): Promise<string[]> {
  const percorsi: string[] = [];
  for (const [i, copia] of copie.entries()) {
    const nome = nomeCopiaPrima(nomeBunch, marca, i + 1).slice(0, -".morvel".length);
    let percorso: string | null = null;
    for (let n = 1; n <= candidati && percorso === null; n++) {
      const prova = `${norma(cartella)}/${nome}${n === 1 ? "" : "-" + n}.morvel`;
      if (await disco.creaSeVuoto(prova, copia.dati)) percorso = prova;
    }
    if (percorso === null) {
      throw new Error("Nessun nome libero per la copia di «" + copia.descrizione + "»");
    }
    const riletta = await disco.leggi(percorso);
    if (riletta === null || improntaHex(riletta) !== improntaHex(copia.dati)) {
      throw new Error("La copia «" + percorso + "» riletta non coincide con il file");
    }
    percorsi.push(percorso);
  }
  return percorsi;
}
