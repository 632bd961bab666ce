// The import sheet's screens: offering the empty workbook, and importing a
// filled one (XLSX, CSV or TSV) after a summary that shows no value, then
// telling the user to destroy the file, which holds passwords in clear.

import { inApp, salvaConNome } from "../../engine/luoghi";
import type { Interfaccia } from "../guscio";
import {
  apriDialogo,
  chiediConferma,
  conAvanzamento,
  creaIcona,
  creaNodo,
  linguaAttuale,
  plurale,
  traduci,
} from "../kit";
import { scarica } from "./dialogo-esporta";
import {
  domandaImportazione,
  eseguiImportazione,
  puoImportare,
  scegliFileImportazione,
  type FileScelto,
} from "./dialogo-importa";
import { ErroreScambio } from "./errori";
import { leggiFoglio, type EsitoFoglio } from "./foglio-voci";
import { creaFoglioVuoto } from "./foglio-vuoto";

const TIPO_XLSX = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

const messaggio = (e: unknown) =>
  e instanceof ErroreScambio ? traduci(e.message) : e instanceof Error ? e.message : String(e);

/** Offers the empty workbook: the save dialog in the app, a download in a browser. */
export async function scaricaFoglio(ui: Interfaccia): Promise<void> {
  try {
    const inglese = linguaAttuale() === "en";
    const dati = await creaFoglioVuoto(inglese ? "en" : "it");
    const nome = traduci("morvel-foglio-importazione.xlsx");
    if (inApp()) {
      const percorso = await salvaConNome(
        traduci("Dove salvo il foglio per importare?"),
        nome,
        "xlsx",
        dati,
      );
      if (percorso === null) return;
      ui.avviso(
        traduci("Foglio salvato in {0}: leggi «info», compila «data» e importalo.", percorso),
        undefined,
        10_000,
      );
    } else {
      scarica(dati, nome, TIPO_XLSX);
      ui.avviso(
        traduci(
          "Foglio scaricato ({0}, Download): leggi «info», compila «data» e importalo.",
          nome,
        ),
        undefined,
        10_000,
      );
    }
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)), undefined, 10_000);
  }
}

const primeDieci = (esito: EsitoFoglio) =>
  esito.errori
    .slice(0, 10)
    .map((e) => e.riga)
    .join(", ");

/** The summary before importing: counts only, never a value. */
export function sintesiFoglio(nomeFile: string, esito: EsitoFoglio): string {
  const elementi = esito.voci.reduce((n, v) => n + v.elementi.length, 0);
  const parti = [
    traduci(
      "Dal foglio «{0}» di «{1}»: {2} con {3} (i valori non si mostrano).",
      esito.foglio,
      nomeFile,
      plurale(esito.voci.length, "1 login", "{0} login"),
      plurale(elementi, "{0} elemento", "{0} elementi"),
    ),
  ];
  if (esito.errori.length > 0)
    parti.push(
      plurale(
        esito.errori.length,
        "{0} riga saltata (riga {1}): senza descrizione, codice non valido o ripetuto.",
        "{0} righe saltate (righe {1}): senza descrizione, codice non valido o ripetuto.",
        primeDieci(esito),
      ),
    );
  if (esito.senzaCodice > 0)
    parti.push(
      plurale(
        esito.senzaCodice,
        "Un login senza codice: se reimporti lo stesso foglio nasce di nuovo.",
        "{0} login senza codice: se reimporti lo stesso foglio nascono di nuovo.",
      ),
    );
  if (esito.numeri > 0)
    parti.push(
      plurale(
        esito.numeri,
        "Una cella era un numero: controlla che PIN e codici non abbiano perso gli zeri iniziali.",
        "{0} celle erano numeri: controlla che PIN e codici non abbiano perso gli zeri iniziali.",
      ),
    );
  parti.push(
    traduci("I login con lo stesso codice si aggiornano invece di duplicarsi."),
    traduci("I login vengono cifrati subito nel Bunch e portati alle altre repliche."),
  );
  return parti.join(" ");
}

/** The notice when a sheet gives nothing to import. */
export function testoFoglioVuoto(esito: EsitoFoglio): string {
  if (esito.errori.some((e) => e.riga === 1))
    return traduci("Nella riga 1 del foglio «data» manca la colonna «descrizione».");
  if (esito.errori.length > 0)
    return traduci(
      "Nessun login da importare: righe saltate {0} (senza descrizione, codice non valido o ripetuto).",
      primeDieci(esito),
    );
  return traduci("Nessun login da importare: il foglio «data» è vuoto.");
}

/** The warning after a sheet import: the file holds passwords in clear. */
export async function avvisoDistruggiFoglio(nomeFile: string): Promise<void> {
  const titolo = traduci("Distruggi il foglio o mettilo al sicuro");
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo", role: "alertdialog" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("warning")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "«{0}» contiene i tuoi login in chiaro: chi lo trova li può leggere. Controlla che siano in morvel, poi distruggilo: cancellalo e svuota il cestino; se è passato da Google Drive cancellalo anche lì e svuota il cestino di Drive; attento ai salvataggi automatici di Excel, ai download del browser e agli allegati di posta.",
            nomeFile,
          ),
        ),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Se preferisci conservarlo, tienilo solo in un luogo sicuro: un archivio cifrato (per esempio uno ZIP con AES-256) o un disco cifrato, mai in chiaro su un disco sincronizzato, nella posta o in un foglio condiviso.",
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", autofocus: true, onclick: () => chiudi() },
            traduci("Ho capito"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}

/** Imports a filled sheet into the open Bunch: the file given, or one the user picks. */
export async function importaFoglio(ui: Interfaccia, dato?: FileScelto): Promise<void> {
  const g = ui.gestore;
  if (!puoImportare(g) || g.aperta === null) return;
  let file: FileScelto | null = dato ?? null;
  let esito: EsitoFoglio;
  try {
    file ??= await scegliFileImportazione(".xlsx,.csv,.tsv");
    if (file === null) return;
    const f = file;
    esito = await conAvanzamento(traduci("Leggo il file…"), () => leggiFoglio(f.byte, f.nome));
  } catch (e) {
    ui.avviso(traduci("Foglio non leggibile: {0}", messaggio(e)), undefined, 10_000);
    return;
  } finally {
    file?.byte.fill(0);
  }
  if (esito.voci.length === 0) {
    ui.avviso(testoFoglioVuoto(esito), undefined, 10_000);
    return;
  }
  const ok = await chiediConferma(
    domandaImportazione(esito.voci.length),
    sintesiFoglio(file.nome, esito),
    traduci("Importa"),
    false,
    "table_view",
  );
  if (!ok) return;
  if (await eseguiImportazione(ui, g, esito.voci, file.nome))
    await avvisoDistruggiFoglio(file.nome);
}
