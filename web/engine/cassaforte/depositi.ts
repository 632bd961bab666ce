// The Bunch's deposit key pair: what lets anyone who can write into a place
// drop logins for the Bunch without its password. The pair lives in the
// place under `dep/`, its private half encrypted with the epoch-0 Bunch key.

import { etichette, formati, misure } from "../base";
import {
  aBase64url,
  azzera,
  cifra,
  daBase64url,
  decifra,
  decodificaUtf8,
  improntaHex,
  jsonBlocco,
  nuovaCoppiaBox,
  type CoppiaChiavi,
} from "../cripto";
import type { Luogo } from "../luoghi";
import type { StatoCassaforte } from "./stato-cassaforte";

export const formatoChiaviDeposito = formati.chiaviDeposito;

export interface FileChiaviDeposito {
  formato: string;
  cassaforte: string;
  pubblica: string;
  privata: string;
}

export function datiAssociatiDeposito(idBunch: string): string {
  return etichette.deposito + "|" + idBunch;
}

const formaNome = /^[0-9a-f]{32}\.json$/;

/** The deposit key files under `dep/`, in name order; anything unreadable is skipped. */
export async function chiaviDeposito(
  luogo: Luogo,
): Promise<{ nome: string; file: FileChiaviDeposito }[]> {
  let nomi: string[];
  try {
    nomi = await luogo.elenca("dep");
  } catch {
    return [];
  }
  const trovati: { nome: string; file: FileChiaviDeposito }[] = [];
  for (const nome of nomi.filter((n) => formaNome.test(n)).sort()) {
    try {
      const dati = await luogo.leggi("dep/" + nome);
      if (dati === null || improntaHex(dati) + ".json" !== nome) continue;
      const o = JSON.parse(decodificaUtf8(dati)) as Partial<FileChiaviDeposito> | null;
      if (o?.formato !== formatoChiaviDeposito) continue;
      if (typeof o.pubblica !== "string" || typeof o.privata !== "string") continue;
      trovati.push({ nome: "dep/" + nome, file: o as FileChiaviDeposito });
    } catch {
      // a damaged or foreign file is not a key file
    }
  }
  return trovati;
}

/** Loads the deposit key pairs that the Bunch key opens, creating the key file on first use. */
export async function preparaDepositi(c: StatoCassaforte): Promise<void> {
  c.controllaAperta();
  const coppie: CoppiaChiavi[] = [];
  for (const { file } of await chiaviDeposito(c.luogo)) {
    if (file.cassaforte !== c.id) continue;
    try {
      const pubblica = daBase64url(file.pubblica);
      const privata = decifra(c.chiave, daBase64url(file.privata), datiAssociatiDeposito(c.id));
      if (pubblica.length !== misure.chiavePubblica || privata.length !== misure.chiave) {
        azzera(privata);
        continue;
      }
      coppie.push({ pubblica, privata });
    } catch {
      // a key file this Bunch key does not open is someone else's
    }
  }
  if (coppie.length === 0) {
    const nuova = nuovaCoppiaBox();
    const file: FileChiaviDeposito = {
      formato: formatoChiaviDeposito,
      cassaforte: c.id,
      pubblica: aBase64url(nuova.pubblica),
      privata: aBase64url(cifra(c.chiave, nuova.privata, datiAssociatiDeposito(c.id))),
    };
    const dati = jsonBlocco(file);
    try {
      await c.luogo.scriviSeNonEsiste("dep/" + improntaHex(dati) + ".json", dati);
    } catch (e) {
      azzera(nuova.privata);
      throw e;
    }
    coppie.push(nuova);
  }
  for (const vecchia of c.coppie) azzera(vecchia.privata);
  c.coppie = coppie;
}
