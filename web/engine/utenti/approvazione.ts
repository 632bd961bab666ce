// The checks of an approval, made before anything is written. The open
// Bunch reads the code and checks the request itself (fingerprint, weight)
// before it finds its own signer or turns users on, so a refused request
// leaves a single-owner Bunch as it was; then it asks here whether it may
// go on and what it must write.

import { ErroreCassaforte } from "../base";
import { ID_FONDATORE, improntaChiave, idUtenteDa, normalizzaImpronta } from "./impronte";
import { permessiDi } from "./politica";
import type { Richiesta } from "./richiesta";
import type { Permessi, StatoUtenti, UtenteRisolto } from "./risoluzione";

/**
 * The heaviest derivation an invited opening makes: a request above it
 * would admit someone who could never open the Bunch.
 */
export const kdfInvitoMassimo = Object.freeze({ ops: 6, mem: 256 * 1024 * 1024 });

export const messaggiApprovazione = Object.freeze({
  impronta:
    "L'impronta non corrisponde a quella della richiesta: non approvare (il codice potrebbe non essere della persona giusta).",
  pesante: "La richiesta chiede una derivazione troppo pesante: fattene mandare una nuova.",
  nonInvita: "Non hai il permesso di invitare in questo Bunch.",
  oltre: "Non puoi dare permessi che non hai.",
  dopoRevoca: "Dopo una revoca solo chi amministra può far entrare qualcuno.",
  tolto:
    "Questa richiesta è di chi è già stato tolto (o è uscito): per rientrare serve una richiesta nuova.",
  giaDentro: (nome: string): string => `«${nome}» è già nel Bunch.`,
  primoInvito: "Il primo invito lo fa il fondatore.",
});

export type PianoApprovazione =
  /** A new user: write the access block and the map entries (with the earlier-segments list when `conPrima`). */
  | { tipo: "nuovo"; id: string; permessi: Permessi; conPrima: boolean }
  /** Already a user but without a usable block of the current epoch: write only the block. */
  | { tipo: "soloBlocco"; utente: UtenteRisolto };

/**
 * What is checked of the request alone, before anything else: the
 * fingerprint read aloud, and a derivation the invited opening will make.
 */
export function controllaRichiesta(richiesta: Richiesta, impronta: string): void {
  if (normalizzaImpronta(impronta) !== normalizzaImpronta(improntaChiave(richiesta.pubFirma))) {
    throw new ErroreCassaforte(messaggiApprovazione.impronta);
  }
  if (richiesta.ops > kdfInvitoMassimo.ops || richiesta.mem > kdfInvitoMassimo.mem) {
    throw new ErroreCassaforte(messaggiApprovazione.pesante);
  }
}

/**
 * Plans the approval of a checked request by `mioId`. `epoca` is the
 * current key epoch; `haBloccoAttuale` tells whether a user already has a
 * usable block of it (an approval whose block write failed is approved
 * again that way).
 */
export function pianoApprovazione(
  stato: StatoUtenti,
  mioId: string,
  richiesta: Richiesta,
  impronta: string,
  permessi: Permessi,
  epoca: number,
  haBloccoAttuale: (id: string) => boolean = () => true,
): PianoApprovazione {
  controllaRichiesta(richiesta, impronta);
  const miei = permessiDi(stato, mioId);
  if (!miei.invita && !miei.amministra) throw new ErroreCassaforte(messaggiApprovazione.nonInvita);
  const nuovi: Permessi = {
    invita: permessi.invita === true,
    amministra: permessi.amministra === true,
  };
  if (!miei.amministra && (nuovi.amministra || (nuovi.invita && !miei.invita))) {
    throw new ErroreCassaforte(messaggiApprovazione.oltre);
  }
  // After a revocation only an administrator hands out the later epochs'
  // keys: an inviter's block would carry epoch 0 alone.
  if (epoca > 0 && !miei.amministra) throw new ErroreCassaforte(messaggiApprovazione.dopoRevoca);
  const id = idUtenteDa(richiesta.pubFirma);
  const esistente = stato.utenti.find(
    (u) => !u.fondatore && (u.id === id || u.chiave === richiesta.pubFirma),
  );
  if (esistente) {
    if (esistente.revocato || esistente.uscito) {
      throw new ErroreCassaforte(messaggiApprovazione.tolto);
    }
    if (!haBloccoAttuale(esistente.id)) return { tipo: "soloBlocco", utente: esistente };
    throw new ErroreCassaforte(messaggiApprovazione.giaDentro(esistente.nome));
  }
  const conPrima = stato.prima === undefined;
  if (conPrima && mioId !== ID_FONDATORE) {
    throw new ErroreCassaforte(messaggiApprovazione.primoInvito);
  }
  return { tipo: "nuovo", id, permessi: nuovi, conPrima };
}
