// Delimited text (CSV, TSV, semicolons) read into rows in one pass: quoted
// fields may hold delimiters, doubled quotes and line breaks.

import { ErroreScambio } from "./errori";
import {
  MASSIMO_RIGHE_LOGIN,
  messaggioTroppeRighe,
  type FoglioLetto,
  type RigaFoglio,
} from "./foglio-tipi";

/** The delimiter with most occurrences in the first line; ties prefer ",", then ";", then tab. */
export function delimitatoreCsv(testo: string): string {
  const fine = testo.search(/[\r\n]/);
  const prima = fine < 0 ? testo : testo.slice(0, fine);
  const conta = (c: string) => prima.split(c).length - 1;
  let scelto = ",";
  for (const c of [";", "\t"]) if (conta(c) > conta(scelto)) scelto = c;
  return scelto;
}

/** The rows of a delimited text. A quote left open is an error, not a swallowed file. */
export function leggiCsv(testoFile: string): FoglioLetto {
  const testo = testoFile.startsWith("\uFEFF") ? testoFile.slice(1) : testoFile;
  const sep = delimitatoreCsv(testo);
  const codiceSep = sep.charCodeAt(0);
  const righe: RigaFoglio[] = [];
  let celle: string[] = [];
  let campo = "";
  // Whether the current row has a character or a delimiter, so a final
  // line break makes no empty row.
  let iniziata = false;
  let n = 1;
  const chiudiRiga = () => {
    celle.push(campo);
    if (righe.length >= MASSIMO_RIGHE_LOGIN + 1) throw new ErroreScambio(messaggioTroppeRighe());
    righe.push({ n, celle });
    n++;
    celle = [];
    campo = "";
    iniziata = false;
  };
  let i = 0;
  while (i < testo.length) {
    const ch = testo[i]!;
    if (ch === '"' && campo === "" && (i === 0 || inizioCampo(testo, i, sep))) {
      const apertura = n;
      i++;
      for (;;) {
        const q = testo.indexOf('"', i);
        if (q < 0)
          throw new ErroreScambio(`Virgolette non chiuse nel CSV (dalla riga ${apertura}).`);
        campo += testo.slice(i, q);
        if (testo[q + 1] === '"') {
          campo += '"';
          i = q + 2;
        } else {
          i = q + 1;
          break;
        }
      }
      iniziata = true;
      continue;
    }
    if (ch === sep) {
      celle.push(campo);
      campo = "";
      iniziata = true;
      i++;
    } else if (ch === "\n" || ch === "\r") {
      chiudiRiga();
      i += ch === "\r" && testo[i + 1] === "\n" ? 2 : 1;
    } else {
      // A run of ordinary characters, taken in one slice.
      let j = i + 1;
      while (j < testo.length) {
        const c = testo.charCodeAt(j);
        if (c === codiceSep || c === 10 || c === 13) break;
        j++;
      }
      campo += testo.slice(i, j);
      iniziata = true;
      i = j;
    }
  }
  if (iniziata) chiudiRiga();
  return { righe, numeri: 0, foglio: "csv" };
}

/** Whether position `i` starts a field: right after a delimiter or a line break. */
function inizioCampo(testo: string, i: number, sep: string): boolean {
  const prima = testo[i - 1];
  return prima === sep || prima === "\n" || prima === "\r";
}
