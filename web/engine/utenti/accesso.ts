// Access blocks: small signed files that hand one user, sealed to that
// user's box key, the Bunch keys of every epoch and the trust root. Only
// the format lives here; which blocks a device reads and trusts is the open
// Bunch's business.

import { formati, kdfMassimo, kdfMinimo, kdfRichiestaMassimo, misure } from "../base";
import {
  aBase64url,
  apriSigillata,
  azzera,
  codificaUtf8,
  decodificaUtf8,
  firmaStaccata,
  improntaHex,
  jsonBlocco,
  jsonCompatto,
  sigilla,
  stessiByte,
  verificaFirma,
  type CoppiaChiavi,
} from "../cripto";
import { ID_FONDATORE } from "./impronte";
import { byteEsatti, proprio } from "./richiesta";
import { EPOCA_MASSIMA } from "./voci";

export interface BloccoAccesso {
  formato: string;
  bunch: string;
  id: string;
  ops: number;
  mem: number;
  sale: string;
  pubBox: string;
  pubFirma: string;
  epoca: number;
  busta: string;
  da: string;
  chiaveDa: string;
  firma: string;
}

export interface DestinatarioAccesso {
  id: string;
  pubBox: string;
  pubFirma: string;
  sale: string;
  ops: number;
  mem: number;
}

/** One key of an opened block with its epoch. */
export interface ChiaveEpoca {
  epoca: number;
  k: Uint8Array;
}

export interface AccessoAperto {
  radice: string;
  /** Epoch → its key (the one named by the plain number, else its first further key). */
  chiavi: Map<number, Uint8Array>;
  tutte: ChiaveEpoca[];
}

/** The text an access block's signature covers. */
export function testoAccesso(b: Omit<BloccoAccesso, "firma" | "formato">): string {
  return jsonCompatto([
    formati.accesso,
    b.bunch,
    b.id,
    b.ops,
    b.mem,
    b.sale,
    b.pubBox,
    b.pubFirma,
    b.epoca,
    b.busta,
    b.da,
    b.chiaveDa,
  ]);
}

/** The first 12 hex characters of a key's hash: breaks ties between keys of one epoch. */
export function improntaChiaveBreve(chiave: Uint8Array): string {
  return improntaHex(chiave).slice(0, 12);
}

/**
 * Makes the block of one recipient. `chiavi` maps each epoch to its key or
 * to its keys (an epoch two administrators made at once holds two).
 */
export function creaBloccoAccesso(
  idBunch: string,
  destinatario: DestinatarioAccesso,
  chiavi: ReadonlyMap<number, Uint8Array | readonly Uint8Array[]>,
  radice: string,
  firmatario: { id: string; firma: CoppiaChiavi },
): { nome: string; dati: Uint8Array; blocco: BloccoAccesso } {
  const nomi: Record<string, string> = {};
  let epoca = 0;
  for (const [e, valore] of [...chiavi].sort((a, b) => a[0] - b[0])) {
    const lista = valore instanceof Uint8Array ? [valore] : valore;
    lista.forEach((k, i) => {
      nomi[i === 0 ? String(e) : e + "~" + i] = aBase64url(k);
    });
    epoca = Math.max(epoca, e);
  }
  const chiaro = codificaUtf8(
    jsonCompatto({ f: formati.accesso, bunch: idBunch, id: destinatario.id, radice, chiavi: nomi }),
  );
  let busta: string;
  try {
    busta = aBase64url(sigilla(byteEsatti(destinatario.pubBox, misure.chiavePubblica)!, chiaro));
  } finally {
    azzera(chiaro);
  }
  const senzaFirma = {
    bunch: idBunch,
    id: destinatario.id,
    ops: destinatario.ops,
    mem: destinatario.mem,
    sale: destinatario.sale,
    pubBox: destinatario.pubBox,
    pubFirma: destinatario.pubFirma,
    epoca,
    busta,
    da: firmatario.id,
    chiaveDa: aBase64url(firmatario.firma.pubblica),
  };
  const firma = aBase64url(
    firmaStaccata(firmatario.firma.privata, codificaUtf8(testoAccesso(senzaFirma))),
  );
  const blocco: BloccoAccesso = { formato: formati.accesso, ...senzaFirma, firma };
  const dati = jsonBlocco(blocco);
  return { nome: "acc/" + improntaHex(dati) + ".json", dati, blocco };
}

const FORMA_NOME = /^(?:.*\/)?([0-9a-f]{32})\.json$/;

function intero(v: unknown, minimo: number, massimo: number): v is number {
  return typeof v === "number" && Number.isSafeInteger(v) && v >= minimo && v <= massimo;
}

/** The block that a file holds, when it is usable for this Bunch; else nothing. */
export function leggiBloccoAccesso(
  nome: string,
  dati: Uint8Array,
  idBunch: string,
): BloccoAccesso | undefined {
  const m = FORMA_NOME.exec(nome);
  if (!m || improntaHex(dati) !== m[1]) return undefined;
  let v: unknown;
  try {
    v = JSON.parse(decodificaUtf8(dati));
  } catch {
    return undefined;
  }
  if (typeof v !== "object" || v === null || Array.isArray(v)) return undefined;
  const g = (n: string): unknown => proprio(v, n);
  const b = {
    formato: g("formato"),
    bunch: g("bunch"),
    id: g("id"),
    ops: g("ops"),
    mem: g("mem"),
    sale: g("sale"),
    pubBox: g("pubBox"),
    pubFirma: g("pubFirma"),
    epoca: g("epoca"),
    busta: g("busta"),
    da: g("da"),
    chiaveDa: g("chiaveDa"),
    firma: g("firma"),
  };
  if (b.formato !== formati.accesso || b.bunch !== idBunch || typeof b.id !== "string") {
    return undefined;
  }
  // The founder's own block carries the header's derivation, whose bounds
  // are wider than a request's: a strong header must not lose its epochs.
  const tetto = b.id === ID_FONDATORE ? kdfMassimo : kdfRichiestaMassimo;
  if (!intero(b.ops, kdfMinimo.ops, tetto.ops)) return undefined;
  if (!intero(b.mem, kdfMinimo.mem, tetto.mem)) return undefined;
  if (!byteEsatti(b.sale, misure.sale)) return undefined;
  if (!byteEsatti(b.pubBox, misure.chiavePubblica)) return undefined;
  if (!byteEsatti(b.pubFirma, misure.chiavePubblica)) return undefined;
  if (!intero(b.epoca, 0, EPOCA_MASSIMA)) return undefined;
  if (typeof b.busta !== "string" || !/^[A-Za-z0-9_-]+$/.test(b.busta)) return undefined;
  if (typeof b.da !== "string" || typeof b.firma !== "string") return undefined;
  if (!byteEsatti(b.chiaveDa, misure.chiavePubblica)) return undefined;
  return b as BloccoAccesso;
}

/** Whether the block's signature verifies under its `chiaveDa`. */
export function bloccoAccessoFirmato(b: BloccoAccesso): boolean {
  const chiave = byteEsatti(b.chiaveDa, misure.chiavePubblica);
  const firma = byteEsatti(b.firma, misure.firma);
  if (!chiave || !firma) return false;
  return verificaFirma(chiave, codificaUtf8(testoAccesso(b)), firma);
}

const FORMA_CHIAVE = /^(\d{1,6})(?:~(\d{1,3}))?$/;

/** Opens a block with the recipient's box pair; anything wrong gives nothing. */
export function apriBloccoAccesso(b: BloccoAccesso, box: CoppiaChiavi): AccessoAperto | undefined {
  const pub = byteEsatti(b.pubBox, misure.chiavePubblica);
  const sigillata = byteEsatti(b.busta, Math.floor((b.busta.length * 3) / 4));
  if (!pub || !sigillata || !stessiByte(pub, box.pubblica)) return undefined;
  let chiaro: Uint8Array | undefined;
  const tutte: (ChiaveEpoca & { posizione: number })[] = [];
  try {
    chiaro = apriSigillata(box, sigillata);
    const v: unknown = JSON.parse(decodificaUtf8(chiaro));
    if (typeof v !== "object" || v === null || Array.isArray(v)) return undefined;
    const radice = proprio(v, "radice");
    const chiavi = proprio(v, "chiavi");
    if (proprio(v, "f") !== formati.accesso) return undefined;
    if (proprio(v, "bunch") !== b.bunch || proprio(v, "id") !== b.id) return undefined;
    if (!byteEsatti(radice, misure.chiavePubblica)) return undefined;
    if (typeof chiavi !== "object" || chiavi === null || Array.isArray(chiavi)) return undefined;
    for (const nome of Object.keys(chiavi)) {
      const m = FORMA_CHIAVE.exec(nome);
      const k = m
        ? byteEsatti((chiavi as Record<string, unknown>)[nome], misure.chiave)
        : undefined;
      if (!m || !k) continue;
      tutte.push({ epoca: Number(m[1]), k, posizione: m[2] === undefined ? 0 : Number(m[2]) });
    }
    if (tutte.length === 0) return undefined;
    const scelte = new Map<number, { k: Uint8Array; posizione: number }>();
    for (const c of tutte) {
      const s = scelte.get(c.epoca);
      if (!s || c.posizione < s.posizione) scelte.set(c.epoca, c);
    }
    const aperto: AccessoAperto = {
      radice: radice as string,
      chiavi: new Map([...scelte].map(([e, c]) => [e, c.k])),
      tutte: tutte.map(({ epoca, k }) => ({ epoca, k })),
    };
    tutte.length = 0;
    return aperto;
  } catch {
    return undefined;
  } finally {
    azzera(chiaro);
    for (const c of tutte) azzera(c.k);
  }
}
