// The merge plan that deposits and imports share: each incoming entry is
// matched by its code to a login of the Bunch (or of the plan itself) or
// becomes a new login, and the plan becomes one "scrivi" operation per login.

import { ErroreLogin } from "../base";
import {
  chiaviAttributi,
  elementoInUso,
  normalizzaCodice,
  prossimoCodice,
  timbraLogin,
  unisciVoce,
  validaLogin,
  type CorpoLogin,
  type TestataLogin,
} from "../formato";
import { corpo, elenco, testataLogin } from "./cassaforte-lettura";
import type { Esito, VoceDeposito } from "./deposito-formato";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";
import { preparaOp } from "./cassaforte-scrittura";

/** What an entry would change in a login that exists already. */
export interface Cambio {
  codice: string;
  attributi: string[];
  elementi: string[];
}

export interface VocePiano {
  rec?: string;
  testata: TestataLogin;
  corpo: CorpoLogin;
}

export type Piano = Map<string, VocePiano>;

/** The changes one run makes to logins of the Bunch (not to the plan's own new logins). */
export type CambiEsistenti = Map<string, Cambio>;

/** What `dopo` changes of `prima`: attributes that differ, elements added or made obsolete. */
export function cambiFra(
  codice: string,
  prima: { testata: TestataLogin; corpo: CorpoLogin },
  dopo: { testata: TestataLogin; corpo: CorpoLogin },
): Cambio {
  const attributi = chiaviAttributi.filter(
    (k) => prima.testata.attr[k].v !== dopo.testata.attr[k].v,
  );
  const vecchi = new Set(prima.corpo.elementi.map((e) => e.id));
  const inUsoPrima = new Set(prima.corpo.elementi.filter(elementoInUso).map((e) => e.id));
  const etichette = new Set<string>();
  for (const e of dopo.corpo.elementi) {
    if (!vecchi.has(e.id) || (inUsoPrima.has(e.id) && !elementoInUso(e)))
      etichette.add(e.etichetta);
  }
  return { codice, attributi: [...attributi], elementi: [...etichette] };
}

/** The code of an entry without one: its login found again, else the next number. */
export function codiceProvvisorio(
  c: StatoCassaforte,
  voce: VoceDeposito,
  piano: Piano,
  usati: ReadonlySet<string>,
): string {
  const descrizione = (voce.attr.descrizione ?? "").trim();
  if (voce.creato !== undefined && descrizione !== "") {
    for (const v of elenco(c)) {
      if (
        v.testata.creato === voce.creato &&
        v.testata.attr.descrizione.v === descrizione &&
        !usati.has(v.testata.codice)
      )
        return v.testata.codice;
    }
  }
  return prossimoCodice([...elenco(c).map((v) => v.testata.codice), ...piano.keys(), ...usati]);
}

/**
 * Adds the entries to the plan and fills the outcome. `cambi`, when given,
 * collects what the entries would change in logins that exist already.
 */
export function pianifica(
  c: StatoCassaforte,
  voci: readonly VoceDeposito[],
  origine: string,
  t: string,
  piano: Piano,
  esito: Esito,
  usati: Set<string>,
  cambi?: CambiEsistenti,
): void {
  const perCodice = new Map(elenco(c).map((v) => [v.testata.codice, v.rec]));
  for (const originale of voci) {
    const voce = { ...originale, attr: { ...originale.attr } };
    if (voce.provvisorio) voce.codice = codiceProvvisorio(c, voce, piano, usati);
    const codice = normalizzaCodice(voce.codice);
    usati.add(codice);
    const diPiano = piano.get(codice);
    const rec = diPiano ? undefined : perCodice.get(codice);
    const haBersaglio = diPiano !== undefined || rec !== undefined;
    if (voce.se === "crea" && haBersaglio) {
      esito.rifiutati.push({ codice, motivo: "il codice esiste già" });
      continue;
    }
    if (voce.se === "aggiungi" && !haBersaglio) {
      esito.rifiutati.push({ codice, motivo: "login inesistente" });
      continue;
    }
    if (rec !== undefined && !c.puoModificare(rec)) {
      esito.rifiutati.push({ codice, motivo: "login in sola lettura per te" });
      continue;
    }
    let bersaglio: { testata: TestataLogin; corpo: CorpoLogin } | null = null;
    if (diPiano) bersaglio = { testata: diPiano.testata, corpo: diPiano.corpo };
    else if (rec !== undefined) {
      const tt = testataLogin(c, rec);
      const cc = corpo(c, rec);
      if (tt === null || cc === null) {
        esito.rifiutati.push({ codice, motivo: "login in sola lettura per te" });
        continue;
      }
      bersaglio = { testata: tt, corpo: cc };
    }
    if (bersaglio === null && !voce.attr.descrizione?.trim()) {
      voce.attr.descrizione = voce.attr.entita?.trim() || codice;
    }
    const unione = unisciVoce(bersaglio, { ...voce, codice }, origine, t);
    try {
      validaLogin(unione.testata, unione.corpo, bersaglio?.corpo ?? null);
    } catch (e) {
      if (!(e instanceof ErroreLogin)) throw e;
      esito.rifiutati.push({ codice, motivo: e.message });
      continue;
    }
    const stessiAttributi =
      bersaglio !== null &&
      chiaviAttributi.every((k) => bersaglio.testata.attr[k].v === unione.testata.attr[k].v);
    if (
      unione.aggiunti === 0 &&
      unione.resiObsoleti === 0 &&
      unione.attributiIgnorati.length === 0 &&
      stessiAttributi
    )
      continue;
    const recPiano = diPiano ? diPiano.rec : rec;
    piano.set(codice, {
      ...(recPiano !== undefined ? { rec: recPiano } : {}),
      testata: unione.testata,
      corpo: unione.corpo,
    });
    // A later entry for the same code merges into the plan's entry, which
    // still stands for a login of the Bunch when `recPiano` is set.
    if (recPiano !== undefined && bersaglio !== null && cambi !== undefined) {
      const cambio = cambiFra(codice, bersaglio, unione);
      // Differing attributes are kept as they are, not changed: an entry
      // that only brings those asks no confirmation.
      const gia = cambi.get(codice);
      if (gia !== undefined || cambio.attributi.length > 0 || cambio.elementi.length > 0)
        cambi.set(codice, {
          codice,
          attributi: [...new Set([...(gia?.attributi ?? []), ...cambio.attributi])],
          elementi: [...new Set([...(gia?.elementi ?? []), ...cambio.elementi])],
        });
    }
    const lista = haBersaglio ? esito.aggiornati : esito.creati;
    const altra = haBersaglio ? esito.creati : esito.aggiornati;
    if (!lista.includes(codice) && !altra.includes(codice)) lista.push(codice);
  }
}

/**
 * One "scrivi" operation per plan entry. `idNuovo` gives a new login's
 * record id (a derived one for deposits), or null for an ordinary new id.
 */
export function opsDelPiano(
  c: StatoCassaforte,
  piano: Piano,
  t: string,
  idNuovo: (codice: string) => string | null = () => null,
): OpSegmento[] {
  const ops: OpSegmento[] = [];
  for (const [codice, v] of piano) {
    const prec = v.rec === undefined ? null : testataLogin(c, v.rec);
    const precCorpo = v.rec === undefined ? null : corpo(c, v.rec);
    const testata = structuredClone(v.testata);
    const corpoNuovo = structuredClone(v.corpo);
    timbraLogin(testata, corpoNuovo, prec, precCorpo, t);
    ops.push(preparaOp(c, v.rec ?? idNuovo(codice), testata, corpoNuovo));
  }
  return ops;
}
