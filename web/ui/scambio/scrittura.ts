// The export texts: every visible login of a Bunch as a JSON list of
// records, or as XML with one element per field. Pure functions over the
// login's header and body; the caller gathers and sorts the entries.

import type { ChiaveAttributo, CorpoLogin, TestataLogin } from "../../engine/formato";
import { ErroreScambio } from "./errori";

/** The tag of the XML export, in the root's `formato` attribute. */
export const formatoEsportazione = "morvel-esportazione/1";

/** One login as the export reads it. */
export interface VoceEsportazione {
  readonly testata: TestataLogin;
  readonly corpo: CorpoLogin;
}

/** The exported field of each attribute, in the export's order. */
export const campiEsportazione: ReadonlyArray<readonly [ChiaveAttributo, string]> = [
  ["descrizione", "descrizione"],
  ["organizzazione", "organizzazione"],
  ["utente", "utente"],
  ["entita", "entita_soggetto"],
  ["tipo", "tipo_istanza"],
  ["urlAccesso", "url_di_accesso"],
  ["urlDocumentazione", "url_documentazione"],
  ["secondoLivello", "secondo_livello_di_sicurezza"],
  ["istruzioni", "istruzioni_di_apertura"],
  ["paroleChiave", "parole_chiave"],
  ["note", "note"],
];

export interface ElementoEsportato {
  etichetta: string;
  valore: string;
  modo: string;
  obsoleto_dal: string | null;
  nota: string;
}

/** One export record: the code, the 11 attributes, the times, the elements. */
export type RigaEsportazione = Record<
  string,
  string | number | boolean | null | ElementoEsportato[]
>;

const due = (n: number) => String(n).padStart(2, "0");

/** A time in local time as YYYY-MM-DD HH:MM:SS, or null when absent or unreadable. */
export function dataEsportazione(iso: string | undefined | null): string | null {
  if (!iso) return null;
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return null;
  return (
    `${String(d.getFullYear()).padStart(4, "0")}-${due(d.getMonth() + 1)}-${due(d.getDate())} ` +
    `${due(d.getHours())}:${due(d.getMinutes())}:${due(d.getSeconds())}`
  );
}

/** A code that reads back as the same number is written as one; any other as text. */
export function idEsportato(codice: string): string | number {
  return /^(0|[1-9][0-9]{0,14})$/.test(codice) ? Number(codice) : codice;
}

export function rigaEsportazione(v: VoceEsportazione): RigaEsportazione {
  const t = v.testata;
  const riga: RigaEsportazione = { id: idEsportato(t.codice) };
  for (const [chiave, campo] of campiEsportazione) riga[campo] = t.attr[chiave]?.v ?? "";
  riga["creato"] = dataEsportazione(t.creato);
  riga["ultima_variazione"] = dataEsportazione(t.modificato);
  riga["obsoleto"] = t.obsoleto !== undefined;
  riga["obsoleto_dal"] = dataEsportazione(t.obsoleto?.dal);
  riga["elementi"] = v.corpo.elementi.map((e) => ({
    etichetta: e.etichetta,
    valore: e.valore,
    modo: e.modo,
    obsoleto_dal: dataEsportazione(e.obsoletoDal),
    nota: e.nota ?? "",
  }));
  return riga;
}

export function esportaJson(voci: readonly VoceEsportazione[]): string {
  return JSON.stringify(voci.map(rigaEsportazione), null, 2) + "\n";
}

// Characters XML 1.0 cannot carry. In Unicode mode a well-formed pair is one
// code point above the surrogate range, so only a lone half matches it.
const NON_AMMESSI = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF\uD800-\uDFFF]/u;

function testoXml(valore: string, campo: string, attributo = false): string {
  if (NON_AMMESSI.test(valore)) {
    throw new ErroreScambio("Carattere non ammesso in XML nel campo «" + campo + "».");
  }
  const t = valore.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return attributo ? t.replace(/"/g, "&quot;") : t;
}

function elementoXml(rientro: string, nome: string, valore: string | null): string {
  return valore === null || valore === ""
    ? `${rientro}<${nome}/>`
    : `${rientro}<${nome}>${testoXml(valore, nome)}</${nome}>`;
}

export function esportaXml(voci: readonly VoceEsportazione[]): string {
  const righe = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<logins formato="${formatoEsportazione}">`,
  ];
  for (const v of voci) {
    const r = rigaEsportazione(v);
    righe.push(`  <login id="${testoXml(v.testata.codice, "id", true)}">`);
    for (const [, campo] of campiEsportazione) {
      righe.push(elementoXml("    ", campo, r[campo] as string));
    }
    righe.push(elementoXml("    ", "creato", r["creato"] as string | null));
    righe.push(elementoXml("    ", "ultima_variazione", r["ultima_variazione"] as string | null));
    righe.push(elementoXml("    ", "obsoleto", r["obsoleto"] ? "true" : "false"));
    righe.push(elementoXml("    ", "obsoleto_dal", r["obsoleto_dal"] as string | null));
    const elementi = r["elementi"] as ElementoEsportato[];
    if (elementi.length === 0) righe.push("    <elementi/>");
    else {
      righe.push("    <elementi>");
      for (const e of elementi) {
        righe.push("      <elemento>");
        righe.push(elementoXml("        ", "etichetta", e.etichetta));
        righe.push(elementoXml("        ", "valore", e.valore));
        righe.push(elementoXml("        ", "modo", e.modo));
        righe.push(elementoXml("        ", "obsoleto_dal", e.obsoleto_dal));
        righe.push(elementoXml("        ", "nota", e.nota));
        righe.push("      </elemento>");
      }
      righe.push("    </elementi>");
    }
    righe.push("  </login>");
  }
  righe.push("</logins>");
  return righe.join("\n") + "\n";
}

const collatore = new Intl.Collator("it", { numeric: true });

/** Entries sorted by code, Italian collation, numbers as numbers (9 before 10). */
export function ordinaPerCodice<T extends VoceEsportazione>(voci: readonly T[]): T[] {
  return [...voci].sort((a, b) => collatore.compare(a.testata.codice, b.testata.codice));
}
