// The file import: pick a file, read it (unpacking gzip and ZIP), show what
// it holds without any value, and on confirmation hand the entries to the
// manager, which writes them into the open Bunch and spreads them. Sheets
// (XLSX, CSV, TSV) go to the import sheet's own reading.

import { ErroreCassaforte } from "../../engine/base";
import { chiamaComando, FileDisco, inApp } from "../../engine/luoghi";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia } from "../guscio";
import {
  chiediConferma,
  conAvanzamento,
  contiEsito,
  leggiFileScelto,
  plurale,
  scegliFileLocale,
  traduci,
} from "../kit";
import { ErroreScambio } from "./errori";
import { eFoglioExcel } from "./foglio-xlsx";
import { leggiFileImportazione } from "./lettura-file";
import { leggiImportazione, sintesiImportazione } from "./lettura";

/** The manager with its import, which older builds of it lack. */
export interface GestoreImportazione extends GestoreCompleto {
  importa(voci: readonly unknown[], nome: string): Promise<unknown>;
}

export function puoImportare(g: Interfaccia["gestore"]): g is GestoreImportazione {
  return gestoreCompleto(g) && typeof (g as Partial<GestoreImportazione>).importa === "function";
}

/** A file the user chose: its name (without folders) and its bytes. */
export interface FileScelto {
  nome: string;
  byte: Uint8Array;
}

export const ESTENSIONI_IMPORTAZIONE = ".tab,.json,.xml,.txt,.gz,.zip,.xlsx,.csv,.tsv";

const soloNome = (percorso: string) => percorso.split(/[\\/]/).pop() ?? percorso;

/**
 * Lets the user pick a file to import: the native open dialog in the app,
 * a file input in a browser. Null when nothing was chosen.
 */
export async function scegliFileImportazione(
  accetta = ".tab,.json,.xml,.txt,.gz,.zip",
): Promise<FileScelto | null> {
  if (inApp()) {
    const estensioni = accetta.split(",").map((e) => e.trim().replace(/^\./, ""));
    const scelto = await chiamaComando("plugin:dialog|open", {
      options: {
        title: traduci("Scegli il file da importare"),
        directory: false,
        multiple: false,
        filters: [{ name: traduci("File da importare"), extensions: estensioni }],
      },
    });
    if (typeof scelto !== "string" || scelto === "") return null;
    const byte = await new FileDisco(scelto).leggi();
    if (byte === null) throw new ErroreScambio("Il file non c'è più.");
    return { nome: soloNome(scelto), byte };
  }
  const file = await scegliFileLocale(accetta);
  if (file === null) return null;
  return { nome: file.name, byte: await leggiFileScelto(file) };
}

/** Whether a file name asks for the import sheet's reading. */
export function eNomeFoglio(nome: string): boolean {
  return /\.(xlsx|csv|tsv)$/i.test(nome);
}

/** The notice of an import's outcome. */
export function testoEsitoImportazione(esito: unknown): string {
  const e = (esito ?? {}) as { creati?: unknown[]; aggiornati?: unknown[]; rifiutati?: unknown[] };
  return traduci(
    "Importazione: {0}.",
    contiEsito(e.creati?.length ?? 0, e.aggiornati?.length ?? 0, e.rifiutati?.length ?? 0),
  );
}

/** The question before an import of `n` logins. */
export function domandaImportazione(n: number): string {
  return plurale(n, "Importare un login?", "Importare {0} login?");
}

const messaggio = (e: unknown) =>
  e instanceof ErroreScambio ? traduci(e.message) : e instanceof Error ? e.message : String(e);

/**
 * Hands entries to the manager under the name "importazione: {file}", then
 * says how it went and shows the login list. True when it succeeded.
 */
export async function eseguiImportazione(
  ui: Interfaccia,
  g: GestoreImportazione,
  voci: readonly unknown[],
  nomeFile: string,
): Promise<boolean> {
  try {
    const esito = await conAvanzamento(traduci("Importo i login…"), () =>
      g.importa(voci, "importazione: " + nomeFile),
    );
    ui.avviso(testoEsitoImportazione(esito), undefined, 10_000);
    ui.vai("#/login");
    return true;
  } catch (e) {
    ui.avviso(traduci("Importazione non riuscita: {0}", messaggio(e)), undefined, 10_000);
    return false;
  }
}

/**
 * The menu's import: JSON, XML and the earlier layouts here; sheets go to
 * `foglio`. Reading errors stop before anything is shown or written.
 */
export async function importaFile(
  ui: Interfaccia,
  foglio?: (ui: Interfaccia, file: FileScelto) => Promise<void>,
): Promise<void> {
  const g = ui.gestore;
  if (!puoImportare(g) || g.aperta === null) return;
  let file: FileScelto | null;
  try {
    file = await scegliFileImportazione(ESTENSIONI_IMPORTAZIONE);
  } catch (e) {
    ui.avviso(messaggio(e), undefined, 10_000);
    return;
  }
  if (file === null) return;
  if (foglio && (eNomeFoglio(file.nome) || (await eFoglioExcel(file.byte))))
    return foglio(ui, file);
  const nome = file.nome;
  let letto;
  try {
    letto = await conAvanzamento(traduci("Leggo il file…"), async () => {
      const testo = await leggiFileImportazione(file.byte, nome);
      return testo === null ? null : leggiImportazione(testo.testo);
    });
  } catch (e) {
    ui.avviso(e instanceof ErroreCassaforte ? e.message : messaggio(e), undefined, 10_000);
    return;
  } finally {
    file.byte.fill(0);
  }
  if (letto === null) return;
  const ok = await chiediConferma(
    domandaImportazione(letto.voci.length),
    sintesiImportazione(nome, letto) +
      " " +
      traduci(
        "I login vengono cifrati subito nel Bunch e portati alle altre repliche. Il file originale resta dov'è: cancellalo tu quando hai controllato.",
      ),
    traduci("Importa"),
    false,
    "upload_file",
  );
  if (!ok) return;
  await eseguiImportazione(ui, g, letto.voci, nome);
}
