// The merge of an imported entry into a login: its attributes, labels and
// elements joined to the stored ones under the rules that keep an element's
// history (a changed value is a new element, the old one made obsolete).

import {
  adesso,
  chiaviAttributi,
  comeTesto,
  corpoVuoto,
  dichiaraObsoleto,
  elementoInUso,
  etichetteInUso,
  normalizzaCodice,
  normalizzaEtichetta,
  nuovoElemento,
  testataVuota,
  ultimoTimbro,
  valoreAttributo,
  type ChiaveAttributo,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "./login";

/** One element of an imported entry. */
export interface ElementoImportato {
  etichetta: string;
  valore: string;
  modo?: string;
  segreto?: boolean;
  nota?: string;
  inserito?: string;
  obsoletoDal?: string;
}

/** An imported entry, as import files and deposits give it. */
export interface VoceImportata {
  codice: string;
  creato?: string;
  modificato?: string;
  obsoleto?: true | string;
  attr?: Partial<Record<ChiaveAttributo, string>>;
  elementi?: ElementoImportato[];
}

export interface EsitoUnione {
  testata: TestataLogin;
  corpo: CorpoLogin;
  aggiunti: number;
  ignorati: number;
  resiObsoleti: number;
  attributiIgnorati: ChiaveAttributo[];
}

/**
 * Merges an imported entry into a login (or into a new one): values that
 * the login lacks are taken, values that differ are kept and reported,
 * imported elements arrive as new elements and push a different element in
 * use under the same label into obsolescence. Nothing saved is lost.
 */
export function unisciVoce(
  esistente: { testata: TestataLogin; corpo: CorpoLogin } | null | undefined,
  voce: VoceImportata,
  origine: string,
  t: string = adesso(),
): EsitoUnione {
  const T = voce.modificato || t;
  const nuovo = !esistente;
  let testata: TestataLogin;
  let corpo: CorpoLogin;
  if (esistente) {
    testata = structuredClone(esistente.testata);
    corpo = structuredClone(esistente.corpo);
  } else {
    testata = testataVuota(voce.creato || t);
    corpo = corpoVuoto();
    testata.codice = normalizzaCodice(voce.codice);
    testata.origine = origine;
    if (voce.obsoleto === true) testata.obsoleto = { dichiarato: T };
    else if (typeof voce.obsoleto === "string")
      testata.obsoleto = { dal: voce.obsoleto, dichiarato: T };
  }
  const esito: EsitoUnione = {
    testata,
    corpo,
    aggiunti: 0,
    ignorati: 0,
    resiObsoleti: 0,
    attributiIgnorati: [],
  };

  for (const k of chiaviAttributi) {
    const importato = valoreAttributo(k, voce.attr?.[k]);
    if (importato === "") continue;
    const attuale = testata.attr[k]?.v ?? "";
    if (attuale === "") testata.attr[k] = { v: importato, t: nuovo ? T : t };
    else if (attuale !== importato) esito.attributiIgnorati.push(k);
  }

  // Of several imported elements in use under one label only the last stays
  // in use; the earlier ones arrive as obsolete from their own time.
  const elementi = (voce.elementi ?? []).map((e) => ({ ...e }));
  const ultimoPerEtichetta = new Map<string, number>();
  elementi.forEach((e, i) => {
    if (!e.obsoletoDal) ultimoPerEtichetta.set(normalizzaEtichetta(e.etichetta), i);
  });
  elementi.forEach((e, i) => {
    if (!e.obsoletoDal && ultimoPerEtichetta.get(normalizzaEtichetta(e.etichetta)) !== i) {
      e.obsoletoDal = e.inserito || T;
    }
  });
  const ordinati = [
    ...elementi.filter((e) => e.obsoletoDal),
    ...elementi.filter((e) => !e.obsoletoDal),
  ];

  for (const imp of ordinati) {
    const etichetta = normalizzaEtichetta(imp.etichetta);
    if (etichetta === "") continue;
    const valore = comeTesto(imp.valore);
    const nota = comeTesto(imp.nota);
    const base: Partial<Elemento> = {
      modo: imp.modo === "mnemonico" ? "mnemonico" : "chiaro",
      segreto: imp.segreto === true,
      nota,
      origine,
    };
    if (nota !== "") base.notaT = imp.inserito || T;
    if (imp.obsoletoDal) {
      const gia = corpo.elementi.some(
        (e) => !elementoInUso(e) && e.etichetta === etichetta && e.valore === valore,
      );
      if (gia) {
        esito.ignorati++;
        continue;
      }
      corpo.elementi.push(
        nuovoElemento(etichetta, valore, {
          ...base,
          obsoletoDal: imp.obsoletoDal,
          dichiarato: T,
          inserito: imp.inserito || T,
        }),
      );
      esito.aggiunti++;
      continue;
    }
    const i = corpo.elementi.findIndex((e) => elementoInUso(e) && e.etichetta === etichetta);
    if (i >= 0 && corpo.elementi[i]!.valore === valore) {
      esito.ignorati++;
      continue;
    }
    const elemento = nuovoElemento(etichetta, valore, {
      ...base,
      inserito: nuovo ? imp.inserito || T : t,
    });
    if (i >= 0) {
      dichiaraObsoleto(corpo.elementi[i]!, T, t);
      esito.resiObsoleti++;
      corpo.elementi.splice(i, 0, elemento);
    } else {
      const primoObsoleto = corpo.elementi.findIndex((e) => !elementoInUso(e));
      if (primoObsoleto < 0) corpo.elementi.push(elemento);
      else corpo.elementi.splice(primoObsoleto, 0, elemento);
    }
    esito.aggiunti++;
  }
  testata.etichette = etichetteInUso(corpo);
  testata.modificato = ultimoTimbro(testata, corpo);
  return esito;
}
