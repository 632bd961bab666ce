// Reading an import text into import entries: the XML export and the
// earlier `instance` archives, a JSON list, or one JSON object per line
// (repaired by the tolerant reader when it must). Unreadable records do not
// stop the reading: they are counted with their row and the reason.

import {
  normalizzaCodice,
  type ChiaveAttributo,
  type ElementoImportato,
  type VoceImportata,
} from "../../engine/formato";
import { plurale, traduci } from "../kit";
import {
  ASSENTE,
  leggiCampi,
  postiDi,
  primoPresente,
  schemaCampi,
  type Posti,
} from "./campi-record";
import { perPezziListaJson } from "./lista-json";
import { nuovoLettoreRighe, type RigaLetta } from "./lettore-righe";
import {
  dataDi,
  etichettaDi,
  nuovaMemoriaLettura,
  paroleChiaveDi,
  svuotaPosti,
  type MemoriaLettura,
} from "./memoria-lettura";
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
  if (typeof v === "string") return v;
  if (v === undefined || v === null || v === ASSENTE) return "";
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return JSON.stringify(v) ?? "";
}

const SCHEMA_VOCE = schemaCampi(campiNoti);
const POSTI_CODICE = postiDi(SCHEMA_VOCE, CAMPI_CODICE);
const POSTI_CREATO = postiDi(SCHEMA_VOCE, CAMPI_CREATO);
const POSTI_MODIFICATO = postiDi(SCHEMA_VOCE, CAMPI_MODIFICATO);
const POSTI_OBSOLETO = postiDi(SCHEMA_VOCE, CAMPI_OBSOLETO);
const POSTI_ELEMENTI = postiDi(SCHEMA_VOCE, CAMPI_ELEMENTI);
const [POSTO_OBSOLETO_DAL] = postiDi(SCHEMA_VOCE, ["obsoleto_dal"]) as [number];

const SCHEMA_ELEMENTO = schemaCampi([
  "key",
  "label",
  "etichetta",
  "mode",
  "modo",
  "value",
  "valore",
  "rem",
  "notes",
  "nota",
  "exp",
  "expired",
  "obsoleto_dal",
  "obsolete",
]);
const POSTI_ETICHETTA = postiDi(SCHEMA_ELEMENTO, ["key", "label", "etichetta"]);
const POSTI_MODO = postiDi(SCHEMA_ELEMENTO, ["mode", "modo"]);
const POSTI_VALORE = postiDi(SCHEMA_ELEMENTO, ["value", "valore"]);
const POSTI_NOTA = postiDi(SCHEMA_ELEMENTO, ["rem", "notes", "nota"]);
const POSTI_SCADENZA = postiDi(SCHEMA_ELEMENTO, ["exp", "expired", "obsoleto_dal", "obsolete"]);

function primoTesto(posti: Posti, numeri: readonly number[]): string {
  for (const p of numeri) {
    const t = testoCampo(posti[p]).trim();
    if (t !== "") return t;
  }
  return "";
}

const SI = new Set(["true", "1", "si", "sì", "yes"]);

function elementoDa(
  voce: unknown,
  inserito: string | undefined,
  memoria: MemoriaLettura,
): ElementoImportato | null {
  if (voce === null || typeof voce !== "object" || Array.isArray(voce)) return null;
  const c = memoria.postiElemento;
  leggiCampi(voce, SCHEMA_ELEMENTO, c);
  const { etichetta, segreto } = etichettaDi(
    testoCampo(primoPresente(c, POSTI_ETICHETTA)),
    memoria,
  );
  if (etichetta === "") return null;
  const modo = testoCampo(primoPresente(c, POSTI_MODO)).trim().toLowerCase().startsWith("m")
    ? "mnemonico"
    : "chiaro";
  const valore = testoCampo(primoPresente(c, POSTI_VALORE));
  const nota = testoCampo(primoPresente(c, POSTI_NOTA)).trim();
  const dal = dataDi(primoPresente(c, POSTI_SCADENZA), memoria);
  // The usual element (no note, still in use, with a time) is built whole:
  // an object grown field by field takes a second allocation, and an import
  // keeps tens of thousands of them.
  if (nota === "" && !dal && inserito) return { etichetta, valore, modo, segreto, inserito };
  const e: ElementoImportato = { etichetta, valore, modo, segreto };
  if (nota !== "") e.nota = nota;
  if (dal) e.obsoletoDal = dal;
  if (inserito) e.inserito = inserito;
  return e;
}

/**
 * The elements of a record's list, the ones without a label left out. Built
 * in a list of their own size: a list grown by pushing keeps room for
 * sixteen, and an import keeps one per login.
 */
function elementiDa(
  lista: unknown[],
  inserito: string | undefined,
  memoria: MemoriaLettura,
): ElementoImportato[] {
  const elementi = new Array<ElementoImportato>(lista.length);
  let n = 0;
  for (const x of lista) {
    const e = elementoDa(x, inserito, memoria);
    if (e) elementi[n++] = e;
  }
  svuotaPosti(memoria);
  if (n !== elementi.length) elementi.length = n;
  return elementi;
}

// A code already in its stored form (ASCII lower case, digits and the code's
// marks, no white space) normalises to itself: most files carry only such codes.
const CODICE_GIA_NORMALE = /^[0-9a-z._@+-]*$/;

function codiceDi(testo: string): string {
  return CODICE_GIA_NORMALE.test(testo) ? testo : normalizzaCodice(testo);
}

const CHIAVI_ATTRIBUTO = [...new Set(campiImportazione.map(([, chiave]) => chiave))];
// Each import field with its slot and the bit of its attribute: which
// attributes are already taken is one number, not a look-up per field.
const ATTRIBUTI = campiImportazione.map(([campo, chiave]) => ({
  posto: postiDi(SCHEMA_VOCE, [campo])[0]!,
  chiave,
  bit: 1 << CHIAVI_ATTRIBUTO.indexOf(chiave),
}));

/**
 * One record to an import entry, its unknown field names counted once each
 * into `ignorati`. The memory's slots are empty again on return.
 */
function voceDa(
  record: object,
  memoria: MemoriaLettura,
  ignorati: Record<string, number>,
): VoceImportazione {
  const campi = memoria.posti;
  const ignoti = leggiCampi(record, SCHEMA_VOCE, campi);
  if (ignoti !== null) for (const k of ignoti) ignorati[k] = (ignorati[k] ?? 0) + 1;
  const attr: Partial<Record<ChiaveAttributo, string>> = {};
  let presi = 0;
  for (const { posto, chiave, bit } of ATTRIBUTI) {
    const v = campi[posto];
    // The export writes every field, most of them empty.
    if (v === ASSENTE || v === "" || (presi & bit) !== 0) continue;
    const t = testoCampo(v).trim();
    if (t === "") continue;
    presi |= bit;
    attr[chiave] = chiave === "paroleChiave" ? paroleChiaveDi(t, memoria) : t;
  }
  const codice = codiceDi(primoTesto(campi, POSTI_CODICE));
  const creato = dataDi(primoTesto(campi, POSTI_CREATO), memoria);
  const modificato = dataDi(primoTesto(campi, POSTI_MODIFICATO), memoria);
  const dal = dataDi(testoCampo(campi[POSTO_OBSOLETO_DAL]), memoria);
  const obsoleto =
    dal ?? (SI.has(primoTesto(campi, POSTI_OBSOLETO).toLowerCase()) ? (true as const) : undefined);
  const lista = primoPresente(campi, POSTI_ELEMENTI);
  // The record's slots are emptied before its elements reuse the memory.
  svuotaPosti(memoria);
  const elementi: ElementoImportato[] = Array.isArray(lista)
    ? elementiDa(lista, modificato ?? creato ?? undefined, memoria)
    : [];
  // Built whole in the usual case, as the elements are.
  if (creato && modificato && obsoleto === undefined) {
    return { codice, se: "crea-o-aggiungi", attr, elementi, creato, modificato };
  }
  const voce: VoceImportazione = { codice, se: "crea-o-aggiungi", attr, elementi };
  if (creato) voce.creato = creato;
  if (modificato) voce.modificato = modificato;
  if (obsoleto !== undefined) voce.obsoleto = obsoleto;
  return voce;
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
  // The entries read and their rows, side by side.
  const lette: VoceImportazione[] = [];
  const righeLette: number[] = [];
  const memoria = nuovaMemoriaLettura();
  const prendi = (riga: number, record: unknown) => {
    if (!eRecord(record)) {
      esito.errori.push({ riga, motivo: "non è un login" });
      return;
    }
    lette.push(voceDa(record, memoria, esito.campiIgnorati));
    righeLette.push(riga);
  };

  // An export's list read one record at a time (see lista-json.ts); false,
  // with nothing kept, when a piece does not parse alone.
  const leggiPerPezzi = (t: string): boolean => {
    let riga = 0;
    const letto = perPezziListaJson(t, (pezzo) => {
      let record: unknown;
      try {
        record = JSON.parse(pezzo);
      } catch {
        return false;
      }
      prendi(++riga, record);
      return true;
    });
    if (letto === true) {
      esito.righe = riga;
      return true;
    }
    lette.length = 0;
    righeLette.length = 0;
    esito.errori = [];
    esito.campiIgnorati = Object.create(null) as Record<string, number>;
    return false;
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
  } else if (inizio === "[" && leggiPerPezzi(testo)) {
    // Read record by record.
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
    const lettore = nuovoLettoreRighe();
    righe.forEach((grezza, i) => {
      const riga = grezza.includes("\v") ? grezza.replace(/\v/g, "\n") : grezza;
      let letta: RigaLetta;
      try {
        letta = lettore(riga);
      } catch (e) {
        esito.errori.push({ riga: i + 1, motivo: messaggio(e) });
        return;
      }
      if (letta.riparata) esito.riparate++;
      prendi(i + 1, letta.valore);
    });
  }

  // Repeated codes keep the first entry; missing codes take the smallest free numbers.
  // The codes seen are the names of an object without a prototype rather
  // than a Set: most codes are numbers, which such an object keeps as a plain
  // list, and a Set of 20,000 codes took as long as a tenth of the reading.
  const usati = Object.create(null) as Record<string, true>;
  const tenute: VoceImportazione[] = [];
  lette.forEach((voce, i) => {
    if (voce.codice === "") tenute.push(voce);
    else if (usati[voce.codice] === true) {
      esito.errori.push({ riga: righeLette[i]!, motivo: "id ripetuto nel file: " + voce.codice });
    } else {
      usati[voce.codice] = true;
      tenute.push(voce);
    }
  });
  let prossimo = 1;
  for (const voce of tenute) {
    if (voce.codice === "") {
      while (usati[String(prossimo)] === true) prossimo++;
      voce.codice = String(prossimo);
      voce.provvisorio = true;
      usati[voce.codice] = true;
    }
  }
  esito.voci = tenute;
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
      "Dal file «{0}» ({1}): {2} con {3}, di cui {4}.",
      nome,
      esito.formato.toUpperCase(),
      plurale(esito.voci.length, "1 login", "{0} login"),
      plurale(elementi, "{0} elemento", "{0} elementi"),
      plurale(obsoleti, "{0} obsoleto", "{0} obsoleti"),
    ),
  ];
  if (esito.riparate > 0) {
    parti.push(
      plurale(
        esito.riparate,
        "{0} riga letta con correzioni automatiche.",
        "{0} righe lette con correzioni automatiche.",
      ),
    );
  }
  if (esito.errori.length > 0) {
    const numeri = esito.errori.slice(0, 10).map((e) => e.riga);
    parti.push(
      plurale(
        esito.errori.length,
        "{0} riga illeggibile (riga {1}).",
        "{0} righe illeggibili (righe {1}).",
        numeri.join(", "),
      ),
    );
  }
  const ignorati = Object.keys(esito.campiIgnorati);
  if (ignorati.length > 0) {
    parti.push(traduci("Campi sconosciuti, non importati: {0}.", ignorati.join(", ")));
  }
  parti.push(traduci("I login con lo stesso codice si aggiornano invece di duplicarsi."));
  return parti.join(" ");
}
