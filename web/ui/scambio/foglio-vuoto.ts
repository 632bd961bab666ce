// The empty import workbook, written here as a minimal Office Open XML
// package: the sheet "info" with the instructions and the sheet "data" with
// one header row, every cell an inline string so no shared-strings part is
// needed, and every data column formatted as text so codes and PINs keep
// their leading zeros.

import { TextReader, Uint8ArrayWriter, ZipWriter } from "@zip.js/zip.js";
import { colonneElementi, colonneFisse } from "./foglio-intestazioni";

export type LinguaFoglio = "it" | "en";

type Stile = "titolo" | "paragrafo" | "intestazione" | "colonna";

/** Cell formats of the style sheet, by position. */
const FORMATO = {
  testo: 1,
  verde: 2,
  grigio: 3,
  titolo: 4,
  paragrafo: 5,
  intestazione: 6,
  colonna: 7,
} as const;

const spiegazioni: Record<LinguaFoglio, Record<string, string>> = {
  it: {
    codice:
      "facoltativo: il codice che identifica il login nel Bunch, da 1 a 80 caratteri, che inizia con una lettera minuscola o una cifra (poi anche . _ @ + -). Se manca, ne viene dato uno.",
    descrizione:
      "obbligatoria: il nome del login, come lo cerchi (per esempio «Banca – conto di casa»).",
    organizzazione: "chi offre il servizio (la banca, il fornitore, l'ufficio).",
    utente: "la persona a cui appartiene il login.",
    entita: "l'ente o la persona per conto di cui si accede.",
    tipo: "il genere di accesso (sito web, app, carta, server…).",
    urlAccesso: "l'indirizzo dove si entra.",
    urlDocumentazione: "dove si trovano le istruzioni del servizio.",
    secondoLivello: "come funziona il secondo livello (SMS, app, chiavetta), non i suoi codici.",
    istruzioni: "come si apre, passo per passo, senza segreti.",
    paroleChiave: "parole per ritrovarlo, separate da spazi.",
    note: "altro da ricordare, senza segreti.",
  },
  en: {
    codice:
      "optional: the code that identifies the login in the Bunch, 1 to 80 characters, starting with a lower-case letter or a digit (then also . _ @ + -). When missing, one is given.",
    descrizione:
      "required: the login's name, as you look for it (for example «Bank – home account»).",
    organizzazione: "who offers the service (the bank, the provider, the office).",
    utente: "the person the login belongs to.",
    entita: "the body or person on whose behalf you sign in.",
    tipo: "the kind of access (web site, app, card, server…).",
    urlAccesso: "the address where you sign in.",
    urlDocumentazione: "where the service's instructions are.",
    secondoLivello: "how the second level works (SMS, app, key), not its codes.",
    istruzioni: "how to open it, step by step, without secrets.",
    paroleChiave: "words to find it again, separated by spaces.",
    note: "anything else to remember, without secrets.",
  },
};

/** The 33 instruction rows of the sheet "info". */
export function righeInfo(lingua: LinguaFoglio): Array<[Stile, string]> {
  const it = lingua === "it";
  const colonne = colonneFisse.map(
    ([campo, ii, en]) =>
      ["colonna", `${it ? ii : en} — ${spiegazioni[lingua][campo]}`] as [Stile, string],
  );
  const p = (testo: string): [Stile, string] => ["paragrafo", testo];
  const h = (testo: string): [Stile, string] => ["intestazione", testo];
  if (it)
    return [
      ["titolo", "morvel — foglio per importare login"],
      p(
        "Questo foglio serve a portare molti login in un Bunch in una volta: compila il foglio «data», salvalo e importalo in morvel dal menu ⋮ con «Importa un foglio Excel o Google…».",
      ),
      h("Com'è fatto un login"),
      p(
        "Un login ha degli attributi fissi (descrizione, organizzazione, indirizzi, note…), uguali per tutti i login, e degli elementi: coppie etichetta e valore come username, password, PIN.",
      ),
      p(
        "Gli attributi non sono mai segreti e si vedono negli elenchi: non scriverci password, PIN o codici. I segreti vanno negli elementi.",
      ),
      h("Gli attributi fissi (colonne verdi del foglio «data»)"),
      ...colonne,
      h("Gli elementi (colonne grigie dopo quelle verdi)"),
      p(
        "Ogni colonna dopo quelle verdi è un elemento: la sua intestazione nella riga 1 è l'etichetta, la cella è il valore.",
      ),
      p(
        "Puoi rinominare le colonne grigie e aggiungerne altre: per esempio «PIN», «email di apertura», «codice di sblocco», «domanda segreta».",
      ),
      p(
        "Sono segreti (nascosti finché non li mostri) tutti gli elementi tranne quelli chiaramente visibili come username, email, url, telefono. Per decidere tu, aggiungi all'intestazione «(segreto)» o «(visibile)», per esempio «pin (visibile)».",
      ),
      p("Le celle vuote non creano elementi."),
      p(
        "Gli elementi non si cancellano mai: se reimporti un login con un valore diverso, il nuovo valore si aggiunge come nuova versione.",
      ),
      h("Come compilare e importare"),
      p(
        "1. Una riga per login, dalla riga 2. Non cambiare il nome del foglio «data» né le intestazioni verdi.",
      ),
      p("2. Le colonne sono in formato testo: gli zeri iniziali di PIN e codici restano."),
      p(
        "3. Salva come .xlsx; oppure usa un foglio Google e scaricalo come .xlsx o CSV (File › Scarica).",
      ),
      p("4. In morvel apri il Bunch e scegli dal menu ⋮ «Importa un foglio Excel o Google…»."),
      p(
        "5. Le righe senza descrizione sono saltate e il riepilogo ne dà i numeri; i login con lo stesso codice si aggiornano invece di duplicarsi.",
      ),
      h("Sicurezza: dopo l'importazione"),
      p(
        "Questo file, compilato, contiene le tue password in chiaro: quando i login sono in morvel, cancellalo e svuota il cestino (anche quello di Google Drive, se è passato di lì).",
      ),
      p(
        "Se vuoi conservarlo, tienilo solo cifrato: in uno ZIP con AES-256 o su un disco cifrato, mai in chiaro nella posta o in una cartella sincronizzata.",
      ),
    ];
  return [
    ["titolo", "morvel — sheet for importing logins"],
    p(
      "This sheet brings many logins into a Bunch at once: fill in the «data» sheet, save it and import it in morvel from the ⋮ menu with «Import an Excel or Google sheet…».",
    ),
    h("What a login is made of"),
    p(
      "A login has fixed attributes (description, organisation, addresses, notes…), the same for every login, and items: label and value pairs such as username, password, PIN.",
    ),
    p(
      "Attributes are never secret and show in lists: never write passwords, PINs or codes in them. Secrets go in the items.",
    ),
    h("The fixed attributes (green columns of the «data» sheet)"),
    ...colonne,
    h("The items (grey columns after the green ones)"),
    p(
      "Every column after the green ones is an item: its header in row 1 is the label, the cell is the value.",
    ),
    p(
      "You may rename the grey columns and add more: for example «PIN», «login email», «unlock code», «security question».",
    ),
    p(
      "Every item is secret (hidden until you show it) except the clearly visible ones such as username, email, url, phone. To decide yourself, add «(secret)» or «(visible)» to the header, for example «pin (visible)».",
    ),
    p("Empty cells make no item."),
    p(
      "Items are never deleted: when you import a login again with a different value, the new value is added as a new version.",
    ),
    h("How to fill in and import"),
    p("1. One row per login, from row 2. Do not rename the «data» sheet or the green headers."),
    p("2. The columns are formatted as text: leading zeros of PINs and codes stay."),
    p("3. Save as .xlsx; or use a Google sheet and download it as .xlsx or CSV (File › Download)."),
    p("4. In morvel open the Bunch and choose «Import an Excel or Google sheet…» from the ⋮ menu."),
    p(
      "5. Rows without a description are skipped and the summary lists their numbers; logins with the same code are updated instead of duplicated.",
    ),
    h("Security: after importing"),
    p(
      "Once filled in, this file holds your passwords in clear: when the logins are in morvel, delete it and empty the bin (Google Drive's too, if it went there).",
    ),
    p(
      "If you want to keep it, keep it only encrypted: in an AES-256 ZIP or on an encrypted disk, never in clear in mail or in a synchronised folder.",
    ),
  ];
}

/** A column's letters: 0 → A, 25 → Z, 26 → AA. */
export function letteraColonna(indice: number): string {
  let n = indice + 1;
  let s = "";
  while (n > 0) {
    const r = (n - 1) % 26;
    s = String.fromCharCode(65 + r) + s;
    n = Math.floor((n - 1) / 26);
  }
  return s;
}

const escapa = (t: string) =>
  t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function cella(riferimento: string, testo: string, stile: number): string {
  return `<c r="${riferimento}" s="${stile}" t="inlineStr"><is><t xml:space="preserve">${escapa(testo)}</t></is></c>`;
}

const TESTA = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
const NS_R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const CT = "application/vnd.openxmlformats-officedocument.spreadsheetml";

function foglioInfo(lingua: LinguaFoglio): string {
  const righe = righeInfo(lingua)
    .map(
      ([stile, testo], i) => `<row r="${i + 1}">${cella(`A${i + 1}`, testo, FORMATO[stile])}</row>`,
    )
    .join("");
  return (
    TESTA +
    `<worksheet ${NS} ${NS_R}><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>` +
    `<cols><col min="1" max="1" width="120" customWidth="1"/></cols>` +
    `<sheetData>${righe}</sheetData></worksheet>`
  );
}

const COLONNE_DEFINITE = 40;

function foglioDati(lingua: LinguaFoglio): string {
  const larghezze = colonneFisse
    .map(
      ([, , , w], i) =>
        `<col min="${i + 1}" max="${i + 1}" width="${w}" style="${FORMATO.testo}" customWidth="1"/>`,
    )
    .join("");
  const resto = `<col min="${colonneFisse.length + 1}" max="${COLONNE_DEFINITE}" width="20" style="${FORMATO.testo}" customWidth="1"/>`;
  const fisse = colonneFisse.map(([, it, en], i) =>
    cella(`${letteraColonna(i)}1`, lingua === "it" ? it : en, FORMATO.verde),
  );
  const elementi = colonneElementi.map((t, i) =>
    cella(`${letteraColonna(colonneFisse.length + i)}1`, t, FORMATO.grigio),
  );
  return (
    TESTA +
    `<worksheet ${NS} ${NS_R}><sheetViews><sheetView workbookViewId="0">` +
    `<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>` +
    `<selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView></sheetViews>` +
    `<cols>${larghezze}${resto}</cols>` +
    `<sheetData><row r="1">${fisse.join("")}${elementi.join("")}</row></sheetData></worksheet>`
  );
}

const STILI =
  TESTA +
  `<styleSheet ${NS}>` +
  `<fonts count="4">` +
  `<font><sz val="11"/><name val="Calibri"/></font>` +
  `<font><b/><sz val="11"/><name val="Calibri"/></font>` +
  `<font><b/><sz val="16"/><name val="Calibri"/></font>` +
  `<font><b/><sz val="13"/><color rgb="FF38761D"/><name val="Calibri"/></font>` +
  `</fonts>` +
  `<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>` +
  `<fill><patternFill patternType="solid"><fgColor rgb="FFD9EAD3"/><bgColor indexed="64"/></patternFill></fill>` +
  `<fill><patternFill patternType="solid"><fgColor rgb="FFEEEEEE"/><bgColor indexed="64"/></patternFill></fill></fills>` +
  `<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>` +
  `<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>` +
  `<cellXfs count="8">` +
  `<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>` +
  `<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>` +
  `<xf numFmtId="49" fontId="1" fillId="2" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1"/>` +
  `<xf numFmtId="49" fontId="1" fillId="3" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1"/>` +
  `<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/>` +
  `<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>` +
  `<xf numFmtId="0" fontId="3" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment vertical="bottom"/></xf>` +
  `<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>` +
  `</cellXfs>` +
  `<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>` +
  `</styleSheet>`;

/** The parts of the package, in the order they are written. */
export function partiFoglioVuoto(lingua: LinguaFoglio): Array<[string, string]> {
  return [
    [
      "[Content_Types].xml",
      TESTA +
        `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
        `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
        `<Default Extension="xml" ContentType="application/xml"/>` +
        `<Override PartName="/xl/workbook.xml" ContentType="${CT}.sheet.main+xml"/>` +
        `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="${CT}.worksheet+xml"/>` +
        `<Override PartName="/xl/worksheets/sheet2.xml" ContentType="${CT}.worksheet+xml"/>` +
        `<Override PartName="/xl/styles.xml" ContentType="${CT}.styles+xml"/>` +
        `</Types>`,
    ],
    [
      "_rels/.rels",
      TESTA +
        `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
        `<Relationship Id="rId1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/>` +
        `</Relationships>`,
    ],
    [
      "xl/workbook.xml",
      TESTA +
        `<workbook ${NS} ${NS_R}><bookViews><workbookView activeTab="0"/></bookViews><sheets>` +
        `<sheet name="info" sheetId="1" r:id="rId1"/><sheet name="data" sheetId="2" r:id="rId2"/>` +
        `</sheets></workbook>`,
    ],
    [
      "xl/_rels/workbook.xml.rels",
      TESTA +
        `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
        `<Relationship Id="rId1" Type="${REL}/worksheet" Target="worksheets/sheet1.xml"/>` +
        `<Relationship Id="rId2" Type="${REL}/worksheet" Target="worksheets/sheet2.xml"/>` +
        `<Relationship Id="rId3" Type="${REL}/styles" Target="styles.xml"/>` +
        `</Relationships>`,
    ],
    ["xl/styles.xml", STILI],
    ["xl/worksheets/sheet1.xml", foglioInfo(lingua)],
    ["xl/worksheets/sheet2.xml", foglioDati(lingua)],
  ];
}

/** The bytes of the empty workbook in the given language. */
export async function creaFoglioVuoto(lingua: LinguaFoglio): Promise<Uint8Array> {
  const scrittore = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
  const adesso = new Date();
  for (const [nome, testo] of partiFoglioVuoto(lingua)) {
    await scrittore.add(nome, new TextReader(testo), { level: 6, lastModDate: adesso });
  }
  return scrittore.close();
}
