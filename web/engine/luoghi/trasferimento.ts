// A whole replica as one container, to carry it by hand.

import { ErroreLuogo } from "../base";
import { percorsoValido, scriviContenitore, type Blocco } from "../formato";
import { FileReplica, nomeCopiaBlocco, nomeTestataBlocco } from "./file-replica";
import type { Luogo } from "./luogo";

const cartelleTrasferite = ["seg", "dep", "in", "acc"] as const;

/**
 * One container holding a whole replica, to carry it by hand. The replica
 * identity never travels: a copy made from it is a new replica.
 */
export async function fileTrasferimento(luogo: Luogo): Promise<Uint8Array> {
  if (luogo instanceof FileReplica) return luogo.esportaSenza([nomeCopiaBlocco]);
  const testata = await luogo.leggi(nomeTestataBlocco);
  if (testata === null) throw new ErroreLuogo("In questa replica non c'è un Bunch.");
  const blocchi: Blocco[] = [{ nome: nomeTestataBlocco, dati: testata }];
  for (const cartella of cartelleTrasferite) {
    for (const nome of await luogo.elenca(cartella)) {
      const percorso = `${cartella}/${nome}`;
      if (!percorsoValido(percorso)) continue;
      const dati = await luogo.leggi(percorso);
      if (dati !== null) blocchi.push({ nome: percorso, dati });
    }
  }
  return scriviContenitore(blocchi);
}
