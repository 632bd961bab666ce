// The checks of a change of permissions, made before anything is signed.
// The open Bunch gathers the facts (who wrote which shared version or
// deposit) and writes the entries; what may change, and who must be signed
// again with it, is decided here.

import { ErroreCassaforte } from "../base";
import { ID_FONDATORE } from "./impronte";
import { permessiDi } from "./politica";
import type { Permessi, StatoUtenti, UtenteRisolto } from "./risoluzione";

export const messaggiPermessi = Object.freeze({
  nonAmministri: "Solo chi amministra cambia i permessi.",
  nonTrovato: "Utente non trovato (o non modificabile).",
  propri: "Non puoi cambiare i tuoi permessi.",
  haAgito: (nome: string): string =>
    `«${nome}» ha già agito da amministratore: togliergli «Amministra» annullerebbe quello che ha fatto. Se serve, revocalo.`,
});

export interface PianoPermessi {
  /** The user whose permissions change. */
  utente: UtenteRisolto;
  permessi: Permessi;
  /** The people that user admitted, to sign again unchanged with the same time. */
  daRifirmare: UtenteRisolto[];
}

/**
 * Plans a change of permissions by `mioId`. `autoriAmministrativi` holds
 * the ids of the authors of what only an administrator may write and what
 * counts today (shared logins' current versions, counted deposit versions);
 * the authors of accepted revocations are read from the resolution. Taking
 * `amministra` from one of them would make the resolution drop what they
 * did, so it is refused: revoking them is the way.
 */
export function pianoCambioPermessi(
  stato: StatoUtenti,
  mioId: string,
  idUtente: string,
  permessi: Permessi,
  autoriAmministrativi: ReadonlySet<string> = new Set(),
): PianoPermessi {
  if (!permessiDi(stato, mioId).amministra) {
    throw new ErroreCassaforte(messaggiPermessi.nonAmministri);
  }
  if (idUtente === mioId) throw new ErroreCassaforte(messaggiPermessi.propri);
  const u = stato.utenti.find((x) => x.id === idUtente);
  if (
    !u ||
    u.id === ID_FONDATORE ||
    u.fondatore ||
    u.revocato ||
    u.uscito ||
    u.sale === undefined ||
    u.firmaRichiesta === undefined
  ) {
    throw new ErroreCassaforte(messaggiPermessi.nonTrovato);
  }
  const nuovi: Permessi = {
    invita: permessi.invita === true,
    amministra: permessi.amministra === true,
  };
  if (u.permessi.amministra && !nuovi.amministra) {
    const haRevocato = stato.revoche.some((r) => r.da === u.id && r.chiaveDa === u.chiave);
    if (haRevocato || autoriAmministrativi.has(u.id)) {
      throw new ErroreCassaforte(messaggiPermessi.haAgito(u.nome));
    }
  }
  const toglie =
    (u.permessi.invita && !nuovi.invita) || (u.permessi.amministra && !nuovi.amministra);
  const daRifirmare = toglie
    ? stato.utenti.filter(
        (x) =>
          x.da === u.id &&
          !x.fondatore &&
          !x.revocato &&
          !x.uscito &&
          x.sale !== undefined &&
          x.firmaRichiesta !== undefined,
      )
    : [];
  return { utente: u, permessi: nuovi, daRifirmare };
}
