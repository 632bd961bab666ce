// What the sheet readers give: numbered rows of cell texts, however the
// sheet was stored, and the one row limit they share.

/** One row of a sheet: its number (from 1) and its cells, "" where empty. */
export interface RigaFoglio {
  n: number;
  celle: string[];
}

export interface FoglioLetto {
  righe: RigaFoglio[];
  /** Number cells met (XLSX only): they may have lost leading zeros. */
  numeri: number;
  /** The sheet's name; "csv" for a text file. */
  foglio: string;
}

/** The header row and 20,000 rows of logins. */
export const MASSIMO_RIGHE_LOGIN = 20_000;

export const messaggioTroppeRighe = () =>
  `Il foglio ha più di ${MASSIMO_RIGHE_LOGIN} righe: dividilo in più file.`;
