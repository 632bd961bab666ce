// Opening a Bunch as an invited user: the password is the user's own, so
// the Bunch key comes from an access block sealed to the identity that the
// password gives under the block's salt. A hostile place may hold many
// blocks: at most sixteen derivations are made, each bounded.

import { ErroreAltriAccessi, ErroreCassaforte, ErroreFondatoreDaConfermare } from "../base";
import { aBase64url, azzera, azzeraIdentita, daBase64url, type Identita } from "../cripto";
import type { TestataBunch } from "../formato";
import type { Luogo } from "../luoghi";
import {
  apriBloccoAccesso,
  bloccoAccessoFirmato,
  gruppiSale,
  idUtenteDa,
  identitaDaPassword,
  improntaChiave,
  leggiBloccoAccesso,
  type AccessoAperto,
  type BloccoAccesso,
} from "../utenti";
import type { StatoCassaforteUtenti } from "./stato-utenti";

export const GRUPPI_PROVATI = 16;

/** Asked with the founder's fingerprint at an invited user's first opening on a device. */
export type ConfermaFondatore = (impronta: string) => boolean | Promise<boolean>;

export interface Candidato {
  chiave: Uint8Array;
  identita: Identita;
  idUtente: string;
  radice: string;
}

/** The usable blocks of the place, with their file names. */
export async function blocchiAccessoInvitati(
  luogo: Luogo,
  testata: TestataBunch,
): Promise<{ nome: string; blocco: BloccoAccesso }[]> {
  let nomi: string[];
  try {
    nomi = await luogo.elenca("acc");
  } catch {
    nomi = [];
  }
  const blocchi: { nome: string; blocco: BloccoAccesso }[] = [];
  for (const nome of nomi) {
    let dati: Uint8Array | null;
    try {
      dati = await luogo.leggi("acc/" + nome);
    } catch {
      dati = null;
    }
    const blocco = dati === null ? undefined : leggiBloccoAccesso(nome, dati, testata.id);
    if (blocco) blocchi.push({ nome: "acc/" + nome, blocco });
  }
  return blocchi;
}

/** One candidate per trust root among the blocks that the identity opens. */
export function candidatiDi(
  blocchi: readonly { blocco: BloccoAccesso }[],
  identita: Identita,
): Candidato[] {
  const box = aBase64url(identita.box.pubblica);
  const firma = aBase64url(identita.firma.pubblica);
  const perRadice = new Map<string, Uint8Array>();
  // A block signed by its own trust root first, then any validly signed
  // one; an unsigned block hands out no key, so a planted one changes nothing.
  const ordinati = blocchi
    .filter(({ blocco }) => blocco.pubBox === box && blocco.pubFirma === firma)
    .filter(({ blocco }) => bloccoAccessoFirmato(blocco))
    .map(({ blocco }) => blocco);
  const aperti: { blocco: BloccoAccesso; aperto: AccessoAperto }[] = [];
  for (const blocco of ordinati) {
    const aperto = apriBloccoAccesso(blocco, identita.box);
    if (aperto) aperti.push({ blocco, aperto });
  }
  const dallaRadice = (x: { blocco: BloccoAccesso; aperto: AccessoAperto }): number =>
    Number(x.blocco.chiaveDa === x.aperto.radice);
  aperti.sort((a, b) => dallaRadice(b) - dallaRadice(a));
  for (const { aperto } of aperti) {
    const zero = aperto.chiavi.get(0);
    if (zero && !perRadice.has(aperto.radice)) perRadice.set(aperto.radice, zero.slice());
  }
  for (const { aperto } of aperti) for (const { k } of aperto.tutte) azzera(k);
  return [...perRadice].map(([radice, chiave]) => ({
    chiave,
    identita,
    idUtente: idUtenteDa(firma),
    radice,
  }));
}

export interface OpzioniAccessi {
  /** Tries every salt group, not only the first sixteen. */
  tuttiGliAccessi?: boolean;
  /** Told before each derivation: groups tried so far and groups to try. */
  avanzamento?: (fatti: number, totale: number) => void;
}

/**
 * The candidates of the first salt group that gives any. The password is
 * tried in its NFC form (the form requests are made from), then as typed
 * when that differs. Past the first sixteen groups the search stops with
 * `ErroreAltriAccessi` unless every group was asked for.
 */
export async function sbloccaCandidati(
  luogo: Luogo,
  testata: TestataBunch,
  password: string,
  noti: ReadonlySet<string> = new Set(),
  opzioni: OpzioniAccessi = {},
): Promise<Candidato[]> {
  const tutti = gruppiSale(await blocchiAccessoInvitati(luogo, testata), noti);
  const gruppi = opzioni.tuttiGliAccessi ? tutti : tutti.slice(0, GRUPPI_PROVATI);
  const forme = [...new Set([password.normalize("NFC"), password])];
  for (const [i, g] of gruppi.entries()) {
    opzioni.avanzamento?.(i, gruppi.length);
    for (const forma of forme) {
      const identita = await identitaDaPassword(forma, daBase64url(g.sale), g.ops, g.mem);
      const candidati = candidatiDi(g.blocchi, identita);
      if (candidati.length > 0) return candidati;
      azzeraIdentita(identita);
    }
  }
  if (tutti.length > gruppi.length) throw new ErroreAltriAccessi(tutti.length - gruppi.length);
  return [];
}

/**
 * An invited user's keys without opening the Bunch: the first candidate
 * the password gives among the place's blocks, or null. The keys of the
 * other candidates are wiped, and their identities when not the first's.
 */
export async function sbloccaUtente(
  luogo: Luogo,
  testata: TestataBunch,
  password: string,
  noti: ReadonlySet<string> = new Set(),
): Promise<Candidato | null> {
  const [primo, ...altri] = await sbloccaCandidati(luogo, testata, password, noti);
  for (const c of altri) {
    azzera(c.chiave);
    if (c.identita !== primo?.identita) azzeraIdentita(c.identita);
  }
  return primo ?? null;
}

/**
 * Opens the Bunch as the user of the candidates: each one is read, and
 * kept when the user map admits its user. `apri` builds and reads the
 * Bunch of one candidate, taking the candidate's key.
 */
export async function apriComeInvitato<C extends StatoCassaforteUtenti & { chiudi(): void }>(
  candidati: Candidato[],
  apri: (c: Candidato) => Promise<C>,
  opzioni: {
    radiceAttesa?: string;
    confermaFondatore?: boolean | ConfermaFondatore;
    pretendiRadice?: boolean;
  },
): Promise<C> {
  const identita = candidati[0]?.identita ?? null;
  let restanti = candidati;
  if (opzioni.radiceAttesa !== undefined) {
    for (const c of candidati) if (c.radice !== opzioni.radiceAttesa) azzera(c.chiave);
    restanti = candidati.filter((c) => c.radice === opzioni.radiceAttesa);
    if (restanti.length === 0) {
      azzeraIdentita(identita);
      throw new ErroreCassaforte(
        "Il fondatore di questo Bunch non è quello che questo dispositivo conosce: qualcuno potrebbe aver sostituito il tuo blocco d'accesso. Non apro; chiedi a chi ti ha invitato di controllare.",
      );
    }
  }
  const tenute: C[] = [];
  try {
    for (const candidato of restanti) {
      const c = await apri(candidato);
      if (c.statoUtenti().utenti.some((u) => !u.fondatore && u.id === candidato.idUtente)) {
        tenute.push(c);
      } else {
        c.identita = null; // shared with the other candidates: wiped once at the end
        c.chiudi();
      }
    }
  } catch (e) {
    for (const c of tenute) c.chiudi();
    azzeraIdentita(identita);
    throw e;
  }
  if (tenute.length === 0) {
    azzeraIdentita(identita);
    throw new ErroreCassaforte(
      "In questa replica non trovo il tuo ingresso firmato da chi ti ha invitato (non è ancora arrivato, o il blocco d'accesso che la tua password apre è falso). Sincronizza e riprova; se continua, chiedi a chi ti ha invitato di controllare.",
    );
  }
  if (tenute.length > 1) {
    for (const c of tenute) c.chiudi();
    throw new ErroreCassaforte(
      "Nel file ci sono blocchi d'accesso contraddittori per te (forse uno falso): chiedi a chi ti ha invitato di controllare.",
    );
  }
  const c = tenute[0]!;
  if (opzioni.radiceAttesa === undefined) await confermaRadice(c, opzioni);
  return c;
}

async function confermaRadice(
  c: StatoCassaforteUtenti & { chiudi(): void },
  opzioni: { confermaFondatore?: boolean | ConfermaFondatore; pretendiRadice?: boolean },
): Promise<void> {
  const conferma = opzioni.confermaFondatore;
  let confermata: boolean;
  try {
    confermata =
      typeof conferma === "function"
        ? await conferma(c.improntaFondatore)
        : (conferma ?? opzioni.pretendiRadice !== true);
  } catch (e) {
    c.chiudi();
    throw e;
  }
  if (confermata) return;
  const radice = c.radice!;
  const impronta = improntaChiave(radice);
  c.chiudi();
  if (typeof conferma === "function") {
    throw new ErroreCassaforte(
      "Impronta del fondatore non confermata: non apro. Confrontala a voce con chi ti ha invitato.",
    );
  }
  throw new ErroreFondatoreDaConfermare(impronta, radice);
}
