// What the list and the table show of the open Bunch: the filter run with
// the element values read so far, and the reading of the bodies still
// missing that lets element matches join while the view is on screen.

import type { CassaforteVista, VoceLogin } from "../guscio";
import { plurale, traduci } from "../kit";
import { elementiGiaLetti, leggiAPezzi, lettoreElementi } from "./elementi-ricerca";
import { dopoCambio } from "./filtro-aggiornato";
import {
  rifiltraAlle,
  rifiltraVoci,
  filtraVoci,
  filtraVociDa,
  ricercaAttiva,
  statoRicerca,
  type EsitoFiltro,
  type StatoRicerca,
} from "./filtro-login";

export interface FiltroLogin extends EsitoFiltro {
  /** Some entry the query tested has a body not read yet: it matched through its header only. */
  mancano: boolean;
  /** The entries filtered. */
  fonte: readonly VoceLogin[];
  /** The search it was made for, as it was then. */
  stato: StatoRicerca;
}

const stesseVoci = (a: readonly VoceLogin[], b: readonly VoceLogin[]) =>
  a.length === b.length && a.every((v, i) => v === b[i]);

/**
 * Filters with the element values read so far: typing never waits for a
 * body. Given the view's last result, a keystroke that only narrows its
 * query over the same entries tests only the logins that passed then.
 */
export function filtraLogin(c: CassaforteVista, prima?: FiltroLogin): FiltroLogin {
  const fonte = c.elenco(true);
  const elementi = lettoreElementi(c);
  const mancatiPrima = elementi.mancati;
  const stato = { ...statoRicerca, perCampo: structuredClone(statoRicerca.perCampo) };
  if (prima !== undefined && !stesseVoci(prima.fonte, fonte)) {
    // A save changed a login or two: only those are tested again.
    const g = dopoCambio(prima, fonte, stato, elementi);
    if (g !== null) {
      return { ...g, mancano: prima.mancano || elementi.mancati > mancatiPrima, fonte, stato };
    }
  }
  const f =
    prima !== undefined && stesseVoci(prima.fonte, fonte)
      ? filtraVociDa({ esito: prima, stato: prima.stato }, fonte, stato, elementi)
      : filtraVoci(fonte, stato, elementi);
  return { ...f, mancano: elementi.mancati > mancatiPrima, fonte, stato };
}

/**
 * `f` once the bodies of `lette` were read, standing at `posizioni` in
 * `letteDa`: only those logins are tested again, merged in by position when
 * they were read from the entries `f` filtered.
 */
export function rifiltraLogin(
  c: CassaforteVista,
  f: FiltroLogin,
  lette: ReadonlySet<VoceLogin>,
  letteDa: readonly VoceLogin[],
  posizioni: readonly number[],
  finito: boolean,
): FiltroLogin {
  let g: EsitoFiltro;
  if (letteDa === f.fonte || stesseVoci(letteDa, f.fonte)) {
    g = rifiltraAlle(f, f.fonte, statoRicerca, lettoreElementi(c), posizioni);
  } else {
    const recs = new Set<string>();
    for (const v of lette) recs.add(v.rec);
    g = rifiltraVoci(f, f.fonte, statoRicerca, (v) => elementiGiaLetti(c, v) ?? [], recs);
  }
  return { ...g, mancano: f.mancano && !finito, fonte: f.fonte, stato: f.stato };
}

function testoConteggio(f: EsitoFiltro): string {
  return ricercaAttiva(statoRicerca)
    ? traduci("{0} di {1}", f.voci.length, f.base)
    : plurale(f.base, "1 login", "{0} login");
}

/**
 * A view's background reading of bodies: started when a query first needs
 * element values, it reads them a slice per frame and hands each slice's
 * logins to `letti`, so header matches show at once and element matches join.
 */
export function letturaCorpi(
  c: CassaforteVista,
  vivo: () => boolean,
  letti: (
    lette: ReadonlySet<VoceLogin>,
    letteDa: readonly VoceLogin[],
    posizioni: readonly number[],
    finito: boolean,
  ) => void,
) {
  let ferma: (() => void) | null = null;
  let avanzamento: [number, number] | null = null;
  return {
    conteggio(f: FiltroLogin): string {
      const base = testoConteggio(f);
      return avanzamento === null
        ? base
        : base + " · " + traduci("cerco anche nei valori: {0} di {1}", ...avanzamento);
    },
    dopo(f: FiltroLogin): void {
      if (!f.mancano || ferma !== null) return;
      // The entries the view filtered: the logins read stand where its result says.
      const voci = f.fonte;
      ferma = leggiAPezzi(
        c,
        voci,
        (quanti, totale, lette, posizioni) => {
          avanzamento = quanti < totale ? [quanti, totale] : null;
          if (quanti >= totale) ferma = null;
          letti(lette, voci, posizioni, quanti >= totale);
        },
        vivo,
      );
    },
  };
}
