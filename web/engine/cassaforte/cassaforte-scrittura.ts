// Writing an open Bunch: every change becomes one new segment.
//
// Saving stamps and validates every login before anything is written, so a
// call either saves every item or none. Every refusal here is an
// `ErroreCassaforte`: the manager retries a failed write on another replica
// only for errors of the place, and must never write twice a change that
// was already refused for what it is, or already written.

import { ErroreCassaforte, ErroreLogin, misure } from "../base";
import {
  azzera,
  byteCasuali,
  chiaviDelLotto,
  cifraInBase64url,
  cifraLogin,
  jsonCompatto,
} from "../cripto";
import {
  copiaDati,
  datiAssociati,
  fileSegmento,
  giaTimbrato,
  nuovoIdOperazione,
  testoSegmento,
  timbraLogin,
  validaLogin,
  type CorpoLogin,
  type TestataLogin,
} from "../formato";
import {
  accogliSegmento,
  chiaveDi,
  controllaStabile,
  corpo,
  elenco,
  ePrivato,
  stato,
  testataLogin,
} from "./cassaforte-lettura";
import { mappa } from "./mappa-record";
import { codiciInUso } from "./indice-codici";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";

export interface VoceDaSalvare {
  rec: string | null;
  testata: TestataLogin;
  corpo: CorpoLogin;
  unisce?: string[];
}

export interface OpzioniOp {
  privato?: boolean;
  nuovaChiave?: boolean;
  acl?: unknown;
  /** The write key as a batch finds it once for all its operations (finding it hashes every current key). */
  chiaveScrittura?: () => Uint8Array;
  /** Where a batch takes the new login keys from (see `chiaviDelLotto`). */
  chiaveNuova?: () => Uint8Array;
}

export interface Segmento {
  nome: string;
  dati: Uint8Array;
}

function nomeVisibile(t: TestataLogin): string {
  const descrizione = t.attr?.descrizione?.v?.trim() ?? "";
  return descrizione !== "" ? descrizione : t.codice;
}

/** Saves every item in one segment, or none of them. */
export async function salvaMolti(
  c: StatoCassaforte,
  voci: readonly VoceDaSalvare[],
): Promise<{ rec: string; segmento: Segmento }[]> {
  const ops = preparaMolti(c, voci);
  const segmento = await scriviOperazioni(c, ops);
  return ops.map((op) => ({ rec: op.rec, segmento }));
}

/**
 * The operations that save every item, not yet written. Every item is
 * checked before the first is encrypted, so an item refused leaves the
 * Bunch as it was (no key kept, no clock advanced).
 */
export function preparaMolti(c: StatoCassaforte, voci: readonly VoceDaSalvare[]): OpSegmento[] {
  c.controllaAperta();
  controllaStabile(c);
  const inUso = codiciInUso(c);
  // The codes this call has already given out, over those in use.
  const presi = new Map<string, string>();
  let dallElenco: Map<string, string> | null = null;
  const titolareDi = (codice: string): string | undefined => {
    const preso = presi.get(codice);
    if (preso !== undefined) return preso;
    const titolari = inUso.get(codice);
    if (titolari === undefined) return undefined;
    if (titolari.size === 1) return titolari.values().next().value;
    // Logins written apart already share this code: the one the list puts last holds it.
    dallElenco ??= new Map(elenco(c).map((v) => [v.testata.codice, v.rec]));
    return dallElenco.get(codice);
  };

  const pronte: (VoceDaSalvare | undefined)[] = [];
  voci.forEach((voce, i) => {
    // A new login already in the current form is written as it is: the
    // stamp would give it back unchanged, and nothing below changes it.
    const giaPronto = voce.rec === null && giaTimbrato(voce.testata, voce.corpo);
    const testata = giaPronto ? voce.testata : copiaDati(voce.testata);
    const corpoNuovo = giaPronto ? voce.corpo : copiaDati(voce.corpo);
    const precTestata = voce.rec === null ? null : testataLogin(c, voce.rec);
    const precCorpo = voce.rec === null ? null : corpo(c, voce.rec);
    if (voce.rec === null && !c.puoModificare("")) {
      throw new ErroreCassaforte(
        "«" + nomeVisibile(testata) + "»: solo chi amministra aggiunge login a tutto il Bunch.",
      );
    }
    if (voce.rec !== null && !c.puoModificare(voce.rec)) {
      throw new ErroreCassaforte(
        "«" +
          nomeVisibile(precTestata ?? testata) +
          "»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).",
      );
    }
    if (!giaPronto) {
      timbraLogin(
        testata,
        corpoNuovo,
        precTestata,
        precCorpo,
        new Date(c.orologio.adesso()).toISOString(),
      );
    }
    try {
      validaLogin(testata, corpoNuovo, precCorpo);
    } catch (e) {
      if (e instanceof ErroreLogin)
        throw new ErroreCassaforte("«" + nomeVisibile(testata) + "»: " + e.message);
      throw e;
    }
    const proprietario = titolareDi(testata.codice);
    const chi = voce.rec ?? `nuovo:${i}`;
    if (proprietario !== undefined && proprietario !== chi) {
      throw new ErroreCassaforte("Il codice «" + testata.codice + "» esiste già in questo Bunch.");
    }
    presi.set(testata.codice, chi);
    pronte.push({ rec: voce.rec, testata, corpo: corpoNuovo, unisce: voce.unisce });
  });

  // Each checked copy is let go once encrypted, so that a large batch does
  // not keep both the logins and their operations alive until it is written.
  const ops: OpSegmento[] = [];
  // One batch, one write key: nothing between its operations changes it.
  // Found at the first operation that wraps a key (private ones wrap none).
  let trovata: Uint8Array | undefined;
  const chiaveScrittura = () => (trovata ??= c.chiaveScrittura());
  const chiavi = chiaviDelLotto(pronte.length);
  const chiaveNuova = () => chiavi.prendi();
  try {
    for (let i = 0; i < pronte.length; i++) {
      const v = pronte[i]!;
      pronte[i] = undefined;
      ops.push(preparaOp(c, v.rec, v.testata, v.corpo, v.unisce, { chiaveScrittura, chiaveNuova }));
    }
  } finally {
    chiavi.azzera();
  }
  return ops;
}

export async function salva(
  c: StatoCassaforte,
  rec: string | null,
  testata: TestataLogin,
  corpoNuovo: CorpoLogin,
  unisce?: string[],
): Promise<{ rec: string; segmento: Segmento }> {
  const [esito] = await salvaMolti(c, [{ rec, testata, corpo: corpoNuovo, unisce }]);
  return esito!;
}

/** One "scrivi" operation, not yet written. */
export function preparaOp(
  c: StatoCassaforte,
  rec: string | null,
  testata: unknown,
  corpoNuovo: unknown,
  unisce?: readonly string[],
  opzioni: OpzioniOp = {},
): OpSegmento {
  c.controllaAperta();
  const id = rec ?? c.idNuovo(opzioni.privato);
  const corrente = stato(c, id)?.corrente ?? null;
  const nuovaChiave = corrente === null || opzioni.nuovaChiave === true || c.daRichiavare(id);
  const chiaveLogin = nuovaChiave
    ? (opzioni.chiaveNuova?.() ?? byteCasuali(misure.chiave))
    : chiaveDi(c, corrente);
  const opId = nuovoIdOperazione();
  const uniti = [...new Set([...(unisce ?? []), ...c.daUnire(id)])];
  const testo = { testata: jsonCompatto(testata), corpo: jsonCompatto(corpoNuovo) };
  const testa = {
    id: opId,
    rec: id,
    hlc: c.orologio.avanza(),
    base: corrente?.id ?? null,
    ...(uniti.length > 0 ? { unisce: uniti } : {}),
    tipo: "scrivi" as const,
  };
  if (ePrivato(id)) {
    const cifrati = {
      testata: cifraInBase64url(chiaveLogin, testo.testata, datiAssociati.testataLogin(id, opId)),
      corpo: cifraInBase64url(chiaveLogin, testo.corpo, datiAssociati.corpoLogin(id, opId)),
    };
    let materiale: ReturnType<typeof c.materialePrivato>;
    try {
      materiale = c.materialePrivato(id, chiaveLogin, opzioni.acl ?? corrente?.acl);
    } catch (e) {
      if (nuovaChiave) azzera(chiaveLogin);
      throw e;
    }
    const { buste, acl } = materiale;
    return { ...testa, chiave: "", buste, acl, ...cifrati };
  }
  // Header, body and wrapped key in one pass: a batch makes thousands.
  const cifrato = cifraLogin({
    chiaveScrittura: opzioni.chiaveScrittura?.() ?? c.chiaveScrittura(),
    chiaveLogin,
    testata: testo.testata,
    datiTestata: datiAssociati.testataLogin(id, opId),
    corpo: testo.corpo,
    datiCorpo: datiAssociati.corpoLogin(id, opId),
    datiChiave: datiAssociati.chiaveLogin(c.id, id),
  });
  // A fresh key is kept under its wrapped text, so reading this version back costs no decryption; closing wipes it.
  if (nuovaChiave) c.chiaviLogin.set(cifrato.chiave, chiaveLogin);
  return {
    ...testa,
    chiave: cifrato.chiave,
    testata: cifrato.testata,
    corpo: cifrato.corpo,
  };
}

/** Writes the operations as one segment through the place in use and takes it in at once. */
export async function scriviOperazioni(c: StatoCassaforte, ops: OpSegmento[]): Promise<Segmento> {
  const file = await scriviSenzaAccogliere(c, ops);
  const nome = file.nome.slice("seg/".length);
  c.grezzi.set(nome, file.dati);
  // The name was just made from these very bytes' hash: no need to hash them again.
  const esito = accogliSegmento(c, nome, file.dati, true);
  if (esito !== null) throw new ErroreCassaforte("Errore interno nella scrittura: " + esito + ".");
  return file;
}

/**
 * Writes the operations as one segment through the place in use, without
 * taking it in: for a Bunch closed right after (a new one being filled by
 * the transcoding), which whoever opens it reads and checks anew. Taking in
 * a segment of thousands of logins decrypts and checks every operation.
 */
export async function scriviSenzaAccogliere(
  c: StatoCassaforte,
  ops: OpSegmento[],
): Promise<Segmento> {
  const file = segmentoNonScritto(c, ops);
  await c.luogo.scriviSeNonEsiste(file.nome, file.dati);
  return file;
}

/**
 * The segment of the operations, encrypted and named, neither written nor
 * taken in: for whoever frames it straight into a whole new file (the
 * transcoding builds its container once instead of appending the segment
 * and copying the file out again), its bytes copied into the place `posa`
 * gives. The clock advances as for a write.
 */
export function segmentoNonScritto(
  c: StatoCassaforte,
  ops: OpSegmento[],
  posa?: (nome: string, impronta: string, lunghezza: number) => Uint8Array,
): Segmento {
  c.controllaAperta();
  controllaStabile(c);
  const hlc = c.orologio.avanza();
  const testo = testoSegmento({ v: 1, dispositivo: c.dispositivo, ops }, c.id, hlc, c.firmatario());
  return fileSegmento(c.chiaveScrittura(), c.id, hlc, testo, posa);
}

/** A deletion of the record's current version. */
export function opElimina(c: StatoCassaforte, rec: string): OpSegmento {
  const s = stato(c, rec);
  if (!s) throw new ErroreCassaforte("Login inesistente.");
  if (ePrivato(rec)) {
    // The deletion keeps the audience: it is sealed like any version of the record.
    const { buste, acl } = c.materialePrivato(rec, chiaveDi(c, s.corrente), s.corrente.acl);
    return {
      id: nuovoIdOperazione(),
      rec,
      hlc: c.orologio.avanza(),
      base: s.corrente.id,
      tipo: "elimina",
      chiave: "",
      buste,
      acl,
    };
  }
  return {
    id: nuovoIdOperazione(),
    rec,
    hlc: c.orologio.avanza(),
    base: s.corrente.id,
    tipo: "elimina",
    chiave: s.corrente.chiave,
  };
}

export async function elimina(c: StatoCassaforte, rec: string): Promise<Segmento> {
  c.controllaAperta();
  controllaStabile(c);
  if (!stato(c, rec)) throw new ErroreCassaforte("Login inesistente.");
  if (!c.puoModificare(rec))
    throw new ErroreCassaforte("Puoi solo leggere questo login: non puoi eliminarlo.");
  return scriviOperazioni(c, [opElimina(c, rec)]);
}

/** A version of the map record "~" + name with the changes laid over its current entries. */
export function opMappa(
  c: StatoCassaforte,
  nome: string,
  cambi: Record<string, Record<string, unknown>>,
): OpSegmento {
  const voci: Record<string, unknown> = Object.fromEntries(mappa(c, nome));
  for (const [chiave, valore] of Object.entries(cambi)) voci[chiave] = valore;
  return preparaOp(c, "~" + nome, { v: 2, speciale: nome, voci }, { v: 2 });
}

export function scriviMappa(
  c: StatoCassaforte,
  nome: string,
  cambi: Record<string, Record<string, unknown>>,
): Promise<Segmento> {
  return scriviOperazioni(c, [opMappa(c, nome, cambi)]);
}
