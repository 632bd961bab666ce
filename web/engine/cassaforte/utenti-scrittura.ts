// What the founder and administrators write about users: turning users
// on, approving a request code. Each gives back what it wrote to the place
// in use, in writing order, for the manager to copy to the other replicas.

import { ErroreCassaforte, ErroreUtenti } from "../base";
import { aBase64url } from "../cripto";
import {
  ID_FONDATORE,
  bloccoFidato,
  controllaRichiesta,
  creaBloccoAccesso,
  creaPrima,
  creaVoceFondatore,
  creaVoceUtente,
  leggiCodiceRichiesta,
  pianoApprovazione,
  type Permessi,
  type Richiesta,
  type UtenteRisolto,
} from "../utenti";
import { scriviMappa, type Segmento } from "./cassaforte-scrittura";
import type { StatoCassaforteUtenti } from "./stato-utenti";

export interface FileScritto {
  nome: string;
  dati: Uint8Array;
}

function adessoIso(c: StatoCassaforteUtenti): string {
  return new Date(c.orologio.adesso()).toISOString();
}

/** The founder turns users on; nothing when they already are. */
export async function attivaUtenti(
  c: StatoCassaforteUtenti,
  nome: string,
): Promise<FileScritto | undefined> {
  const { identita } = c.firmatarioRichiesto();
  if (c.utentiAttivi()) return undefined;
  if (c.idUtente !== ID_FONDATORE)
    throw new ErroreCassaforte("Solo il fondatore attiva gli utenti.");
  const voce = creaVoceFondatore(
    c.id,
    adessoIso(c),
    nome.trim() || "Proprietario",
    identita.firma,
    aBase64url(identita.box.pubblica),
  );
  // Ordinary signing starts once users count: this first segment is signed by hand.
  c.firmaForzata = true;
  let segmento: Segmento;
  try {
    segmento = await scriviMappa(c, "utenti", { [voce.chiave]: { ...voce.valore } });
  } finally {
    c.firmaForzata = false;
  }
  return segmento;
}

function leggiRichiesta(codice: string): Richiesta {
  try {
    return leggiCodiceRichiesta(codice);
  } catch (e) {
    if (e instanceof ErroreUtenti) throw new ErroreCassaforte(e.message);
    throw e;
  }
}

/** Whether a user holds a trusted block of the current epoch, as this device has read them. */
export function haBloccoAttuale(c: StatoCassaforteUtenti, id: string): boolean {
  const e = c.epoca;
  const stato = c.statoUtenti();
  for (const b of c.blocchiLetti.values()) {
    if (b.id === id && b.epoca >= e && bloccoFidato(stato, c.radice ?? undefined, b, e))
      return true;
  }
  return false;
}

async function scriviBlocco(
  c: StatoCassaforteUtenti,
  destinatario: {
    id: string;
    pubBox: string;
    pubFirma: string;
    sale: string;
    ops: number;
    mem: number;
  },
): Promise<FileScritto> {
  const { identita } = c.firmatarioRichiesto();
  const { nome, dati } = creaBloccoAccesso(c.id, destinatario, c.mappaChiavi(), c.radice!, {
    id: c.idUtente,
    firma: identita.firma,
  });
  await c.luogo.scriviSeNonEsiste(nome, dati);
  await c.caricaAccessi();
  return { nome, dati };
}

function destinatarioDi(u: UtenteRisolto): {
  id: string;
  pubBox: string;
  pubFirma: string;
  sale: string;
  ops: number;
  mem: number;
} {
  return { id: u.id, pubBox: u.box, pubFirma: u.chiave, sale: u.sale!, ops: u.ops!, mem: u.mem! };
}

/**
 * Admits the author of a request: the map entries first, then the access
 * block, so a block never lands without the entry that gives it meaning.
 * A user already present but lacking a block of the current epoch gets
 * the block alone (an approval whose block write failed, approved again).
 */
export async function approva(
  c: StatoCassaforteUtenti,
  codice: string,
  scelta: { impronta: string; permessi: Permessi },
): Promise<FileScritto[]> {
  c.controllaAperta();
  const richiesta = leggiRichiesta(codice);
  // Nothing is written, and users stay off, until the request and the signer hold.
  controllaRichiesta(richiesta, scelta.impronta);
  const { identita } = c.firmatarioRichiesto();
  const scritti: FileScritto[] = [];
  const attivazione = await attivaUtenti(c, "Proprietario");
  if (attivazione) scritti.push(attivazione);
  const piano = pianoApprovazione(
    c.statoUtenti(),
    c.idUtente,
    richiesta,
    scelta.impronta,
    scelta.permessi,
    c.epoca,
    (id) => haBloccoAttuale(c, id),
  );
  if (piano.tipo === "soloBlocco") {
    scritti.push(await scriviBlocco(c, destinatarioDi(piano.utente)));
    return scritti;
  }
  const t = adessoIso(c);
  const cambi: Record<string, Record<string, unknown>> = {};
  if (piano.conPrima) {
    const senzaFirma = [...c.metaSeg].filter(([, m]) => !m.firmato).map(([n]) => n);
    const prima = creaPrima(c.id, t, senzaFirma, identita.firma);
    cambi[prima.chiave] = { ...prima.valore };
  }
  const voce = creaVoceUtente(c.id, t, richiesta, piano.permessi, c.idUtente, identita.firma);
  cambi[voce.chiave] = { ...voce.valore };
  scritti.push(await scriviMappa(c, "utenti", cambi));
  scritti.push(
    await scriviBlocco(c, {
      id: piano.id,
      pubBox: richiesta.pubBox,
      pubFirma: richiesta.pubFirma,
      sale: richiesta.sale,
      ops: richiesta.ops,
      mem: richiesta.mem,
    }),
  );
  return scritti;
}
