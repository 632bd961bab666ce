// The single-file container "morvel-file/1": a whole replica as one file.
//
// The file is a 10-byte signature followed by framed blocks: a 4-byte
// big-endian header length, a compact JSON header {"n","l","h"} and the data.
// There is no index and no end marker; blocks are only ever appended, so a
// torn tail costs only the last block and every earlier block stays usable.
// Parsing and framing are pure functions over bytes.

import { ErroreLuogo, firmaContenitore, misure } from "../base";
import {
  codificaUtf8,
  decodificaUtf8,
  improntaDiretta,
  improntaUguale,
  improntaUgualeByte,
} from "../cripto";
import { improntaDiBlocco, nomeConImpronta } from "./bunch";
import { improntaControllata } from "./copie-controllate";
import { percorsoValidoByte } from "./percorso-byte";
import { percorsoValido, type Blocco } from "./percorsi";
import { PostiBlocchi } from "./posti-blocchi";
import { nomeConImprontaInByte } from "./forma-nome-byte";
import { TavolaCornici, type Cornice } from "./tavola-cornici";
import { testoAscii } from "./testo-ascii";

export type { Cornice };

export const lunghezzaFirma = firmaContenitore.length;
export const massimaIntestazione = 65536;

export interface LetturaContenitore {
  /** Accepted blocks in file order; a repeated name is listed each time. */
  blocchi: Blocco[];
  /** Every whole frame in file order, for rewrites that must keep what they cannot read. */
  cornici: Cornice[];
  /** Offset just after the last block read whole. */
  fine: number;
  /** Frames that were sound but whose name or hash was not. */
  scartati: number;
  /**
   * Of those, the frames whose data match their hash under a name this
   * version refuses: a block of another (most likely newer) version, not
   * damage. Rewrites keep them byte for byte.
   */
  altraVersione: number;
  /** The file ends inside a block. */
  troncato: boolean;
  /** A block header could not be understood; such a file is never written. */
  illeggibile: boolean;
  /**
   * Bytes in the middle of the file are not a sound frame (a damaged length,
   * a damaged header) although sound frames follow them. The blocks around
   * the damage are read; such a file is never written, since no write could
   * tell the damage from a tail to cut.
   */
  danneggiato: boolean;
}

function iniziaConFirma(dati: Uint8Array): boolean {
  if (dati.length < lunghezzaFirma) return false;
  for (let i = 0; i < lunghezzaFirma; i++) {
    if (dati[i] !== firmaContenitore[i]) return false;
  }
  return true;
}

/** The big-endian length at `p` (the caller has checked that four bytes stand there). */
function leggiU32(dati: Uint8Array, p: number): number {
  // From the bytes, not through a view made for every frame read.
  return ((dati[p]! << 24) | (dati[p + 1]! << 16) | (dati[p + 2]! << 8) | dati[p + 3]!) >>> 0;
}

type EsitoCornice =
  | { esito: "troncato"; h?: unknown; nome?: unknown; inizioDati?: number }
  | { esito: "illeggibile" }
  | {
      esito: "cornice";
      fine: number;
      nome: unknown;
      h: unknown;
      dati: Uint8Array;
      /**
       * Where the name's bytes stand as they are in a compact header (its text
       * is then left unmade, `nome` undefined: see `testoNome`), else -1.
       */
      inizioNome: number;
      fineNome: number;
      /**
       * Where the hash's bytes stand in a compact header (its text is then
       * left unmade, `h` undefined: see `testoImpronta`), else -1.
       */
      inizioH: number;
      fineH: number;
    };

/**
 * The bytes a read may spend decoding headers and hashing data beyond one
 * pass over the file. Looking for the next sound frame after damage costs a
 * header parse and a hash per candidate; a crafted file full of candidates
 * would otherwise make a read quadratic in its size.
 */
class Spesa {
  private resto: number;
  constructor(dimensione: number) {
    this.resto = 2 * dimensione + 65536;
  }
  /** Takes `n` bytes from the budget; false once it is spent. */
  prendi(n: number): boolean {
    if (this.resto < n) {
      this.resto = 0;
      return false;
    }
    this.resto -= n;
    return true;
  }
}

const inizioIntestazioneJson = codificaUtf8('{"n":"');

/** True when the compact header's opening stands at `q`. */
function aperturaIn(dati: Uint8Array, q: number): boolean {
  for (let i = 0; i < inizioIntestazioneJson.length; i++) {
    if (dati[q + i] !== inizioIntestazioneJson[i]) return false;
  }
  return true;
}

// The header as this codec writes it, {"n":"…","l":…,"h":"…"} with plain
// printable ASCII in both texts, is read straight from the bytes: decoding
// and parsing it as JSON was most of the cost of reading a block. Anything
// else goes to the JSON parser, which gives the same fields for this form.
const [virgolette, virgola, duePunti, graffaChiusa, barraRovescia] = [0x22, 0x2c, 0x3a, 0x7d, 0x5c];

/** The end of a plain ASCII text between quotes opened just before `p`, or -1. */
function fineTesto(dati: Uint8Array, p: number, limite: number): number {
  for (let q = p; q < limite; q++) {
    const b = dati[q]!;
    if (b === virgolette) return q;
    if (b < 0x20 || b > 0x7e || b === barraRovescia) return -1;
  }
  return -1;
}

/** True when the bytes `attesi` stand at `p`. */
function seguono(dati: Uint8Array, p: number, attesi: readonly number[]): boolean {
  for (let i = 0; i < attesi.length; i++) if (dati[p + i] !== attesi[i]) return false;
  return true;
}

const dopoNome = [virgolette, virgola, virgolette, 0x6c, virgolette, duePunti]; // ","l":
const dopoLunghezza = [virgola, virgolette, 0x68, virgolette, duePunti, virgolette]; // ,"h":"

/**
 * The fields of a header of this codec's own form, or undefined for any
 * other bytes (left to the JSON parser).
 */
export function intestazioneCompatta(
  dati: Uint8Array,
  inizio: number,
  lunghezza: number,
): { n: string; l: number; h: string } | undefined {
  const c = campiCompatti(dati, inizio, lunghezza);
  return (
    c && {
      n: testoAscii(dati, inizio + inizioIntestazioneJson.length, c.fineNome),
      l: c.l,
      h: testoAscii(dati, c.inizioH, c.fineH),
    }
  );
}

/** As `intestazioneCompatta`, with the name and the hash left where they stand in the bytes. */
function campiCompatti(
  dati: Uint8Array,
  inizio: number,
  lunghezza: number,
): { fineNome: number; l: number; inizioH: number; fineH: number } | undefined {
  const fine = inizio + lunghezza;
  if (lunghezza > 256 || !aperturaIn(dati, inizio)) return undefined;
  const inizioNome = inizio + inizioIntestazioneJson.length;
  const fineNome = fineTesto(dati, inizioNome, fine);
  if (fineNome < 0 || !seguono(dati, fineNome, dopoNome)) return undefined;
  let q = fineNome + dopoNome.length;
  const inizioL = q;
  let l = 0;
  while (q < fine && dati[q]! >= 0x30 && dati[q]! <= 0x39) l = l * 10 + dati[q++]! - 0x30;
  const cifre = q - inizioL;
  // No digits, a leading zero (not JSON) or more digits than a safe integer holds.
  if (cifre === 0 || cifre > 15 || (cifre > 1 && dati[inizioL] === 0x30)) return undefined;
  if (!seguono(dati, q, dopoLunghezza)) return undefined;
  const inizioH = q + dopoLunghezza.length;
  const fineH = fineTesto(dati, inizioH, fine);
  if (fineH < 0 || fineH + 2 !== fine || dati[fineH + 1] !== graffaChiusa) return undefined;
  return { fineNome, l, inizioH, fineH };
}

/** Reads the frame that starts at `p`, without judging its name or hash. */
function leggiCornice(dati: Uint8Array, p: number): EsitoCornice {
  if (dati.length - p < 4) return { esito: "troncato" };
  const h = leggiU32(dati, p);
  if (h === 0 || h > massimaIntestazione) return { esito: "illeggibile" };
  const inizioIntestazione = p + 4;
  if (inizioIntestazione + h > dati.length) return { esito: "troncato" };
  const compatta = campiCompatti(dati, inizioIntestazione, h);
  let intestazione: unknown = compatta;
  const inizioNome =
    compatta === undefined ? -1 : inizioIntestazione + inizioIntestazioneJson.length;
  if (compatta === undefined) {
    try {
      intestazione = JSON.parse(
        decodificaUtf8(dati.subarray(inizioIntestazione, inizioIntestazione + h)),
      );
    } catch {
      return { esito: "illeggibile" };
    }
  }
  if (typeof intestazione !== "object" || intestazione === null || Array.isArray(intestazione)) {
    return { esito: "illeggibile" };
  }
  const campi = intestazione as Record<string, unknown>;
  const l = Number(campi.l);
  if (!Number.isInteger(l) || l < 0) return { esito: "illeggibile" };
  const inizioDati = inizioIntestazione + h;
  if (inizioDati + l > dati.length) {
    const hT = compatta ? testoAscii(dati, compatta.inizioH, compatta.fineH) : campi.h;
    const nT = compatta ? testoAscii(dati, inizioNome, compatta.fineNome) : campi.n;
    return { esito: "troncato", h: hT, nome: nT, inizioDati };
  }
  return {
    esito: "cornice",
    fine: inizioDati + l,
    nome: compatta ? undefined : campi.n,
    h: compatta ? undefined : campi.h,
    dati: dati.subarray(inizioDati, inizioDati + l),
    inizioNome,
    fineNome: compatta ? compatta.fineNome : -1,
    inizioH: compatta ? compatta.inizioH : -1,
    fineH: compatta ? compatta.fineH : -1,
  };
}

/** The hash a frame's header carries, made a text only here for a compact header. */
function testoImpronta(dati: Uint8Array, c: Extract<EsitoCornice, { esito: "cornice" }>): unknown {
  return c.inizioH >= 0 ? testoAscii(dati, c.inizioH, c.fineH) : c.h;
}

/** The name a frame's header carries, made a text only here for a compact header. */
function testoNome(dati: Uint8Array, c: Extract<EsitoCornice, { esito: "cornice" }>): unknown {
  return c.inizioNome >= 0 ? testoAscii(dati, c.inizioNome, c.fineNome) : c.nome;
}

/** The frame's data match the hash its header carries. */
function improntaGiusta(dati: Uint8Array, c: EsitoCornice): boolean {
  if (c.esito !== "cornice") return false;
  // A compact header's hash is compared where it stands, no text made for it.
  if (c.inizioH >= 0) {
    return (
      c.fineH - c.inizioH === 2 * misure.impronta && improntaUgualeByte(c.dati, dati, c.inizioH)
    );
  }
  return typeof c.h === "string" && improntaUguale(c.dati, c.h);
}

/**
 * A frame whose data matched its header's hash is accepted when its name is
 * a valid path and, for a block name that carries a hash, that hash is the
 * header's: a planted frame of a real block's name over other bytes would
 * otherwise shadow the real block, since the first frame of a name counts.
 */
function bloccoAccettabile(
  dati: Uint8Array,
  c: Extract<EsitoCornice, { esito: "cornice" }>,
): boolean {
  // A name that stands as it is in a compact header, with its hash, is
  // tested there: no text is made of either.
  if (c.inizioNome >= 0 && c.inizioH >= 0) {
    return (
      percorsoValidoByte(dati, c.inizioNome, c.fineNome) &&
      nomeConImprontaInByte(dati, c.inizioNome, c.fineNome, c.inizioH, c.fineH)
    );
  }
  const nome = testoNome(dati, c);
  if (typeof nome !== "string" || !percorsoValido(nome)) return false;
  return nomeConImpronta(nome, testoImpronta(dati, c));
}

/**
 * The offset of the first frame at or after `da` whose data match its hash,
 * "nessuna" when there is none, "guaste" when there is none but a whole
 * frame whose data fail their hash stands there, "esaurita" when the read
 * spent its budget looking. A torn append leaves nothing sound behind it; a
 * sound frame there means that something in the middle of the file was
 * damaged.
 */
function prossimaCorniceSana(
  dati: Uint8Array,
  da: number,
  spesa: Spesa,
  fino = dati.length,
): number | "nessuna" | "guaste" | "esaurita" {
  // Only frames that start before `fino` are looked for.
  const vista = dati.subarray(0, Math.min(dati.length, fino + 4));
  let guaste = false;
  const nessuna = () => (guaste ? "guaste" : "nessuna");
  let q = Math.max(da + 4, lunghezzaFirma + 4);
  while (q < vista.length) {
    q = vista.indexOf(inizioIntestazioneJson[0]!, q);
    if (q < 0 || q - 4 >= fino) return nessuna();
    if (aperturaIn(dati, q)) {
      const inizio = q - 4;
      const h = leggiU32(dati, inizio);
      if (h > 0 && h <= massimaIntestazione && inizio + 4 + h <= dati.length) {
        if (!spesa.prendi(h)) return "esaurita";
        const c = leggiCornice(dati, inizio);
        if (c.esito === "cornice") {
          if (!spesa.prendi(c.dati.length)) return "esaurita";
          if (improntaGiusta(dati, c)) return inizio;
          guaste = true;
        }
      }
    }
    q++;
  }
  return nessuna();
}

/**
 * Parses a container. Fails with `ErroreLuogo` when the bytes do not begin
 * with the signature; every other fault is reported in the result, so that
 * the blocks before it, and the sound blocks after damage, stay readable.
 * Nothing that could be data is ever reported as a torn tail: only bytes
 * at the very end, with no sound frame after them, are one.
 */
export function leggiContenitore(dati: Uint8Array): LetturaContenitore {
  if (!iniziaConFirma(dati)) {
    throw new ErroreLuogo("Non è un file di un Bunch morvel (firma mancante).");
  }
  const tavola = new TavolaCornici(dati);
  const esito = {
    scartati: 0,
    altraVersione: 0,
    troncato: false,
    illeggibile: false,
    danneggiato: false,
  };
  const spesa = new Spesa(dati.length);
  const tieni = (
    c: Extract<EsitoCornice, { esito: "cornice" }>,
    inizio: number,
    impronta: boolean,
  ) => {
    const accettata = impronta && bloccoAccettabile(dati, c);
    if (!accettata) esito.scartati++;
    if (impronta && !accettata) esito.altraVersione++;
    // A compact header's name is left in the bytes (undefined) until it is read.
    const nome = c.inizioNome >= 0 ? undefined : typeof c.nome === "string" ? c.nome : null;
    // A compact header's hash was compared with the data where it stands.
    const inizioImpronta =
      accettata && c.fineH - c.inizioH === 2 * misure.impronta ? c.inizioH : -1;
    tavola.aggiungi(
      inizio,
      c.fine - c.dati.length,
      c.fine,
      nome,
      accettata,
      c.inizioNome,
      c.fineNome,
      inizioImpronta,
    );
  };
  /** Damaged bytes from `inizio` to `fine`, kept as a frame of their own. */
  const guasto = (inizio: number, fine: number) => {
    esito.scartati++;
    tavola.aggiungi(inizio, fine, fine, null, false);
  };
  /** A frame that failed its hash and ends where the frame now read begins. */
  let guastaPrima: { inizio: number; inizioDati: number; nome: unknown; h: unknown } | null = null;
  let p = lunghezzaFirma;
  while (p < dati.length) {
    const c = leggiCornice(dati, p);
    const primaDiQuesta = guastaPrima;
    guastaPrima = null;
    if (c.esito === "cornice" && improntaGiusta(dati, c)) {
      tieni(c, p, true);
      p = c.fine;
      continue;
    }
    if (c.esito === "cornice") {
      // The data do not match the hash. A sound frame that begins inside
      // this one's extent means its length was raised: the damaged bytes end
      // there. Otherwise only its data were damaged (or its length lowered,
      // which the next frame's reading shows): skip it and go on.
      const dentro = prossimaCorniceSana(dati, p + 1, spesa, c.fine);
      if (typeof dentro === "number") {
        esito.danneggiato = true;
        guasto(p, dentro);
        p = dentro;
        continue;
      }
      if (dentro === "nessuna" || dentro === "guaste") {
        const inizioDati = c.fine - c.dati.length;
        guastaPrima = {
          inizio: p,
          inizioDati,
          nome: testoNome(dati, c),
          h: testoImpronta(dati, c),
        };
        tieni(c, p, false);
        p = c.fine;
        continue;
      }
    }
    if (c.esito !== "cornice") {
      // What looks like a torn tail (or an unknown header) may be whole
      // data around a damaged length: raised past the end of the file (the bytes present after the
      // header match its hash), or lowered in the frame before (that frame's
      // data run to the end of the file). Neither is an append to cut.
      const intera =
        c.esito === "troncato" && c.inizioDati !== undefined
          ? { inizio: p, inizioDati: c.inizioDati, nome: c.nome, h: c.h, prima: false }
          : primaDiQuesta !== null
            ? { ...primaDiQuesta, prima: true }
            : null;
      if (
        intera !== null &&
        typeof intera.h === "string" &&
        spesa.prendi(dati.length - intera.inizioDati) &&
        improntaUguale(dati.subarray(intera.inizioDati), intera.h)
      ) {
        if (intera.prima) {
          tavola.togliUltima();
          esito.scartati--;
        }
        tieni(
          {
            esito: "cornice",
            fine: dati.length,
            nome: intera.nome,
            h: intera.h,
            dati: dati.subarray(intera.inizioDati),
            inizioNome: -1,
            fineNome: -1,
            inizioH: -1,
            fineH: -1,
          },
          intera.inizio,
          true,
        );
        esito.danneggiato = true;
        p = dati.length;
        break;
      }
    }
    const q = c.esito === "cornice" ? "esaurita" : prossimaCorniceSana(dati, p + 1, spesa);
    if (typeof q === "number") {
      esito.danneggiato = true;
      guasto(p, q);
      p = q;
      continue;
    }
    // Past the budget nothing is known of the rest: it is kept as damage,
    // never cut as a tail.
    if (q === "esaurita") esito.danneggiato = true;
    else if (c.esito === "troncato") esito.troncato = true;
    // An unknown header right after a frame that failed its hash, or before
    // a whole frame that fails its own, is what a damaged length reads as,
    // not a block of a newer version.
    else if (primaDiQuesta !== null || q === "guaste") esito.danneggiato = true;
    else esito.illeggibile = true;
    if (esito.danneggiato) {
      guasto(p, dati.length);
      p = dati.length;
    }
    break;
  }
  return conTavola(tavola, { ...esito, fine: p });
}

/** The tables behind a read whose blocks no one has asked for as records yet. */
const tavole = new WeakMap<LetturaContenitore, TavolaCornici>();

/**
 * A read over its frame tables: the block and frame records are made on
 * first use and kept, so that whoever grows them in place (a replica
 * following its file) grows the same arrays.
 */
function conTavola(
  tavola: TavolaCornici,
  campi: Omit<LetturaContenitore, "blocchi" | "cornici">,
): LetturaContenitore {
  let blocchi: Blocco[] | undefined;
  let cornici: Cornice[] | undefined;
  const lettura: LetturaContenitore = {
    get blocchi() {
      if (blocchi === undefined) {
        blocchi = tavola.blocchi();
        // From here on the records, which may grow, are the truth.
        tavole.delete(lettura);
      }
      return blocchi;
    },
    set blocchi(v) {
      blocchi = v;
      tavole.delete(lettura);
    },
    get cornici() {
      return (cornici ??= tavola.cornici());
    },
    set cornici(v) {
      cornici = v;
    },
    ...campi,
  };
  tavole.set(lettura, tavola);
  return lettura;
}

/** The data of the first block of each name, in file order. */
export function primiBlocchiLetti(lettura: LetturaContenitore): Map<string, Uint8Array> {
  const tavola = tavole.get(lettura);
  if (tavola !== undefined) return tavola.primi();
  const primi = new Map<string, Uint8Array>();
  for (const b of lettura.blocchi) if (!primi.has(b.nome)) primi.set(b.nome, b.dati);
  return primi;
}

/** The first block of each name by its place in the read, with no view made per block. */
export function postiBlocchiLetti(lettura: LetturaContenitore): PostiBlocchi {
  const tavola = tavole.get(lettura);
  return tavola !== undefined
    ? PostiBlocchi.daTavola(tavola)
    : PostiBlocchi.daBlocchi(lettura.blocchi);
}

/** How many blocks the read accepted, a repeated name each time. */
export function numeroBlocchiLetti(lettura: LetturaContenitore): number {
  return tavole.get(lettura)?.accettati ?? lettura.blocchi.length;
}

/** The bytes of one framed block. */
export function bloccoConIntestazione(blocco: Blocco): Uint8Array {
  const intestazione = codificaUtf8(
    JSON.stringify({ n: blocco.nome, l: blocco.dati.length, h: improntaDiretta(blocco.dati) }),
  );
  const cornice = new Uint8Array(4 + intestazione.length + blocco.dati.length);
  new DataView(cornice.buffer).setUint32(0, intestazione.length, false);
  cornice.set(intestazione, 4);
  cornice.set(blocco.dati, 4 + intestazione.length);
  return cornice;
}

export function concatena(parti: readonly Uint8Array[]): Uint8Array {
  let totale = 0;
  for (const parte of parti) totale += parte.length;
  const tutto = new Uint8Array(totale);
  let p = 0;
  for (const parte of parti) {
    tutto.set(parte, p);
    p += parte.length;
  }
  return tutto;
}

/** Frames of the blocks in the order given, the first of each name only. */
export function cornici(blocchi: readonly Blocco[]): Uint8Array[] {
  const visti = new Set<string>();
  const parti: Uint8Array[] = [];
  for (const b of blocchi) {
    if (visti.has(b.nome)) continue;
    visti.add(b.nome);
    parti.push(bloccoConIntestazione(b));
  }
  return parti;
}

/**
 * The bytes `prima`, then the frames of the blocks in the order given (the
 * first of each name only), built in one buffer: the same bytes as
 * `concatena([prima, ...cornici(blocchi)])` without a buffer per frame,
 * which is where the time of a large append went. With `soloIntegri` a
 * block whose name carries a hash other than its bytes' is refused: read
 * back, its frame would be discarded, so writing it would lose it silently.
 * Each block is hashed once, for its header and the check alike, and an
 * unchanged copy of a block a read checked under its name not at all.
 */
export function corniciUnite(
  blocchi: readonly Blocco[],
  prima: Uint8Array = new Uint8Array(0),
  soloIntegri = false,
): Uint8Array {
  const visti = new Set<string>();
  const scelti: Blocco[] = [];
  const intestazioni: (Uint8Array | string)[] = [];
  let totale = prima.length;
  for (const b of blocchi) {
    if (visti.has(b.nome)) continue;
    visti.add(b.nome);
    // A copy that a read checked under this name needs no second hash.
    const h = improntaControllata(b.nome, b.dati) ?? improntaDiretta(b.dati);
    if (soloIntegri) {
      const delNome = improntaDiBlocco(b.nome);
      if (delNome !== undefined && delNome !== h) {
        throw new ErroreLuogo(
          `Il contenuto del blocco ${b.nome} non corrisponde al suo nome (guasto): non lo scrivo.`,
        );
      }
    }
    const intestazione = testoIntestazione(b.nome, b.dati.length, h);
    scelti.push(b);
    intestazioni.push(intestazione);
    totale += 4 + intestazione.length + b.dati.length;
  }
  const tutto = new Uint8Array(totale);
  const vista = new DataView(tutto.buffer);
  tutto.set(prima, 0);
  let p = prima.length;
  for (let i = 0; i < scelti.length; i++) {
    const intestazione = intestazioni[i]!;
    const dati = scelti[i]!.dati;
    vista.setUint32(p, intestazione.length, false);
    p += 4;
    if (typeof intestazione === "string") {
      for (let j = 0; j < intestazione.length; j++) tutto[p + j] = intestazione.charCodeAt(j);
    } else {
      tutto.set(intestazione, p);
    }
    p += intestazione.length;
    tutto.set(dati, p);
    p += dati.length;
  }
  return tutto;
}

/** Texts that JSON writes as they are, one byte per character. */
const testoSemplice = /^[A-Za-z0-9 ._/-]*$/;

/**
 * A frame's header: the compact JSON of its name, length and hash. Over a
 * name and hash of plain characters (every block a place holds) it is the
 * text itself, one byte per character, with no JSON writer and no buffer of
 * its own; anything else is written and encoded by the JSON writer.
 */
export function testoIntestazione(nome: string, l: number, h: string): Uint8Array | string {
  if (testoSemplice.test(nome) && testoSemplice.test(h)) {
    return '{"n":"' + nome + '","l":' + l + ',"h":"' + h + '"}';
  }
  return codificaUtf8(JSON.stringify({ n: nome, l, h }));
}

/** A whole container: the signature, then the first block of each name. */
export function scriviContenitore(blocchi: readonly Blocco[]): Uint8Array {
  return corniciUnite(blocchi, firmaContenitore);
}

/** Every block of `a`, then the blocks of `b` whose names `a` lacks. */
export function fondiContenitori(a: Uint8Array | null, b: Uint8Array | null): Uint8Array {
  const blocchiA = a === null ? [] : leggiContenitore(a).blocchi;
  const blocchiB = b === null ? [] : leggiContenitore(b).blocchi;
  return scriviContenitore([...blocchiA, ...blocchiB]);
}

/**
 * The container rewritten without the blocks named in `togli`. Frames this
 * version could not accept (a newer version's names, a damaged block) are
 * kept byte for byte; later copies of an accepted name are dropped, since
 * the first copy, already kept, holds the same hash-checked bytes.
 */
export function ricomponi(
  lettura: LetturaContenitore,
  togli: ReadonlySet<string>,
  aggiungi: readonly Blocco[] = [],
): Uint8Array {
  const parti: Uint8Array[] = [firmaContenitore];
  const presenti = new Set<string>();
  for (const c of lettura.cornici) {
    if (c.nome !== null && togli.has(c.nome)) continue;
    if (c.accettata) {
      const nome = c.nome as string;
      if (presenti.has(nome)) continue;
      presenti.add(nome);
    }
    parti.push(c.byte);
  }
  // Added blocks come from writes, which never store a block under a name
  // its bytes do not match.
  parti.push(
    corniciUnite(
      aggiungi.filter((b) => !presenti.has(b.nome)),
      undefined,
      true,
    ),
  );
  return concatena(parti);
}
