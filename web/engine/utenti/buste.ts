// Private logins: who owns a record, its access list, the sealed envelopes
// that carry its login key, and which of its versions count. Pure rules:
// the open Bunch hands in the versions in order, their authors and the
// users who are gone, and caches what comes back.
//
// A private version counts only when the owner wrote the access list it
// keeps and every envelope goes to someone on that list: an editor may
// change the contents, never the audience, and a key handed to anyone
// else marks the record leaked so that the owner draws a new one.

import { etichette } from "../base";
import {
  aBase64url,
  apriSigillata,
  azzera,
  codificaUtf8,
  daBase64url,
  sigilla,
  type CoppiaChiavi,
} from "../cripto";

export type Livello = "lettura" | "modifica";

/** An access list read from a version: the owner, and the others with their levels. */
export interface Acl {
  proprietario: string;
  accesso: ReadonlyMap<string, Livello>;
}

const FORMA_UTENTE = /^[A-Za-z0-9_-]{1,40}$/;
// This program draws 16 characters after the owner; any non-empty tail is read.
const FORMA_REC = /^~p\.([A-Za-z0-9_-]{1,40})\.[A-Za-z0-9_-]+$/;
const LUNGHEZZA_CHIAVE = 32;

/** The owner named by a private record id, or nothing for any other shape. */
export function proprietarioDaRec(rec: string): string | undefined {
  return FORMA_REC.exec(rec)?.[1];
}

const idValido = (id: string): boolean => FORMA_UTENTE.test(id) && id !== "__proto__";

function oggetto(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** The access list of a version, or nothing when any part of it is malformed. */
export function leggiAcl(v: unknown): Acl | undefined {
  if (!oggetto(v) || typeof v.proprietario !== "string" || !idValido(v.proprietario)) return;
  if (!oggetto(v.accesso)) return;
  const accesso = new Map<string, Livello>();
  for (const [id, livello] of Object.entries(v.accesso)) {
    if (!idValido(id) || id === v.proprietario) return;
    if (livello !== "lettura" && livello !== "modifica") return;
    accesso.set(id, livello);
  }
  return { proprietario: v.proprietario, accesso };
}

/** The envelopes of a version by user id, or nothing when they are malformed. */
export function leggiBuste(v: unknown): ReadonlyMap<string, string> | undefined {
  if (!oggetto(v)) return;
  const buste = new Map<string, string>();
  for (const [id, busta] of Object.entries(v)) {
    if (typeof busta !== "string") return;
    buste.set(id, busta);
  }
  return buste;
}

/** The stored form of an access list. */
export function aclGrezza(acl: Acl): { proprietario: string; accesso: Record<string, string> } {
  const accesso: Record<string, string> = {};
  for (const [id, livello] of acl.accesso) accesso[id] = livello;
  return { proprietario: acl.proprietario, accesso };
}

export function stessaAcl(a: Acl, b: Acl): boolean {
  if (a.proprietario !== b.proprietario || a.accesso.size !== b.accesso.size) return false;
  for (const [id, livello] of a.accesso) if (b.accesso.get(id) !== livello) return false;
  return true;
}

/** Whether an envelope goes to someone the list does not name. */
export function busteFuori(buste: ReadonlyMap<string, string>, acl: Acl): boolean {
  for (const id of buste.keys()) if (id !== acl.proprietario && !acl.accesso.has(id)) return true;
  return false;
}

function prefisso(idBunch: string, rec: string): Uint8Array {
  return codificaUtf8(etichette.bustaLogin + "|" + idBunch + "|" + rec + "|");
}

/** An envelope of a login key to a user's box public key. */
export function sigillaChiaveLogin(
  idBunch: string,
  rec: string,
  chiave: Uint8Array,
  pubBox: Uint8Array,
): string {
  const p = prefisso(idBunch, rec);
  const chiaro = new Uint8Array(p.length + chiave.length);
  chiaro.set(p);
  chiaro.set(chiave, p.length);
  try {
    return aBase64url(sigilla(pubBox, chiaro));
  } finally {
    azzera(chiaro);
  }
}

/** A copy of the login key in an envelope for this Bunch and record, or nothing. */
export function apriBustaLogin(
  idBunch: string,
  rec: string,
  busta: string,
  coppia: CoppiaChiavi,
): Uint8Array | undefined {
  let chiaro: Uint8Array;
  try {
    chiaro = apriSigillata(coppia, daBase64url(busta));
  } catch {
    return undefined;
  }
  try {
    const p = prefisso(idBunch, rec);
    if (chiaro.length !== p.length + LUNGHEZZA_CHIAVE) return undefined;
    for (let i = 0; i < p.length; i++) if (chiaro[i] !== p[i]) return undefined;
    return chiaro.slice(p.length);
  } finally {
    azzera(chiaro);
  }
}

/** What the filter needs of a version. */
export interface VersionePrivata {
  id: string;
  base: string | null;
  tipo: string;
  acl?: unknown;
  buste?: unknown;
}

export interface ContestoFiltro<V> {
  rec: string;
  /** The user id that signed the version, "fondatore" for an unsigned one. */
  autore: (v: V) => string;
  /** Revoked and departed users: their envelopes may be missing. */
  partiti: ReadonlySet<string>;
  /** The caller's user id. */
  io: string;
  /** Whether the caller's own envelope in the version opens its header. */
  apreLaMia: (v: V) => boolean;
}

export interface EsitoFiltro<V> {
  valide: V[];
  /** An envelope went to someone outside a list: the owner must draw a new key. */
  trapelata: boolean;
  /** The caller owns a version that counts for the others but not with the caller's own key. */
  nonMiApre: boolean;
}

/** The versions of a private record that count, in their order. */
export function filtraPrivate<V extends VersionePrivata>(
  versioni: readonly V[],
  ctx: ContestoFiltro<V>,
): EsitoFiltro<V> {
  const lette = versioni.map((v) => ({ v, acl: leggiAcl(v.acl), buste: leggiBuste(v.buste) }));
  const prima = lette.find(
    (x) => x.v.base === null && x.acl && x.buste && ctx.autore(x.v) === x.acl.proprietario,
  );
  const proprietario = proprietarioDaRec(ctx.rec) ?? prima?.acl?.proprietario;
  const esito: EsitoFiltro<V> = { valide: [], trapelata: false, nonMiApre: false };
  // The list each counted version keeps, by op id in order: an edit takes its base's.
  const contate = new Map<string, Acl>();

  const provaBuste = (v: V, acl: Acl, buste: ReadonlyMap<string, string>): boolean => {
    if (busteFuori(buste, acl)) {
      esito.trapelata = true;
      return false;
    }
    if (!buste.has(acl.proprietario)) return false;
    for (const id of acl.accesso.keys()) if (!buste.has(id) && !ctx.partiti.has(id)) return false;
    if (ctx.io === acl.proprietario && v.tipo === "scrivi" && !ctx.apreLaMia(v)) {
      // The others read it; only the owner's own envelope is wrong.
      esito.trapelata = true;
      esito.nonMiApre = true;
      return false;
    }
    return true;
  };

  for (const { v, acl, buste } of lette) {
    if (!acl || !buste || proprietario === undefined) continue;
    const autore = ctx.autore(v);
    let conta: boolean;
    if (v.base === null) {
      conta =
        autore === acl.proprietario &&
        acl.proprietario === proprietario &&
        provaBuste(v, acl, buste);
    } else {
      const base = contate.get(v.base);
      if (base && busteFuori(buste, base)) esito.trapelata = true;
      conta =
        base !== undefined &&
        acl.proprietario === base.proprietario &&
        base.proprietario === proprietario &&
        (autore === proprietario ||
          (base.accesso.get(autore) === "modifica" && stessaAcl(acl, base))) &&
        provaBuste(v, acl, buste);
    }
    if (!conta) continue;
    if (autore === proprietario) {
      // The owner wrote after what went wrong: that device drew a new key then.
      esito.trapelata = false;
      esito.nonMiApre = false;
    }
    esito.valide.push(v);
    if (!contate.has(v.id)) contate.set(v.id, acl);
  }
  return esito;
}

/** Whether the caller may write a new version over a private one with this list. */
export function puoScrivere(acl: Acl | undefined, io: string): boolean {
  return acl !== undefined && (acl.proprietario === io || acl.accesso.get(io) === "modifica");
}
