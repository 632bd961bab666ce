// What a single file is, told without any password: a sound Bunch, a
// damaged one, a tombstone, a lone header of the folder format, an
// importable export, or something else, with the lines that led there. A
// pure function over the bytes; the lines are fixed Italian texts.

import { dataLapide, firmaContenitore, type RecordLapide } from "../../engine/base";
import { decodificaUtf8 } from "../../engine/cripto";
import {
  leggiContenitore,
  numeroBlocchiLetti,
  primiBlocchiLetti,
  leggiLapide,
  nomeTestata,
  validaTestata,
  type LetturaContenitore,
  type TestataBunch,
} from "../../engine/formato";
import { leggiImportazione } from "../scambio";
import { contati } from "./registro-verifica";

export type Verdetto =
  "bunch" | "bunch-danneggiato" | "lapide" | "testata" | "esportazione" | "non-bunch";

export interface ConteggiFile {
  blocchi: number;
  segmenti: number;
  depositi: number;
  accessi: number;
  altri: number;
  guasti: number;
}

export interface EsameFile {
  verdetto: Verdetto;
  sintesi: string;
  dettagli: string[];
  testata?: TestataBunch;
  lapide?: RecordLapide;
  conteggi?: ConteggiFile;
  dimensione: number;
}

export const iconeVerdetto: Readonly<Record<Verdetto, string>> = Object.freeze({
  bunch: "verified_user",
  "bunch-danneggiato": "healing",
  lapide: "delete_forever",
  testata: "description",
  esportazione: "upload_file",
  "non-bunch": "block",
});

/** Above this a file that is not a container is not decoded as text. */
export const massimoTesto = 64 * 1024 * 1024;

const estensione = ".morvel";

export function iniziaConFirma(dati: Uint8Array): boolean {
  if (dati.length < firmaContenitore.length) return false;
  for (let i = 0; i < firmaContenitore.length; i++) {
    if (dati[i] !== firmaContenitore[i]) return false;
  }
  return true;
}

/** Tab, line feed, form feed and carriage return are text; other low controls are not. */
function eTesto(testo: string): boolean {
  const inizio = testo.slice(0, 4096).replaceAll("\v", "");
  return !/[\u0000-\u0008\u000e-\u001f]/.test(inizio);
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The first block of each name, in file order. */
export function primiBlocchi(lettura: LetturaContenitore): Map<string, Uint8Array> {
  return primiBlocchiLetti(lettura);
}

/** The header of a block's bytes: the header, an error message, or null when absent. */
export function testataDaBlocco(
  dati: Uint8Array | undefined,
): { testata: TestataBunch } | { errore: string } | null {
  if (dati === undefined) return null;
  try {
    return { testata: validaTestata(JSON.parse(decodificaUtf8(dati))) };
  } catch (e) {
    return { errore: messaggio(e).replace(/\.$/, "") };
  }
}

function esameTesto(dati: Uint8Array, dettagli: string[], dimensione: number): EsameFile {
  const nonBunch = (): EsameFile => ({
    verdetto: "non-bunch",
    sintesi: "Non è un Bunch di morvel",
    dettagli,
    dimensione,
  });
  if (dati.length > massimoTesto) return nonBunch();
  let testo: string;
  try {
    testo = new TextDecoder("utf-8", { fatal: true }).decode(dati);
  } catch {
    return nonBunch();
  }
  if (!eTesto(testo)) return nonBunch();
  try {
    const testata = validaTestata(JSON.parse(testo));
    dettagli.push(
      "È una testata morvel (" +
        nomeTestata +
        "): Bunch «" +
        testata.etichetta +
        "», creato il " +
        dataLapide(testata.creata) +
        ".",
      "Da sola non contiene login: è la parte pubblica di una replica a cartella (formato vecchio).",
    );
    return {
      verdetto: "testata",
      sintesi:
        "Testata del Bunch «" +
        testata.etichetta +
        "» (senza dati: cerca la cartella «seg» accanto)",
      dettagli,
      testata,
      dimensione,
    };
  } catch {
    // Not a header: perhaps an export.
  }
  try {
    const lettura = leggiImportazione(testo);
    const n = lettura.voci.length;
    if (n > 0) {
      const formato = lettura.formato.toUpperCase();
      const k = lettura.errori.length;
      dettagli.push(
        "Esportazione " +
          formato +
          ": " +
          n +
          " login leggibili su " +
          contati(lettura.righe, "riga", "righe") +
          (k > 0 ? ", " + k + " con errori" : "") +
          ".",
        "Non è un Bunch, ma si può importare in un Bunch (Importa…) o depositare dall'esterno.",
      );
      return {
        verdetto: "esportazione",
        sintesi: "Esportazione " + formato + " importabile (" + n + " login)",
        dettagli,
        dimensione,
      };
    }
  } catch {
    // Not an export either.
  }
  return nonBunch();
}

/** Counts of the first block of each name, by kind. */
function conta(
  primi: ReadonlyMap<string, Uint8Array>,
  blocchi: number,
  guasti: number,
): ConteggiFile {
  const c: ConteggiFile = { blocchi, segmenti: 0, depositi: 0, accessi: 0, altri: 0, guasti };
  for (const nome of primi.keys()) {
    if (nome.startsWith("seg/")) c.segmenti++;
    else if (nome.startsWith("dep/") || nome.startsWith("in/")) c.depositi++;
    else if (nome.startsWith("acc/")) c.accessi++;
    else if (nome !== nomeTestata) c.altri++;
  }
  return c;
}

/** The verdict on one file's bytes; `nome` is its file name when known. */
export function esaminaFile(dati: Uint8Array, nome?: string): EsameFile {
  const dimensione = dati.length;
  const dettagli = [
    "File" + (nome !== undefined ? " «" + nome + "»" : "") + ": " + dimensione + " byte.",
  ];
  const nomeMorvel = nome !== undefined && nome.toLowerCase().endsWith(estensione);
  if (!iniziaConFirma(dati)) {
    dettagli.push("Non comincia con la firma «MORVEL-F1» dei file di morvel.");
    if (nomeMorvel) {
      dettagli.push(
        "Il nome finisce in .morvel ma il contenuto non è di morvel: rinominato, cifrato da altri o rovinato.",
      );
    }
    return esameTesto(dati, dettagli, dimensione);
  }
  dettagli.push("Comincia con la firma «MORVEL-F1»: è un file del formato morvel-file/1.");
  let lettura: LetturaContenitore;
  try {
    lettura = leggiContenitore(dati);
  } catch (e) {
    dettagli.push("Lettura dei blocchi impossibile: " + messaggio(e).replace(/\.$/, "") + ".");
    return {
      verdetto: "bunch-danneggiato",
      sintesi: "File di morvel illeggibile",
      dettagli,
      dimensione,
    };
  }
  const primi = primiBlocchi(lettura);
  // A frame whose data match their hash is no damage, whatever its name.
  const guasti = lettura.scartati - lettura.altraVersione;
  const conteggi = conta(primi, numeroBlocchiLetti(lettura), guasti);
  dettagli.push(
    `${contati(conteggi.blocchi, "blocco sano", "blocchi sani")} ` +
      `(${contati(primi.size, "distinto", "distinti")}): ` +
      `${contati(conteggi.segmenti, "segmento", "segmenti")}, ` +
      `${contati(conteggi.depositi, "deposito", "depositi")}, ` +
      `${contati(conteggi.accessi, "accesso di utenti", "accessi di utenti")}, ` +
      `${contati(conteggi.altri, "altro", "altri")}.`,
  );
  if (lettura.altraVersione > 0) {
    dettagli.push(
      lettura.altraVersione === 1
        ? "1 blocco di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce): questa versione non lo legge, ma non è guasto."
        : lettura.altraVersione +
            " blocchi di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce): questa versione non li legge, ma non sono guasti.",
    );
  }
  const problemi: string[] = [];
  if (guasti > 0) {
    problemi.push(
      contati(guasti, "blocco guasto", "blocchi guasti") +
        " (impronta sbagliata o nome non valido): " +
        (guasti === 1 ? "saltato" : "saltati") +
        ", gli altri sono salvi.",
    );
  }
  if (lettura.troncato) {
    problemi.push(
      "Dopo il byte " +
        lettura.fine +
        " c'è una scrittura interrotta (" +
        (dimensione - lettura.fine) +
        " byte): si può tagliare senza perdere nulla di completo.",
    );
  }
  const lapide = leggiLapide(primi);
  if (lapide !== null) {
    dettagli.push(
      "È una LAPIDE: il Bunch «" +
        lapide.etichetta +
        "» è stato cancellato da «" +
        lapide.nomeDispositivo +
        "» il " +
        dataLapide(lapide.quando) +
        ".",
    );
    return {
      verdetto: "lapide",
      sintesi: "Lapide del Bunch cancellato «" + lapide.etichetta + "»",
      dettagli,
      lapide,
      conteggi,
      dimensione,
    };
  }
  if (lettura.danneggiato) {
    // Damage in the middle is never a tail to cut: the sound blocks on both
    // sides are read, and the file must not be rewritten by a tool.
    problemi.push(
      "In mezzo al file ci sono byte rovinati (una lunghezza o un'intestazione guasta): i blocchi sani intorno si leggono, ma il file non va tagliato.",
    );
  }
  if (lettura.illeggibile) {
    problemi.push(
      "Dal byte " +
        lettura.fine +
        " il contenuto non è comprensibile (versione più nuova di morvel o guasto): non va tagliato.",
    );
  }
  const letta = testataDaBlocco(primi.get(nomeTestata));
  let testata: TestataBunch | undefined;
  if (letta === null) {
    problemi.push(
      "Manca la testata (morvel.json): senza, la password non può aprire il Bunch; serve un'altra replica dello stesso Bunch.",
    );
  } else if ("errore" in letta) {
    problemi.push("Testata non valida: " + letta.errore + ".");
  } else {
    testata = letta.testata;
    dettagli.push(
      "Bunch «" +
        testata.etichetta +
        "», identificativo " +
        testata.id +
        ", creato il " +
        dataLapide(testata.creata) +
        "; Argon2id ops=" +
        testata.kdf.ops +
        ", mem=" +
        Math.round(testata.kdf.mem / (1024 * 1024)) +
        " MiB.",
    );
  }
  if (testata !== undefined && conteggi.segmenti === 0) {
    dettagli.push(
      "Nessun segmento: il Bunch è vuoto (nessun login mai salvato) o la replica non è ancora allineata.",
    );
  }
  if (nome !== undefined && !nome.endsWith(estensione)) {
    dettagli.push("Il nome non finisce in .morvel: forse rinominato o dimenticato.");
  }
  dettagli.push(...problemi);
  const esito: EsameFile = { verdetto: "bunch", sintesi: "", dettagli, conteggi, dimensione };
  if (testata !== undefined) esito.testata = testata;
  if (testata !== undefined && problemi.length === 0) {
    esito.sintesi =
      "Bunch «" +
      testata.etichetta +
      "» (" +
      contati(conteggi.segmenti, "segmento", "segmenti") +
      ")";
    return esito;
  }
  esito.verdetto = "bunch-danneggiato";
  esito.sintesi =
    testata !== undefined
      ? "Bunch «" +
        testata.etichetta +
        "» con " +
        contati(problemi.length, "problema", "problemi") +
        " (vedi Verifica e ripara)"
      : "File di morvel senza testata valida";
  return esito;
}
