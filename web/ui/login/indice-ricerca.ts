// The whole list a stable source of summaries was last searched over, laid
// out by position: each login's folded texts once its body was read, and
// whether its header is obsolete. A keystroke then walks arrays instead of
// looking each login up in weak maps, and one that narrows the query walks
// only the positions that passed the last one. A field condition reads the
// field's folded value from a column kept by position too.

import type { VoceLogin } from "../guscio";
import { CAMBI_PUNTUALI, differenzaVoci, postiDopo } from "./differenza-voci";
import { cercabiliUniti, type Cercabili, type FonteElementi } from "./lingua-ricerca";
import type { CampoPiegato, ColonneCampi, RicercaCompilata } from "./ricerca-compilata";

export interface IndiceRicerca {
  voci: readonly VoceLogin[];
  /** The header each slot was filled from: a new header empties the slot. */
  testate: object[];
  obsoleti: Uint8Array;
  /** The folded texts of the logins whose summaries the source gave. */
  cercabili: (Cercabili | undefined)[];
  /**
   * The same texts' joined folded values and where their header's part
   * ends, by position: a plain word reads one array slot and one string.
   */
  piegati: (string | undefined)[];
  fini: Int32Array;
  /** Per field a condition asked for, its folded values by position, filled as they are read. */
  campi: Map<CampoPiegato, (string | undefined)[]>;
}

const indici = new WeakMap<FonteElementi, IndiceRicerca>();

function stesse(a: readonly VoceLogin[], b: readonly VoceLogin[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The index of `voci` for a stable source, kept while the same entries are
 * searched again; undefined for a source that may change its answers.
 */
export function indiceDi(
  voci: readonly VoceLogin[],
  fonte: FonteElementi,
): IndiceRicerca | undefined {
  if (fonte.stabile !== true) return undefined;
  const noto = indici.get(fonte);
  if (noto !== undefined && stesse(noto.voci, voci)) return noto;
  const n = voci.length;
  const indice: IndiceRicerca = {
    voci: voci.slice(),
    testate: voci.map((v) => v.testata),
    obsoleti: new Uint8Array(n),
    cercabili: new Array<Cercabili | undefined>(n).fill(undefined),
    piegati: new Array<string | undefined>(n).fill(undefined),
    fini: new Int32Array(n),
    campi: new Map(),
  };
  // After a save the list holds the same entries but one, perhaps moved: the
  // folded texts of the others are carried over instead of folded again.
  const prima = noto === undefined ? undefined : originiDi(noto.voci, voci);
  for (let i = 0; i < n; i++) {
    const v = voci[i] as VoceLogin;
    indice.obsoleti[i] = v.testata.obsoleto !== undefined ? 1 : 0;
    const j = prima?.(i, v);
    if (j !== undefined && noto!.testate[j] === v.testata) {
      indice.cercabili[i] = noto!.cercabili[j];
      indice.piegati[i] = noto!.piegati[j];
      indice.fini[i] = noto!.fini[j] as number;
    }
  }
  indici.set(fonte, indice);
  return indice;
}

/**
 * Where the entry at each place of `voci` stood in `prima`, when it did.
 * After a save the two are aligned by walking them side by side; after
 * many changes, as a synchronisation makes, the entries are looked up.
 */
function originiDi(
  prima: readonly VoceLogin[],
  voci: readonly VoceLogin[],
): (i: number, v: VoceLogin) => number | undefined {
  const d = differenzaVoci(prima, voci, CAMBI_PUNTUALI);
  if (d !== null) {
    const origini = new Int32Array(voci.length).fill(-1);
    postiDopo(d, prima.length).forEach((q, j) => {
      if (q >= 0) origini[q] = j;
    });
    return (i) => {
      const j = origini[i] as number;
      return j < 0 ? undefined : j;
    };
  }
  const posti = new Map<VoceLogin, number>();
  prima.forEach((v, j) => posti.set(v, j));
  return (_i, v) => posti.get(v);
}

/** The entry at position `i`, its slot emptied first when its header changed. */
export function voceAl(indice: IndiceRicerca, i: number): VoceLogin {
  const v = indice.voci[i] as VoceLogin;
  if (v.testata !== indice.testate[i]) {
    indice.testate[i] = v.testata;
    indice.obsoleti[i] = v.testata.obsoleto !== undefined ? 1 : 0;
    indice.cercabili[i] = undefined;
    indice.piegati[i] = undefined;
    for (const colonna of indice.campi.values()) colonna[i] = undefined;
  }
  return v;
}

/** The folded texts at position `i`; kept once the source gave the login's summaries. */
export function cercabiliAl(
  indice: IndiceRicerca,
  i: number,
  v: VoceLogin,
  fonte: FonteElementi,
): Cercabili {
  let c = indice.cercabili[i];
  if (c === undefined) {
    const elementi = fonte(v);
    c = cercabiliUniti(v, elementi);
    if (elementi !== undefined) {
      indice.cercabili[i] = c;
      indice.piegati[i] = c.piegati;
      indice.fini[i] = c.fineTestata;
    }
  }
  return c;
}

/** The joined folded texts at position `i`; where their header's part ends is then at `fini[i]`. */
export function piegatiAl(
  indice: IndiceRicerca,
  i: number,
  v: VoceLogin,
  fonte: FonteElementi,
): string {
  const t = indice.piegati[i];
  if (t !== undefined) return t;
  const c = cercabiliAl(indice, i, v, fonte);
  // A login whose body is not read yet is not kept: its header's end is read from it.
  if (indice.piegati[i] === undefined) indice.fini[i] = c.fineTestata;
  return c.piegati;
}

/** The columns of the fields the query's steps ask for, one per step. */
export function colonneDi(indice: IndiceRicerca, q: RicercaCompilata): ColonneCampi {
  return q.passi.map((p) => {
    if (p.k !== "campo") return undefined;
    let colonna = indice.campi.get(p.campo);
    if (colonna === undefined) {
      colonna = new Array<string | undefined>(indice.voci.length).fill(undefined);
      indice.campi.set(p.campo, colonna);
    }
    return colonna;
  });
}
