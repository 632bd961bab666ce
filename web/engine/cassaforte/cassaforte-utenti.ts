// The members of the open Bunch that write about users and key epochs,
// over the state that resolves them. Each one only forwards to the module
// that holds its rule, so the class that composes the open Bunch stays
// about its life, reading and writing.

import { ErroreCassaforte } from "../base";
import {
  aBase64url,
  azzera,
  azzeraIdentita,
  daBase64url,
  derivaChiaveAsincrona,
  identitaDa,
  type Identita,
} from "../cripto";
import { StatoCassaforteUtenti } from "./stato-utenti";
import * as epoche from "./utenti-epoche";
import * as scritturaUtenti from "./utenti-scrittura";

export class CassaforteUtenti extends StatoCassaforteUtenti {
  // ---- Users (utenti-scrittura.ts).

  /** The signer of what this Bunch writes: its user id and signing pair. */
  firmatarioUtente(): { id: string; firma: Identita["firma"] } {
    const f = this.firmatarioRichiesto();
    return { id: f.id, firma: f.identita.firma };
  }
  attivaUtenti(nome: string): Promise<scritturaUtenti.FileScritto | undefined> {
    return scritturaUtenti.attivaUtenti(this, nome);
  }
  approva(
    codice: string,
    scelta: { impronta: string; permessi: { invita: boolean; amministra: boolean } },
  ): Promise<scritturaUtenti.FileScritto[]> {
    return scritturaUtenti.approva(this, codice, scelta);
  }
  cambiaPermessi(
    idUtente: string,
    permessi: { invita: boolean; amministra: boolean },
  ): Promise<scritturaUtenti.FileScritto> {
    return epoche.cambiaPermessi(this, idUtente, permessi);
  }
  revoca(idUtente: string): Promise<scritturaUtenti.FileScritto[]> {
    return epoche.revoca(this, idUtente);
  }
  nuovaEpoca(idRevocato: string): Promise<scritturaUtenti.FileScritto[]> {
    return epoche.nuovaEpoca(this, idRevocato);
  }
  fondiEpoche(): Promise<scritturaUtenti.FileScritto[] | undefined> {
    return epoche.fondiEpoche(this);
  }
  /** The epoch that an administrator's opening owes: after an exit, or over keys nobody committed. */
  epocaDovuta(rotazioni = true): Promise<scritturaUtenti.FileScritto[] | undefined> {
    return epoche.epocaDovuta(this, rotazioni);
  }
  completaAccessi(): Promise<scritturaUtenti.FileScritto[]> {
    return epoche.completaAccessi(this);
  }

  /** An invited user's key from the own password: NFC form first, then as typed. */
  protected async kekInvitato(password: string): Promise<Uint8Array> {
    const mio = this.utenti().find((u) => u.id === this.idUtente && !u.fondatore);
    if (!mio || mio.sale === undefined || mio.ops === undefined || mio.mem === undefined)
      throw new ErroreCassaforte("Identità non disponibile: riapri il Bunch con la password.");
    for (const forma of new Set([password.normalize("NFC"), password])) {
      const kek = await derivaChiaveAsincrona(forma, daBase64url(mio.sale), mio.ops, mio.mem);
      const identita = identitaDa(kek);
      const giusta = aBase64url(identita.firma.pubblica) === mio.chiave;
      azzeraIdentita(identita);
      if (giusta) return kek;
      azzera(kek);
    }
    throw new ErroreCassaforte("Password sbagliata.");
  }
}
