// The pure side of the data table: its stored settings (shown columns and
// sort keys), the sorting of rows, and the changes that header clicks,
// moves and drags make to the settings.

export interface ChiaveOrdine {
  k: string;
  giu?: boolean;
}

export interface ImpostazioniTabella {
  colonne: string[];
  ordine: ChiaveOrdine[];
}

export interface ColonnaOrdinabile<R> {
  k: string;
  valore(r: R): string;
  ordina?(r: R): string | number | null | undefined;
}

function copia(i: ImpostazioniTabella): ImpostazioniTabella {
  return { colonne: [...i.colonne], ordine: i.ordine.map((o) => ({ ...o })) };
}

/**
 * The settings from their stored text: used when it has the two arrays and
 * names at least one known column; unknown columns and sort keys are
 * dropped. Anything else gives a copy of the defaults.
 */
export function leggiImpostazioniTabella(
  testo: string | null | undefined,
  note: readonly string[],
  predefinite: ImpostazioniTabella,
): ImpostazioniTabella {
  try {
    const v: unknown = JSON.parse(testo ?? "");
    if (v === null || typeof v !== "object") return copia(predefinite);
    const { colonne, ordine } = v as { colonne?: unknown; ordine?: unknown };
    if (!Array.isArray(colonne) || !Array.isArray(ordine)) return copia(predefinite);
    const conosciute = [
      ...new Set(colonne.filter((k): k is string => typeof k === "string" && note.includes(k))),
    ];
    if (conosciute.length === 0) return copia(predefinite);
    const chiavi = ordine
      .filter(
        (o): o is ChiaveOrdine =>
          o !== null &&
          typeof o === "object" &&
          typeof (o as ChiaveOrdine).k === "string" &&
          note.includes((o as ChiaveOrdine).k),
      )
      .map((o) => (o.giu === true ? { k: o.k, giu: true } : { k: o.k }));
    return { colonne: conosciute, ordine: chiavi };
  } catch {
    return copia(predefinite);
  }
}

const collatore = new Intl.Collator("it", { sensitivity: "base", numeric: true });

function vuoto(v: unknown): boolean {
  return v === "" || v === null || v === undefined;
}

interface Chiave<R> {
  o: ChiaveOrdine;
  c: ColonnaOrdinabile<R>;
}
interface Valutata<R> {
  r: R;
  i: number;
  v: (string | number | null | undefined)[];
}

function chiaviDi<R>(
  colonne: readonly ColonnaOrdinabile<R>[],
  ordine: readonly ChiaveOrdine[],
): Chiave<R>[] {
  return ordine
    .map((o) => ({ o, c: colonne.find((c) => c.k === o.k) }))
    .filter((x): x is Chiave<R> => x.c !== undefined);
}

function valuta<R>(r: R, i: number, chiavi: readonly Chiave<R>[]): Valutata<R> {
  return { r, i, v: chiavi.map(({ c }) => (c.ordina ? c.ordina(r) : c.valore(r))) };
}

function confronto<R>(chiavi: readonly Chiave<R>[]) {
  return (a: Valutata<R>, b: Valutata<R>): number => {
    for (let n = 0; n < chiavi.length; n++) {
      const x = a.v[n];
      const y = b.v[n];
      if (vuoto(x) || vuoto(y)) {
        if (vuoto(x) && vuoto(y)) continue;
        return vuoto(x) ? 1 : -1;
      }
      let d =
        typeof x === "number" && typeof y === "number"
          ? x - y
          : collatore.compare(String(x), String(y));
      if (chiavi[n]!.o.giu) d = -d;
      if (d !== 0) return d;
    }
    return a.i - b.i;
  };
}

/**
 * The rows sorted by the keys whose column exists: empty values last in
 * both directions, numbers by difference, anything else with the Italian
 * collator; rows equal on every key keep their base order.
 */
export function ordinaRighe<R>(
  righe: readonly R[],
  colonne: readonly ColonnaOrdinabile<R>[],
  ordine: readonly ChiaveOrdine[],
): R[] {
  const chiavi = chiaviDi(colonne, ordine);
  if (chiavi.length === 0) return [...righe];
  return righe
    .map((r, i) => valuta(r, i, chiavi))
    .sort(confronto(chiavi))
    .map((x) => x.r);
}

/**
 * The first `quante` rows of `ordinaRighe`, found in one pass that keeps
 * the best so far: about one comparison a row instead of the sort's
 * n·log n, each a collation, when only the top of the table is in view.
 */
export function primeRighe<R>(
  righe: readonly R[],
  colonne: readonly ColonnaOrdinabile<R>[],
  ordine: readonly ChiaveOrdine[],
  quante: number,
): R[] {
  const g = primeRigheAPezzi(righe, colonne, ordine, quante, Infinity);
  for (;;) {
    const x = g.next();
    if (x.done) return x.value;
  }
}

/** `primeRighe` stopping after about `passo` rows at each yield. */
export function* primeRigheAPezzi<R>(
  righe: readonly R[],
  colonne: readonly ColonnaOrdinabile<R>[],
  ordine: readonly ChiaveOrdine[],
  quante: number,
  passo = 512,
): Generator<void, R[], void> {
  const chiavi = chiaviDi(colonne, ordine);
  if (chiavi.length === 0 || quante <= 0) return righe.slice(0, Math.max(0, quante));
  const confronta = confronto(chiavi);
  const migliori: Valutata<R>[] = [];
  let lavoro = 0;
  for (let i = 0; i < righe.length; i++) {
    if (++lavoro >= passo) {
      lavoro = 0;
      yield;
    }
    const x = valuta(righe[i]!, i, chiavi);
    if (migliori.length === quante && confronta(x, migliori[quante - 1]!) >= 0) continue;
    let lo = 0;
    let hi = migliori.length;
    while (lo < hi) {
      const m = (lo + hi) >> 1;
      if (confronta(migliori[m]!, x) < 0) lo = m + 1;
      else hi = m;
    }
    migliori.splice(lo, 0, x);
    if (migliori.length > quante) migliori.pop();
    lavoro += 8;
  }
  return migliori.map((x) => x.r);
}

/**
 * `ordinaRighe` in slices: a merge sort that stops after about `passo`
 * comparisons at each yield, so the order of every match can be built in
 * idle time without one long task a scroll step would wait behind. The
 * generator's value once done is the same array `ordinaRighe` answers.
 */
export function* ordinaAPezzi<R>(
  righe: readonly R[],
  colonne: readonly ColonnaOrdinabile<R>[],
  ordine: readonly ChiaveOrdine[],
  passo = 512,
): Generator<void, R[], void> {
  const chiavi = chiaviDi(colonne, ordine);
  if (chiavi.length === 0) return [...righe];
  const confronta = confronto(chiavi);
  let a: Valutata<R>[] = new Array<Valutata<R>>(righe.length);
  let lavoro = 0;
  for (let i = 0; i < righe.length; i++) {
    a[i] = valuta(righe[i]!, i, chiavi);
    if (++lavoro >= passo) {
      lavoro = 0;
      yield;
    }
  }
  // Short runs sorted whole, then merged pairwise into runs twice as long.
  const corsa = 512;
  for (let da = 0; da < a.length; da += corsa) {
    const parte = a.slice(da, da + corsa).sort(confronta);
    for (let j = 0; j < parte.length; j++) a[da + j] = parte[j]!;
    lavoro += parte.length * 9;
    if (lavoro >= passo) {
      lavoro = 0;
      yield;
    }
  }
  let b: Valutata<R>[] = new Array<Valutata<R>>(a.length);
  for (let largo = corsa; largo < a.length; largo *= 2) {
    for (let da = 0; da < a.length; da += largo * 2) {
      const meta = Math.min(da + largo, a.length);
      const fine = Math.min(da + largo * 2, a.length);
      // Runs already in order, as the list's own order often leaves them,
      // cost one comparison.
      if (meta < fine && confronta(a[meta - 1]!, a[meta]!) < 0) {
        for (let n = da; n < fine; n++) b[n] = a[n]!;
        continue;
      }
      let i = da;
      let j = meta;
      let k = da;
      while (i < meta && j < fine) {
        // Ties cannot happen (the base index breaks them), so this is stable.
        b[k++] = confronta(a[i]!, a[j]!) < 0 ? a[i++]! : a[j++]!;
        if (++lavoro >= passo) {
          lavoro = 0;
          yield;
        }
      }
      while (i < meta) b[k++] = a[i++]!;
      while (j < fine) b[k++] = a[j++]!;
    }
    [a, b] = [b, a];
  }
  return a.map((x) => x.r);
}

/** The sort keys after a click on a column's header, with or without Shift. */
export function clicIntestazione(
  ordine: readonly ChiaveOrdine[],
  k: string,
  maiuscolo: boolean,
): ChiaveOrdine[] {
  if (!maiuscolo) {
    const primo = ordine[0];
    if (primo?.k === k && !primo.giu) return [{ k, giu: true }];
    if (primo?.k === k && primo.giu) return [];
    return [{ k }];
  }
  const i = ordine.findIndex((o) => o.k === k);
  if (i < 0) return [...ordine, { k }];
  const o = ordine[i]!;
  if (!o.giu) return ordine.map((x, n) => (n === i ? { k, giu: true } : x));
  return ordine.filter((_, n) => n !== i);
}

/**
 * The columns after dragging `trascinata` onto `bersaglio`: it lands just
 * after the target when it came from its left, just before it when from
 * its right.
 */
export function trascinaColonna(
  colonne: readonly string[],
  trascinata: string,
  bersaglio: string,
): string[] {
  const da = colonne.indexOf(trascinata);
  const a = colonne.indexOf(bersaglio);
  if (da < 0 || a < 0 || da === a) return [...colonne];
  const resto = colonne.filter((k) => k !== trascinata);
  const dove = resto.indexOf(bersaglio) + (da < a ? 1 : 0);
  resto.splice(dove, 0, trascinata);
  return resto;
}

/** The columns after moving one by one place; nothing at the edge. */
export function spostaColonna(colonne: readonly string[], k: string, passo: -1 | 1): string[] {
  const i = colonne.indexOf(k);
  const j = i + passo;
  if (i < 0 || j < 0 || j >= colonne.length) return [...colonne];
  const nuove = [...colonne];
  [nuove[i], nuove[j]] = [nuove[j]!, nuove[i]!];
  return nuove;
}
