// A sheet's rows turned into import entries: row 1 names the columns, each
// later row is one login. Rows that cannot be imported are skipped with
// their number and the reason; nothing here ever shows a cell's value.

import {
  codiceValido,
  dividiParoleChiave,
  normalizzaCodice,
  type ChiaveAttributo,
} from "../../engine/formato";
import { ErroreScambio } from "./errori";
import { leggiCsv } from "./foglio-csv";
import {
  chiaveIntestazione,
  classificaElemento,
  mappaIntestazioni,
  type CampoFoglio,
} from "./foglio-intestazioni";
import type { FoglioLetto } from "./foglio-tipi";
import { eFoglioExcel, leggiXlsx } from "./foglio-xlsx";
import type { ErroreRiga, VoceImportazione } from "./lettura";
import { eZip, LIMITE_TESTO, MESSAGGIO_TROPPO_GRANDE } from "./pacchetti";

export interface EsitoFoglio {
  formato: "xlsx" | "csv";
  voci: VoceImportazione[];
  righe: number;
  riparate: 0;
  errori: ErroreRiga[];
  campiIgnorati: Record<string, number>;
  senzaCodice: number;
  numeri: number;
  foglio: string;
}

type Colonna =
  { tipo: "fissa"; campo: CampoFoglio } | { tipo: "elemento"; etichetta: string; segreto: boolean };

/** The entries of a sheet's rows. */
export function righeInVoci(letto: FoglioLetto, formato: "xlsx" | "csv"): EsitoFoglio {
  const esito: EsitoFoglio = {
    formato,
    voci: [],
    righe: 0,
    riparate: 0,
    errori: [],
    campiIgnorati: {},
    senzaCodice: 0,
    numeri: letto.numeri,
    foglio: letto.foglio,
  };
  const [testa, ...resto] = letto.righe;
  if (testa === undefined) return esito;
  // Header cells are read where they are: a sparse row stays sparse.
  const colonne = new Map<number, Colonna>();
  testa.celle.forEach((testo, i) => {
    const chiave = chiaveIntestazione(testo);
    if (chiave === "") return;
    const campo = mappaIntestazioni.get(chiave);
    colonne.set(
      i,
      campo ? { tipo: "fissa", campo } : { tipo: "elemento", ...classificaElemento(testo) },
    );
  });
  if (![...colonne.values()].some((c) => c.tipo === "fissa" && c.campo === "descrizione")) {
    esito.errori.push({ riga: testa.n, motivo: "manca la colonna «descrizione» nella riga 1" });
    return esito;
  }
  const usati = new Set<string>();
  const senzaCodice: VoceImportazione[] = [];
  for (const riga of resto) {
    if (!riga.celle.some((c) => c.trim() !== "")) continue;
    esito.righe++;
    let codice: string | null = null;
    const attr: Partial<Record<ChiaveAttributo, string>> = {};
    const voce: VoceImportazione = { codice: "", se: "crea-o-aggiungi", attr, elementi: [] };
    const etichette = new Set<string>();
    for (const [i, colonna] of colonne) {
      const cella = (riga.celle[i] ?? "").replace(/\r\n?/g, "\n");
      if (cella.trim() === "") continue;
      if (colonna.tipo === "fissa") {
        if (colonna.campo === "codice") codice = cella.trim();
        else attr[colonna.campo] ??= cella.trim();
      } else if (colonna.etichetta !== "" && !etichette.has(colonna.etichetta)) {
        etichette.add(colonna.etichetta);
        voce.elementi.push({
          etichetta: colonna.etichetta,
          valore: cella,
          modo: "chiaro",
          segreto: colonna.segreto,
        });
      }
    }
    if (attr.descrizione === undefined) {
      esito.errori.push({ riga: riga.n, motivo: "manca la descrizione" });
      continue;
    }
    if (attr.paroleChiave !== undefined)
      attr.paroleChiave = dividiParoleChiave(attr.paroleChiave).join(" ");
    if (codice !== null) {
      const c = normalizzaCodice(codice);
      if (!codiceValido(c)) {
        esito.errori.push({ riga: riga.n, motivo: "codice non valido: " + codice });
        continue;
      }
      if (usati.has(c)) {
        esito.errori.push({ riga: riga.n, motivo: "codice ripetuto nel foglio: " + c });
        continue;
      }
      usati.add(c);
      voce.codice = c;
    } else senzaCodice.push(voce);
    esito.voci.push(voce);
  }
  let prossimo = 1;
  for (const voce of senzaCodice) {
    while (usati.has(String(prossimo))) prossimo++;
    voce.codice = String(prossimo++);
    voce.provvisorio = true;
  }
  esito.senzaCodice = senzaCodice.length;
  return esito;
}

/** A sheet file read into entries: an XLSX package, or delimited text. */
export async function leggiFoglio(byte: Uint8Array, nomeFile: string): Promise<EsitoFoglio> {
  if (await eFoglioExcel(byte)) return righeInVoci(await leggiXlsx(byte), "xlsx");
  if (/\.(csv|tsv|txt)$/i.test(nomeFile) || !eZip(byte)) {
    if (byte.length > LIMITE_TESTO) throw new ErroreScambio(MESSAGGIO_TROPPO_GRANDE);
    return righeInVoci(leggiCsv(new TextDecoder("utf-8").decode(byte)), "csv");
  }
  throw new ErroreScambio("Il file non è un foglio Excel (.xlsx) né un CSV.");
}
