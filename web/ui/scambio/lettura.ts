// Reading an import text into import entries: the XML export and the
// earlier `instance` archives, a JSON list, or one JSON object per line
// (repaired by the tolerant reader when it must). Unreadable records do not
// stop the reading: they are counted with their row and the reason.

import {
  dividiParoleChiave,
  normalizzaCodice,
  normalizzaEtichetta,
  type ChiaveAttributo,
  type ElementoImportato,
  type VoceImportata,
} from "../../engine/formato";
import { traduci } from "../kit";
import { sembraSegreta } from "../login";
import { leggiDataImportata } from "./date-importate";
import { leggiJsonTollerante } from "./json-tollerante";
import { blocchiXml, leggiRecordXml } from "./lettura-xml";

/** Import field → attribute; for one attribute the first non-empty field in this order wins. */
export const campiImportazione: ReadonlyArray<readonly [string, ChiaveAttributo]> = [
  ["description", "descrizione"],
  ["owner_org", "organizzazione"],
  ["owner_organization", "organizzazione"],
  ["owner", "utente"],
  ["subject_entity", "entita"],
  ["type", "tipo"],
  ["access_url", "urlAccesso"],
  ["docum_url", "urlDocumentazione"],
  ["documentation_url", "urlDocumentazione"],
  ["2factor_auth", "secondoLivello"],
  ["further_verification", "secondoLivello"],
  ["initial_comm", "istruzioni"],
  ["opening_instructions", "istruzioni"],
  ["keywords", "paroleChiave"],
  ["remarks", "note"],
  ["notes", "note"],
  ["descrizione", "descrizione"],
  ["organizzazione", "organizzazione"],
  ["utente", "utente"],
  ["entita_soggetto", "entita"],
  ["tipo_istanza", "tipo"],
  ["url_di_accesso", "urlAccesso"],
  ["url_documentazione", "urlDocumentazione"],
  ["secondo_livello_di_sicurezza", "secondoLivello"],
  ["istruzioni_di_apertura", "istruzioni"],
  ["parole_chiave", "paroleChiave"],
  ["note", "note"],
];

const CAMPI_CODICE = ["codice", "code", "id"];
const CAMPI_CREATO = ["created", "creato"];
const CAMPI_MODIFICATO = ["modified", "ultima_variazione"];
const CAMPI_OBSOLETO = ["obsolete", "obsoleto"];
const CAMPI_ELEMENTI = ["elements", "elementi"];

/** Every field name a record may carry without being reported as unknown. */
export const campiNoti: readonly string[] = [
  ...new Set([
    ...campiImportazione.map(([c]) => c),
    ...CAMPI_CODICE,
    ...CAMPI_CREATO,
    ...CAMPI_MODIFICATO,
    "obsoleto_dal",
    ...CAMPI_OBSOLETO,
    ...CAMPI_ELEMENTI,
    "lastchg",
    "last_change_datetime",
  ]),
];

const insiemeCampiNoti: ReadonlySet<string> = new Set(campiNoti);

/** An import entry as the planning takes it. */
export interface VoceImportazione extends VoceImportata {
  se: "crea-o-aggiungi";
  attr: Partial<Record<ChiaveAttributo, string>>;
  elementi: ElementoImportato[];
  /** True when the file gave no code and one was invented. */
  provvisorio?: true;
}

export interface ErroreRiga {
  riga: number;
  motivo: string;
}

export interface EsitoLettura {
  formato: "xml" | "json";
  voci: VoceImportazione[];
  righe: number;
  riparate: number;
  errori: ErroreRiga[];
  campiIgnorati: Record<string, number>;
}

/** A field's text: strings as they are, numbers and booleans as text, anything else as JSON. */
function testoCampo(v: unknown): string {
  if (v === undefined || v === null) return "";
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return JSON.stringify(v) ?? "";
}

/** A record's fields by trimmed, lower-cased name; the first of a repeated name wins. */
function campiDi(record: object): Map<string, unknown> {
  const m = new Map<string, unknown>();
  for (const [k, v] of Object.entries(record)) {
    const nome = k.trim().toLowerCase();
    if (!m.has(nome)) m.set(nome, v);
  }
  return m;
}

function primoTesto(campi: Map<string, unknown>, nomi: readonly string[]): string {
  for (const n of nomi) {
    const t = testoCampo(campi.get(n)).trim();
    if (t !== "") return t;
  }
  return "";
}

function primoPresente(campi: Map<string, unknown>, nomi: readonly string[]): unknown {
  for (const n of nomi) if (campi.has(n)) return campi.get(n);
  return undefined;
}

const SI = new Set(["true", "1", "si", "sì", "yes"]);

function elementoDa(voce: unknown, inserito: string | undefined): ElementoImportato | null {
  if (voce === null || typeof voce !== "object" || Array.isArray(voce)) return null;
  const c = campiDi(voce);
  const etichetta = normalizzaEtichetta(
    testoCampo(primoPresente(c, ["key", "label", "etichetta"])),
  );
  if (etichetta === "") return null;
  const modo = testoCampo(primoPresente(c, ["mode", "modo"]))
    .trim()
    .toLowerCase();
  const e: ElementoImportato = {
    etichetta,
    valore: testoCampo(primoPresente(c, ["value", "valore"])),
    modo: modo.startsWith("m") ? "mnemonico" : "chiaro",
    segreto: sembraSegreta(etichetta),
  };
  const nota = testoCampo(primoPresente(c, ["rem", "notes", "nota"])).trim();
  if (nota !== "") e.nota = nota;
  const dal = leggiDataImportata(primoPresente(c, ["exp", "expired", "obsoleto_dal", "obsolete"]));
  if (dal) e.obsoletoDal = dal;
  if (inserito) e.inserito = inserito;
  return e;
}

/** One record to an import entry (its code still as the file gave it). */
export function voceDaRecord(record: object): { voce: VoceImportazione; ignorati: string[] } {
  const campi = campiDi(record);
  const attr: Partial<Record<ChiaveAttributo, string>> = {};
  for (const [campo, chiave] of campiImportazione) {
    if (attr[chiave] !== undefined) continue;
    const t = testoCampo(campi.get(campo)).trim();
    if (t === "") continue;
    attr[chiave] = chiave === "paroleChiave" ? dividiParoleChiave(t).join(" ") : t;
  }
  const voce: VoceImportazione = {
    codice: normalizzaCodice(primoTesto(campi, CAMPI_CODICE)),
    se: "crea-o-aggiungi",
    attr,
    elementi: [],
  };
  const creato = leggiDataImportata(primoTesto(campi, CAMPI_CREATO));
  const modificato = leggiDataImportata(primoTesto(campi, CAMPI_MODIFICATO));
  if (creato) voce.creato = creato;
  if (modificato) voce.modificato = modificato;
  const dal = leggiDataImportata(testoCampo(campi.get("obsoleto_dal")));
  if (dal) voce.obsoleto = dal;
  else if (SI.has(primoTesto(campi, CAMPI_OBSOLETO).toLowerCase())) voce.obsoleto = true;
  const lista = primoPresente(campi, CAMPI_ELEMENTI);
  if (Array.isArray(lista)) {
    for (const x of lista) {
      const e = elementoDa(x, modificato ?? creato ?? undefined);
      if (e) voce.elementi.push(e);
    }
  }
  const ignorati = [...campi.keys()].filter((k) => !insiemeCampiNoti.has(k));
  return { voce, ignorati };
}

function eRecord(v: unknown): v is object {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/**
 * The rows of a line-per-record text. A final line break ends the last row
 * rather than opening an empty one; an empty line inside is a row.
 */
export function righeDi(testo: string): string[] {
  const righe = testo.includes("\r") ? testo.split(/\r\n|\r/) : testo.split("\n");
  if (righe.length > 1 && righe[righe.length - 1] === "") righe.pop();
  return righe;
}

/** Reads an import text into entries, with the rows that failed and why. */
export function leggiImportazione(testoFile: string): EsitoLettura {
  const testo = testoFile.startsWith("\uFEFF") ? testoFile.slice(1) : testoFile;
  const inizio = testo.trimStart()[0];
  const esito: EsitoLettura = {
    formato: inizio === "<" ? "xml" : "json",
    voci: [],
    righe: 0,
    riparate: 0,
    errori: [],
    campiIgnorati: Object.create(null) as Record<string, number>,
  };
  const lette: Array<{ riga: number; voce: VoceImportazione }> = [];
  const prendi = (riga: number, record: unknown) => {
    if (!eRecord(record)) {
      esito.errori.push({ riga, motivo: "non è un login" });
      return;
    }
    const { voce, ignorati } = voceDaRecord(record);
    for (const k of ignorati) esito.campiIgnorati[k] = (esito.campiIgnorati[k] ?? 0) + 1;
    lette.push({ riga, voce });
  };

  if (inizio === "<") {
    const blocchi = blocchiXml(testo);
    esito.righe = blocchi.length;
    blocchi.forEach((b, i) => {
      try {
        prendi(i + 1, leggiRecordXml(b, campiNoti));
      } catch (e) {
        esito.errori.push({ riga: i + 1, motivo: messaggio(e) });
      }
    });
  } else if (inizio === "[") {
    let lista: unknown;
    try {
      lista = JSON.parse(testo);
    } catch (e) {
      esito.errori.push({ riga: 0, motivo: messaggio(e) });
      return esito;
    }
    const voci = Array.isArray(lista) ? lista : [lista];
    esito.righe = voci.length;
    voci.forEach((v, i) => prendi(i + 1, v));
  } else {
    const righe = righeDi(testo);
    esito.righe = righe.length;
    righe.forEach((grezza, i) => {
      const riga = grezza.replace(/\v/g, "\n");
      let valore: unknown;
      try {
        valore = JSON.parse(riga);
      } catch {
        try {
          valore = leggiJsonTollerante(riga);
          esito.riparate++;
        } catch (e) {
          esito.errori.push({ riga: i + 1, motivo: messaggio(e) });
          return;
        }
      }
      prendi(i + 1, valore);
    });
  }

  // Repeated codes keep the first entry; missing codes take the smallest free numbers.
  const usati = new Set<string>();
  const tenute: typeof lette = [];
  for (const x of lette) {
    if (x.voce.codice === "") tenute.push(x);
    else if (usati.has(x.voce.codice)) {
      esito.errori.push({ riga: x.riga, motivo: "id ripetuto nel file: " + x.voce.codice });
    } else {
      usati.add(x.voce.codice);
      tenute.push(x);
    }
  }
  let prossimo = 1;
  for (const x of tenute) {
    if (x.voce.codice === "") {
      while (usati.has(String(prossimo))) prossimo++;
      x.voce.codice = String(prossimo);
      x.voce.provvisorio = true;
      usati.add(x.voce.codice);
    }
    esito.voci.push(x.voce);
  }
  esito.errori.sort((a, b) => a.riga - b.riga);
  return esito;
}

/** The summary sentence shown before an import is confirmed. */
export function sintesiImportazione(nome: string, esito: EsitoLettura): string {
  const elementi = esito.voci.reduce((s, v) => s + v.elementi.length, 0);
  const obsoleti = esito.voci.reduce(
    (s, v) => s + v.elementi.filter((e) => e.obsoletoDal !== undefined).length,
    0,
  );
  const parti = [
    traduci(
      "Dal file «{0}» ({1}): {2} login con {3} elementi, di cui {4} obsoleti.",
      nome,
      esito.formato.toUpperCase(),
      esito.voci.length,
      elementi,
      obsoleti,
    ),
  ];
  if (esito.riparate > 0) {
    parti.push(traduci("{0} righe lette con correzioni automatiche.", esito.riparate));
  }
  if (esito.errori.length > 0) {
    const numeri = esito.errori.slice(0, 10).map((e) => e.riga);
    parti.push(
      traduci("{0} righe illeggibili (righe {1}).", esito.errori.length, numeri.join(", ")),
    );
  }
  const ignorati = Object.keys(esito.campiIgnorati);
  if (ignorati.length > 0) {
    parti.push(traduci("Campi sconosciuti, non importati: {0}.", ignorati.join(", ")));
  }
  parti.push(traduci("I login con lo stesso codice si aggiornano invece di duplicarsi."));
  return parti.join(" ");
}
