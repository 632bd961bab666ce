// The reader's quick paths (dates read digit by digit, fields in slots,
// labels, keywords and times remembered across records) against the plain
// way of reading the same records: a map of every field and every text
// folded afresh. Both must answer the same over a mixed file.

import { describe, expect, it } from "vitest";
import {
  dividiParoleChiave,
  normalizzaCodice,
  normalizzaEtichetta,
  type ElementoImportato,
} from "../../engine/formato";
import { sembraSegreta } from "../login";
import { leggiDataGenerale, leggiDataImportata } from "./date-importate";
import { campiImportazione, campiNoti, leggiImportazione, type VoceImportazione } from "./lettura";

/** The general pattern with the calendar check done by `Date` itself. */
function dataPiana(testo: unknown): string | null {
  if (typeof testo !== "string") return null;
  const t = testo.trim();
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(t);
  if (m) {
    const [a, me, g, o, mi, s] = m.slice(1).map((x) => Number(x ?? 0)) as number[] as [
      number,
      number,
      number,
      number,
      number,
      number,
    ];
    const giorni = new Date(Date.UTC(a, me, 0)).getUTCDate();
    if (me < 1 || me > 12 || g < 1 || g > giorni || o > 23 || mi > 59 || s > 59) return null;
    return new Date(a, me - 1, g, o, mi, s).toISOString();
  }
  if (/^\d{4}-\d{2}-\d{2}T/.test(t)) {
    const ms = Date.parse(t);
    return Number.isNaN(ms) ? null : new Date(ms).toISOString();
  }
  return null;
}

const DATE_STRANE: unknown[] = [
  "2024-01-02 03:04:05",
  " 2024-01-02 03:04:05 ",
  "2024-01-02",
  "2024-01-02 03:04",
  "2024-01-02T03:04:05",
  "2024-01-02T03:04:05Z",
  "2024-01-02T03:04:05.250+02:00",
  "2024-02-29 00:00:00",
  "2023-02-29 00:00:00",
  "1900-02-29 12:00:00",
  "2000-02-29 12:00:00",
  "0000-02-29 12:00:00",
  "0004-02-29 12:00:00",
  "0099-12-31 23:59:59",
  "2024-04-31 10:00:00",
  "2024-12-31 24:00:00",
  "2024-12-31 23:60:00",
  "2024-12-31 23:59:60",
  "2024-00-10 10:00:00",
  "2024-10-00 10:00:00",
  "2024-1-02 03:04:05",
  "2024-01-02 3:04:05x",
  "2024/01/02 03:04:05",
  "2024-01-02_03:04:05",
  "202a-01-02 03:04:05",
  "2024-01-0٣ 03:04:05",
  "２０２４-01-02 03:04:05",
  "2024-01-02 03:04:05\u00a0",
  "",
  "   ",
  null,
  undefined,
  20240102,
];

describe("import dates: the digit-by-digit path answers as the pattern does", () => {
  it.each(DATE_STRANE.map((d) => [d]))("%j", (testo) => {
    const atteso = dataPiana(testo);
    expect(leggiDataImportata(testo)).toBe(atteso);
    if (typeof testo === "string") expect(leggiDataGenerale(testo.trim())).toBe(atteso);
  });
});

// The plain reading of one record: a map of every field by folded name.
function campiPiani(record: object): Map<string, unknown> {
  const m = new Map<string, unknown>();
  for (const [k, v] of Object.entries(record)) {
    const nome = k.trim().toLowerCase();
    if (!m.has(nome)) m.set(nome, v);
  }
  return m;
}
const testoPiano = (v: unknown): string =>
  v === undefined || v === null
    ? ""
    : typeof v === "string"
      ? v
      : typeof v === "number" || typeof v === "boolean"
        ? String(v)
        : (JSON.stringify(v) ?? "");
const primo = (c: Map<string, unknown>, nomi: string[]) => {
  for (const n of nomi) if (c.has(n)) return c.get(n);
  return undefined;
};
const primoTesto = (c: Map<string, unknown>, nomi: string[]) => {
  for (const n of nomi) {
    const t = testoPiano(c.get(n)).trim();
    if (t !== "") return t;
  }
  return "";
};

function elementoPiano(x: unknown, inserito: string | undefined): ElementoImportato | null {
  if (x === null || typeof x !== "object" || Array.isArray(x)) return null;
  const c = campiPiani(x);
  const etichetta = normalizzaEtichetta(testoPiano(primo(c, ["key", "label", "etichetta"])));
  if (etichetta === "") return null;
  const modo = testoPiano(primo(c, ["mode", "modo"]))
    .trim()
    .toLowerCase();
  const e: ElementoImportato = {
    etichetta,
    valore: testoPiano(primo(c, ["value", "valore"])),
    modo: modo.startsWith("m") ? "mnemonico" : "chiaro",
    segreto: sembraSegreta(etichetta),
  };
  const nota = testoPiano(primo(c, ["rem", "notes", "nota"])).trim();
  if (nota !== "") e.nota = nota;
  const dal = dataPiana(primo(c, ["exp", "expired", "obsoleto_dal", "obsolete"]));
  if (dal) e.obsoletoDal = dal;
  if (inserito) e.inserito = inserito;
  return e;
}

function vocePiana(record: object): { voce: VoceImportazione; ignorati: string[] } {
  const c = campiPiani(record);
  const attr: VoceImportazione["attr"] = {};
  for (const [campo, chiave] of campiImportazione) {
    if (attr[chiave] !== undefined) continue;
    const t = testoPiano(c.get(campo)).trim();
    if (t !== "") attr[chiave] = chiave === "paroleChiave" ? dividiParoleChiave(t).join(" ") : t;
  }
  const voce: VoceImportazione = {
    codice: normalizzaCodice(primoTesto(c, ["codice", "code", "id"])),
    se: "crea-o-aggiungi",
    attr,
    elementi: [],
  };
  const creato = dataPiana(primoTesto(c, ["created", "creato"]));
  const modificato = dataPiana(primoTesto(c, ["modified", "ultima_variazione"]));
  if (creato) voce.creato = creato;
  if (modificato) voce.modificato = modificato;
  const dal = dataPiana(testoPiano(c.get("obsoleto_dal")));
  if (dal) voce.obsoleto = dal;
  else if (
    ["true", "1", "si", "sì", "yes"].includes(primoTesto(c, ["obsolete", "obsoleto"]).toLowerCase())
  ) {
    voce.obsoleto = true;
  }
  const lista = primo(c, ["elements", "elementi"]);
  if (Array.isArray(lista)) {
    for (const x of lista) {
      const e = elementoPiano(x, modificato ?? creato ?? undefined);
      if (e) voce.elementi.push(e);
    }
  }
  return { voce, ignorati: [...c.keys()].filter((k) => !campiNoti.includes(k)) };
}

/** Records that differ where the quick paths could go wrong. */
const MISTI: object[] = [
  {
    id: 1,
    descrizione: "Banca",
    parole_chiave: "Conto, BANCA;conto",
    creato: "2024-01-02 03:04:05",
    ultima_variazione: "2024-01-02 03:04:05",
    obsoleto: false,
    obsoleto_dal: null,
    elementi: [
      { etichetta: "utente", valore: "ugo", modo: "chiaro", obsoleto_dal: null, nota: "" },
      { etichetta: "password", valore: " s3 ", modo: "mnemonico", obsoleto_dal: "2024-13-01" },
    ],
  },
  // The same labels and keywords as the record before, other times.
  {
    id: 2,
    parole_chiave: "Conto, BANCA;conto",
    creato: "2024-02-30 00:00:00",
    ultima_variazione: "2024-02-29 23:59:59",
    elementi: [{ etichetta: "password", valore: "x" }, { etichetta: "utente" }],
  },
  // Names in other cases and with spaces, repeated: the first wins.
  {
    " ID ": " Uno  Due ",
    Description: "",
    DESCRIPTION: "prima",
    description: "seconda",
    "Keywords ": "a a b",
    parole_chiave: "c",
    Created: " 2023-03-04T05:06:07Z ",
    colore: "blu",
    Colore: "rosso",
    elements: [{ KEY: " Password  PIN", Value: 12, Mode: "Mnemonic", EXP: "2024-01-01" }],
  },
  // Unicode: a decomposed accent in a code and a label, an accented code.
  {
    code: "Cafe\u0301",
    note: "nota ✓",
    modified: "2024-05-06 07:08",
    elements: [
      { label: "Pa\u0301ssword", value: "ü" },
      { label: "CODICE OTP", value: "1" },
      { label: "Codice OTP", value: "2" },
    ],
  },
  { codice: "ÀB", obsolete: "Sì", elementi: "non una lista" },
  {
    id: 7,
    obsoleto: "yes",
    obsoleto_dal: "2020-01-01",
    elementi: [null, [1], 3, { valore: "senza" }],
  },
  { id: "ok", lastchg: "x", last_change_datetime: "y", remarks: { a: 1 }, owner_org: 12 },
  { id: 8, creato: "", ultima_variazione: "2024-01-02 03:04:05", elementi: [{ key: "pin" }] },
  { id: 9, creato: "2024-01-02 03:04:05", modified: "2024-01-02 03:04:06" },
];

describe("records: the quick reading answers as the plain one", () => {
  it("entry by entry, with the memory shared across the file", () => {
    const r = leggiImportazione(JSON.stringify(MISTI));
    expect(r.errori).toEqual([]);
    const piane = MISTI.map((m) => vocePiana(JSON.parse(JSON.stringify(m)) as object));
    expect(r.voci).toStrictEqual(piane.map((p) => p.voce));
    const contati: Record<string, number> = {};
    for (const p of piane) for (const k of p.ignorati) contati[k] = (contati[k] ?? 0) + 1;
    expect({ ...r.campiIgnorati }).toStrictEqual(contati);
  });

  it("read twice in a row, the second file does not see the first's memory", () => {
    const a = leggiImportazione(JSON.stringify(MISTI));
    const b = leggiImportazione(JSON.stringify(MISTI));
    expect(b).toStrictEqual(a);
  });
});
