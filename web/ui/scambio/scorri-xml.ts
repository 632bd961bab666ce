// One pass over an XML text, for the import readers (the XML records and
// the XLSX parts): tags, text and CDATA handed to a visitor in order, with
// positions instead of copies. Every character is looked at a bounded number
// of times, whatever the text holds: a tag head ends at its ">" or fails at
// the next "<" (which XML never allows inside a tag, quoted or not), and the
// end of a comment, CDATA section or declaration is searched once; when
// the text holds no such end after some point, no later opening looks for
// it again (`FiniXml`). A hostile file of tags left open therefore costs time in
// proportion to its size, never to its square.
//
// Tolerant, not validating: what is not a tag (a "<" before a space, a tag
// head cut short) is text; an unclosed comment or CDATA section is text too.

export interface VisitaXml {
  /**
   * An opening or empty-element tag: its name as written, where its
   * attributes lie (`daAttr` to `aAttr`, for `attributiXml`), and the index
   * just after its ">".
   */
  apre(nome: string, daAttr: number, aAttr: number, vuota: boolean, dopo: number): void;
  /** A closing tag: its name as written and the index of its "<". */
  chiude(nome: string, prima: number): void;
  /** Text between `da` and `a`: as written (entities not decoded), or a CDATA section's content. */
  testo(da: number, a: number, cdata: boolean): void;
}

const MINORE = 60; // <
const MAGGIORE = 62; // >
const BARRA = 47; // /
const VIRGOLETTE = 34; // "
const APOSTROFO = 39; // '
const UGUALE = 61; // =

function spazio(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13;
}

function inizioNome(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
}

/** Where a name that begins at `i` ends. */
function fineNome(t: string, i: number, a: number): number {
  let k = i;
  while (k < a) {
    const c = t.charCodeAt(k);
    if (
      spazio(c) ||
      c === BARRA ||
      c === MAGGIORE ||
      c === MINORE ||
      c === VIRGOLETTE ||
      c === APOSTROFO ||
      c === UGUALE
    )
      break;
    k++;
  }
  return k;
}

/**
 * The index of the ">" that ends a tag head whose name ends at `k`, or -1
 * when a "<" (or the end) comes first: quoted values may hold ">" but never
 * "<", so no head is ever scanned past the next "<".
 */
function fineTesta(t: string, k: number, a: number): number {
  let virgolette = 0;
  for (; k < a; k++) {
    const c = t.charCodeAt(k);
    if (c === MINORE) return -1;
    if (virgolette !== 0) {
      if (c === virgolette) virgolette = 0;
    } else if (c === VIRGOLETTE || c === APOSTROFO) virgolette = c;
    else if (c === MAGGIORE) return k;
  }
  return -1;
}

/**
 * Where each end marker (of a comment, a CDATA section…) next stands in one
 * text, remembered across scans of parts of it: a marker that stands far
 * ahead, or nowhere, is searched for once, not once per part.
 */
export class FiniXml {
  /** From where on each marker is known to stand nowhere. */
  private readonly assenti = new Map<string, number>();
  /** The last search of each marker that found it: from where, and where. */
  private readonly ultime = new Map<string, [da: number, trovata: number]>();

  constructor(private readonly testo: string) {}

  /** The index of the first `fine` at or after `da`, or -1. */
  cerca(fine: string, da: number): number {
    const assente = this.assenti.get(fine);
    if (assente !== undefined && da >= assente) return -1;
    const u = this.ultime.get(fine);
    if (u !== undefined && u[0] <= da && da <= u[1]) return u[1];
    const i = this.testo.indexOf(fine, da);
    if (i === -1) this.assenti.set(fine, Math.min(assente ?? da, da));
    else this.ultime.set(fine, [da, i]);
    return i;
  }
}

/**
 * Scans `testo` from `da` to `a`, handing each part to `v`. Scans of several
 * parts of one text share its `fini`.
 */
export function scorriXml(
  testo: string,
  v: VisitaXml,
  da = 0,
  a = testo.length,
  fini = new FiniXml(testo),
): void {
  const cerca = (fine: string, da: number): number => {
    const i = fini.cerca(fine, da);
    return i === -1 || i + fine.length > a ? -1 : i;
  };
  let i = da;
  let testoDa = da;
  const testoFinoA = (fine: number) => {
    if (fine > testoDa) v.testo(testoDa, fine, false);
  };
  // A comment, CDATA section, declaration or instruction that begins at
  // `j`: skipped to its end, or, when it has none, its "<" is text.
  const salta = (j: number, fine: string, dopoApertura: number, cdata = false): void => {
    const f = cerca(fine, dopoApertura);
    if (f === -1) {
      i = j + 1;
      return;
    }
    testoFinoA(j);
    if (cdata) v.testo(dopoApertura, f, true);
    i = testoDa = f + fine.length;
  };
  while (i < a) {
    const j = testo.indexOf("<", i);
    if (j === -1 || j >= a) break;
    const c = testo.charCodeAt(j + 1);
    if (c === 33 /* ! */) {
      if (testo.startsWith("<!--", j)) salta(j, "-->", j + 4);
      else if (testo.startsWith("<![CDATA[", j)) salta(j, "]]>", j + 9, true);
      else salta(j, ">", j + 2);
      continue;
    }
    if (c === 63 /* ? */) {
      salta(j, "?>", j + 2);
      continue;
    }
    const chiusura = c === BARRA;
    const n = chiusura ? j + 2 : j + 1;
    if (n >= a || !inizioNome(testo.charCodeAt(n))) {
      i = j + 1;
      continue;
    }
    const k = fineNome(testo, n, a);
    const f = fineTesta(testo, k, a);
    if (f === -1) {
      i = j + 1;
      continue;
    }
    testoFinoA(j);
    const nome = testo.slice(n, k);
    if (chiusura) v.chiude(nome, j);
    else {
      let aAttr = f;
      while (aAttr > k && spazio(testo.charCodeAt(aAttr - 1))) aAttr--;
      const vuota = aAttr > k && testo.charCodeAt(aAttr - 1) === BARRA;
      v.apre(nome, k, vuota ? aAttr - 1 : aAttr, vuota, f + 1);
    }
    i = testoDa = f + 1;
  }
  testoFinoA(a);
}

/**
 * The attributes written between `da` and `a` of a tag head, in order, as
 * name and raw value (entities not decoded). A name without "=" and a
 * quoted value, or with an unquoted one, gives nothing.
 */
export function attributiXml(testo: string, da: number, a: number): Array<[string, string]> {
  const trovati: Array<[string, string]> = [];
  let k = da;
  while (k < a) {
    const c = testo.charCodeAt(k);
    if (spazio(c) || c === BARRA || c === UGUALE || c === VIRGOLETTE || c === APOSTROFO) {
      if (c === VIRGOLETTE || c === APOSTROFO) {
        // A stray quoted value: skip it whole.
        const f = testo.indexOf(String.fromCharCode(c), k + 1);
        k = f === -1 || f >= a ? a : f + 1;
      } else k++;
      continue;
    }
    const fine = Math.max(fineNome(testo, k, a), k + 1);
    const nome = testo.slice(k, fine);
    k = fine;
    while (k < a && spazio(testo.charCodeAt(k))) k++;
    if (testo.charCodeAt(k) !== UGUALE) continue;
    k++;
    while (k < a && spazio(testo.charCodeAt(k))) k++;
    const q = testo.charCodeAt(k);
    if (q !== VIRGOLETTE && q !== APOSTROFO) continue;
    const f = testo.indexOf(String.fromCharCode(q), k + 1);
    if (f === -1 || f >= a) break;
    trovati.push([nome, testo.slice(k + 1, f)]);
    k = f + 1;
  }
  return trovati;
}

/** A tag's name without its namespace prefix. */
export function nomeLocale(nome: string): string {
  const i = nome.lastIndexOf(":");
  return i === -1 ? nome : nome.slice(i + 1);
}
