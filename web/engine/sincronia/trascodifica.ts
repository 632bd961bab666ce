// Rebuilding an open Bunch as a new one under another password: a new id,
// salt and key, the logins as they read now (without their history), and
// the favourites. The result is one container, ready to be written over
// every single-file replica.

import { Cassaforte, type VoceDaSalvare } from "../cassaforte";
import type { ParametriKdf } from "../base";
import { FileMemoria, FileReplica, nomeCopiaBlocco } from "../luoghi";

export interface OpzioniTrascodifica {
  password: string;
  dispositivo: string;
  kdf?: ParametriKdf;
  etichetta?: string;
}

export interface RisultatoTrascodifica {
  /** The new Bunch as one container, without a replica identity. */
  file: Uint8Array;
  idNuovo: string;
  login: number;
  eliminatiLasciati: number;
}

/** What of the open Bunch the transcoding reads. */
export type CassaforteDaTrascodificare = Pick<
  Cassaforte,
  "testata" | "elenco" | "testataLogin" | "corpo" | "mappa"
>;

export async function trascodificaBunch(
  vecchia: CassaforteDaTrascodificare,
  opzioni: OpzioniTrascodifica,
): Promise<RisultatoTrascodifica> {
  const luogo = new FileReplica(new FileMemoria({ nome: "trascodifica" }), {
    attendi: async () => {},
  });
  const dati = {
    etichetta: opzioni.etichetta ?? vecchia.testata.etichetta,
    password: opzioni.password,
    dispositivo: opzioni.dispositivo,
    ...(opzioni.kdf !== undefined ? { kdf: opzioni.kdf } : {}),
  };
  const nuova = await Cassaforte.crea(luogo, dati);
  const idNuovo = nuova.id;
  let salvati = 0;
  let eliminatiLasciati = 0;
  try {
    const voci: VoceDaSalvare[] = [];
    for (const v of vecchia.elenco(true)) {
      if (v.eliminato) {
        eliminatiLasciati++;
        continue;
      }
      const testata = vecchia.testataLogin(v.rec);
      const corpo = vecchia.corpo(v.rec);
      if (testata === null || corpo === null) continue;
      voci.push({ rec: null, testata, corpo });
    }
    if (voci.length > 0) await nuova.salvaMolti(voci);
    salvati = voci.length;
    const preferenze = vecchia.mappa("preferenze");
    if (preferenze.size > 0) await nuova.scriviMappa("preferenze", Object.fromEntries(preferenze));
  } finally {
    nuova.chiudi();
  }

  const prova = await Cassaforte.apri(luogo, opzioni.password, opzioni.dispositivo);
  let contati: number;
  try {
    contati = prova.elenco().length;
  } finally {
    prova.chiudi();
  }
  if (contati !== salvati) {
    throw new Error(`Trascodifica incompleta: ${contati} login invece di ${salvati}.`);
  }
  return {
    file: await luogo.esportaSenza([nomeCopiaBlocco]),
    idNuovo,
    login: salvati,
    eliminatiLasciati,
  };
}
