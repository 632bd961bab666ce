// The Bunch's deposit key pair: what lets anyone who can write into a place
// drop logins for the Bunch without its password. The pair lives in the
// place under `dep/`, its private half encrypted with the epoch-0 Bunch key.
//
// Whoever can write into the place can also put a key of their own there,
// and a writer seals to whatever key it finds: so the device remembers the
// key its Bunch had, writes it back when the place holds a stranger's, and
// a writer who knows the right key seals to it whatever the place holds.

import { ErroreCassaforte, etichette, formati, misure } from "../base";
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
  pubblicaBoxDa,
  stessiByte,
  type CoppiaChiavi,
} from "../cripto";
import { nomeTestata, type Blocco } from "../formato";
import type { Luogo } from "../luoghi";
import { leggiCodiceBuca } from "./deposito-formato";
import type { ChiaveDepositoRicordata, StatoCassaforte } from "./stato-cassaforte";
import { StatoCassaforteUtenti } from "./stato-utenti";

export type { ChiaveDepositoRicordata };

export const formatoChiaviDeposito = formati.chiaviDeposito;

export interface FileChiaviDeposito {
  formato: string;
  cassaforte: string;
  pubblica: string;
  privata: string;
}

/** A key file as found under `dep/`: its path, content and bytes. */
export interface ChiaveTrovata {
  nome: string;
  file: FileChiaviDeposito;
  dati: Uint8Array;
}

/** What checking the place's deposit key found, and what to remember now. */
export interface VerificaChiave {
  /** The key to remember from now on, or null to keep what is remembered. */
  ricorda: ChiaveDepositoRicordata | null;
  /** The place held key files of this Bunch and none was the Bunch's own. */
  estranea: boolean;
  /** The key file written back, for the other replicas. */
  scritto: Blocco | null;
}

export const TESTO_CHIAVE_ESTRANEA =
  "La chiave di deposito nella cartella non è di questo Bunch: chi può scrivere nella cartella potrebbe averla messa al posto di quella vera, per leggere i depositi dei colleghi. Ho scritto di nuovo la chiave del Bunch: chi deposita senza aprirlo confronti il codice di deposito con quello che «Deposita un file senza aprire…» mostra su questo dispositivo.";

/** The place holds several deposit keys of its Bunch: a writer needs the drop-box code. */
export class ErrorePiuChiaviDeposito extends ErroreCassaforte {
  override name = "ErrorePiuChiaviDeposito";
  constructor(readonly quante: number) {
    super(
      "Il Bunch ha " +
        quante +
        " chiavi di deposito: una potrebbe essere stata aggiunta da un estraneo. Chiedi al proprietario il codice di deposito («morvel buca») e usa --buca.",
    );
  }
}

export function datiAssociatiDeposito(idBunch: string): string {
  return etichette.deposito + "|" + idBunch;
}

/** The drop-box code of a Bunch's deposit public key (bytes, or their base64url). */
export function codiceBuca(idBunch: string, pubblica: Uint8Array | string): string {
  return (
    formati.buca + idBunch + ":" + (typeof pubblica === "string" ? pubblica : aBase64url(pubblica))
  );
}

const formaNome = /^[0-9a-f]{32}\.json$/;

/** The deposit key files under `dep/`, in name order; anything unreadable is skipped. */
export async function chiaviDeposito(luogo: Luogo): Promise<ChiaveTrovata[]> {
  let nomi: string[];
  try {
    nomi = await luogo.elenca("dep");
  } catch {
    return [];
  }
  const trovati: ChiaveTrovata[] = [];
  for (const nome of nomi.filter((n) => formaNome.test(n)).sort()) {
    try {
      const dati = await luogo.leggi("dep/" + nome);
      if (dati === null || improntaHex(dati) + ".json" !== nome) continue;
      const file = leggiFileChiavi(dati);
      if (file !== null) trovati.push({ nome: "dep/" + nome, file, dati });
    } catch {
      // a damaged or foreign file is not a key file
    }
  }
  return trovati;
}

function leggiFileChiavi(dati: Uint8Array): FileChiaviDeposito | null {
  const o = JSON.parse(decodificaUtf8(dati)) as Partial<FileChiaviDeposito> | null;
  if (o?.formato !== formatoChiaviDeposito) return null;
  if (typeof o.pubblica !== "string" || typeof o.privata !== "string") return null;
  return o as FileChiaviDeposito;
}

/**
 * The pair of a key file of this Bunch, when the Bunch key opens it and its
 * public half is its private half's; null for anyone else's file.
 */
function apriFileChiavi(c: StatoCassaforte, file: FileChiaviDeposito): CoppiaChiavi | null {
  if (file.cassaforte !== c.id) return null;
  let privata: Uint8Array | null = null;
  try {
    const pubblica = daBase64url(file.pubblica);
    privata = decifra(c.chiave, daBase64url(file.privata), datiAssociatiDeposito(c.id));
    // A public half that is not the private half's would send deposits
    // to a key this Bunch cannot open.
    if (
      pubblica.length === misure.chiavePubblica &&
      privata.length === misure.chiave &&
      stessiByte(pubblicaBoxDa(privata), pubblica)
    )
      return { pubblica, privata };
  } catch {
    // a key file this Bunch key does not open is someone else's
  }
  azzera(privata);
  return null;
}

export function puoAccogliereDepositi(c: StatoCassaforte): boolean {
  if (!c.multiutente()) return true;
  // Permissions on record outlive a revocation or a departure; taking
  // deposits in does not.
  if (c instanceof StatoCassaforteUtenti && c.fuori) return false;
  return c.autoreAmministra(c.idUtente);
}

/** The remembered key file, when it is still this Bunch's: its bytes and pair. */
function ricordataApribile(
  c: StatoCassaforte,
  ricordata: ChiaveDepositoRicordata | null,
): { dati: Uint8Array; coppia: CoppiaChiavi } | null {
  if (ricordata?.file === undefined) return null;
  try {
    const dati = daBase64url(ricordata.file);
    const file = leggiFileChiavi(dati);
    const coppia = file === null ? null : apriFileChiavi(c, file);
    if (coppia === null) return null;
    if (aBase64url(coppia.pubblica) !== ricordata.pubblica) {
      azzera(coppia.privata);
      return null;
    }
    return { dati, coppia };
  } catch {
    return null;
  }
}

/**
 * Writes the Bunch's key file into the place: the remembered one when this
 * Bunch key still opens it (deposits sealed to it open again, and the
 * drop-box code colleagues hold stays true), else a new pair.
 */
async function scriviChiave(
  c: StatoCassaforte,
  ricordata: ChiaveDepositoRicordata | null,
): Promise<{ coppia: CoppiaChiavi; blocco: Blocco }> {
  const ripresa = ricordataApribile(c, ricordata);
  let coppia: CoppiaChiavi;
  let dati: Uint8Array;
  if (ripresa !== null) ({ coppia, dati } = ripresa);
  else {
    coppia = nuovaCoppiaBox();
    dati = jsonBlocco({
      formato: formatoChiaviDeposito,
      cassaforte: c.id,
      pubblica: aBase64url(coppia.pubblica),
      privata: aBase64url(cifra(c.chiave, coppia.privata, datiAssociatiDeposito(c.id))),
    } satisfies FileChiaviDeposito);
  }
  const blocco = { nome: "dep/" + improntaHex(dati) + ".json", dati };
  try {
    await c.luogo.scriviSeNonEsiste(blocco.nome, blocco.dati);
  } catch (e) {
    azzera(coppia.privata);
    throw e;
  }
  return { coppia, blocco };
}

function tieni(c: StatoCassaforte, coppie: CoppiaChiavi[]): void {
  for (const vecchia of c.coppie) azzera(vecchia.privata);
  c.coppie = coppie;
}

/**
 * Loads the deposit key pairs that the Bunch key opens. A key file is
 * written only when `dep/` holds none of this Bunch at all: the one this
 * device remembers, else a new one. Beside a file someone planted, or one
 * this key does not open, nothing is written here: the check after the
 * opening's synchronisation (`verificaChiaveDeposito`) tells those apart.
 * In a shared Bunch only the founder and administrators write it. `letti`:
 * the key files as `chiaviDeposito` found them, when an opening read them.
 */
export async function preparaDepositi(
  c: StatoCassaforte,
  letti?: readonly { file: FileChiaviDeposito }[],
): Promise<void> {
  c.controllaAperta();
  const diQuesto = (letti ?? (await chiaviDeposito(c.luogo))).filter(
    (k) => k.file.cassaforte === c.id,
  );
  const coppie = diQuesto
    .map((k) => apriFileChiavi(c, k.file))
    .filter((p): p is CoppiaChiavi => p !== null);
  // Only whoever may take deposits in makes the pair: another user's
  // opening writes nothing, and fewer writers means fewer rival key files.
  if (coppie.length === 0 && diQuesto.length === 0 && puoAccogliereDepositi(c))
    coppie.push((await scriviChiave(c, c.chiaveDepositoRicordata)).coppia);
  tieni(c, coppie);
}

/**
 * Checks the place's deposit key against the one this device remembers
 * (`ricordata`, or null when it remembers none) and loads the pairs again.
 * When no key file of the place is the Bunch's own (none the Bunch key
 * opens, or none that is the remembered one), whoever may take deposits in
 * writes the Bunch's own back: writers then find two keys and refuse to
 * seal to either without a drop-box code.
 */
export async function verificaChiaveDeposito(
  c: StatoCassaforte,
  ricordata: ChiaveDepositoRicordata | null = c.chiaveDepositoRicordata,
): Promise<VerificaChiave> {
  c.controllaAperta();
  const diQuesto = (await chiaviDeposito(c.luogo)).filter((k) => k.file.cassaforte === c.id);
  const aperte = diQuesto.flatMap((k) => {
    const coppia = apriFileChiavi(c, k.file);
    return coppia === null ? [] : [{ coppia, dati: k.dati }];
  });
  const propria =
    ricordata === null
      ? aperte[0]
      : aperte.find((a) => aBase64url(a.coppia.pubblica) === ricordata.pubblica);
  const coppie = aperte.map((a) => a.coppia);
  if (propria !== undefined) {
    tieni(c, coppie);
    const ricorda = {
      pubblica: aBase64url(propria.coppia.pubblica),
      file: aBase64url(propria.dati),
    };
    const uguale = ricordata?.pubblica === ricorda.pubblica && ricordata.file === ricorda.file;
    return { ricorda: uguale ? null : ricorda, estranea: false, scritto: null };
  }
  if (!puoAccogliereDepositi(c)) {
    tieni(c, coppie);
    return { ricorda: null, estranea: false, scritto: null };
  }
  const { coppia, blocco } = await scriviChiave(c, ricordata);
  tieni(c, [coppia, ...coppie]);
  return {
    ricorda: { pubblica: aBase64url(coppia.pubblica), file: aBase64url(blocco.dati) },
    estranea: diQuesto.length > 0,
    scritto: blocco,
  };
}

/**
 * The key a writer seals to in `luogo`, without any password: the drop-box
 * code's when one is given, else the one key file of the place's Bunch.
 */
export async function chiavePerDepositare(
  luogo: Luogo,
  buca?: string,
): Promise<{ idBunch: string; pubblica: Uint8Array }> {
  const datiTestata = await luogo.leggi(nomeTestata);
  if (datiTestata === null)
    throw new ErroreCassaforte("In questa cartella non c'è un Bunch morvel.");
  let idBunch = "";
  try {
    const t = JSON.parse(decodificaUtf8(datiTestata)) as { id?: unknown } | null;
    if (typeof t?.id === "string") idBunch = t.id;
  } catch {
    // a header that does not parse has no id; no key file will match
  }
  if (buca !== undefined) {
    const letto = leggiCodiceBuca(buca);
    if (letto === null)
      throw new ErroreCassaforte("Codice di deposito non valido (atteso «morvel-buca/1:…»).");
    if (letto.idBunch !== idBunch)
      throw new ErroreCassaforte("Il codice di deposito è di un altro Bunch.");
    return { idBunch, pubblica: letto.pubblica };
  }
  const distinte = [
    ...new Set(
      (await chiaviDeposito(luogo))
        .filter((k) => k.file.cassaforte === idBunch)
        .map((k) => k.file.pubblica),
    ),
  ];
  if (distinte.length === 0)
    throw new ErroreCassaforte(
      "Questo Bunch non accetta ancora depositi: aprilo una volta con la password (con un'app aggiornata).",
    );
  if (distinte.length > 1) throw new ErrorePiuChiaviDeposito(distinte.length);
  let pubblica: Uint8Array;
  try {
    pubblica = daBase64url(distinte[0]!);
  } catch {
    throw new ErroreCassaforte("Deposito non apribile con le chiavi di questo Bunch.");
  }
  if (pubblica.length !== misure.chiavePubblica)
    throw new ErroreCassaforte("Deposito non apribile con le chiavi di questo Bunch.");
  return { idBunch, pubblica };
}
