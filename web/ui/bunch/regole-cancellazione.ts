// What the deletion screens say, as pure functions of the registry's
// records and the manager's answers: which lines the confirmation lists,
// how each replica's outcome reads, which tombstone a card's banner speaks
// of. The dialogs draw from these; the tables test them without a page.

import type { CopiaVista, EsitoCancellazioneVista, VoceVista } from "../guscio";

/** One line of text still to translate: its Italian key and the values of its placeholders. */
export interface Riga {
  icona: string;
  testo: string;
  valori: unknown[];
}

/** A sister replica as the deletion sees it. */
export interface SorellaNota {
  id: string;
  descrizione: string;
  morta?: string;
  viste: readonly { nomeDispositivo: string }[];
}

export type Sorte = "lapide" | "distruggi";

/**
 * The lines of a Bunch's deletion: each replica record here by its fate;
 * while open, the live sisters no record here carries, which only their
 * own device can delete; while closed, that those are not listed.
 */
export function righeCancellaBunch(
  v: VoceVista,
  sorteDi: (c: CopiaVista) => Sorte,
  aperto: boolean,
  sorelle: readonly SorellaNota[],
): Riga[] {
  const righe: Riga[] = v.copie
    .filter((c) => !c.lapide)
    .map((c) =>
      sorteDi(c) === "lapide"
        ? {
            icona: "cloud_off",
            testo:
              "«{0}»: diventa una lapide, così gli altri dispositivi cancellano le loro repliche quando la vedono.",
            valori: [c.descrizione],
          }
        : { icona: "delete", testo: "«{0}»: cancellata subito.", valori: [c.descrizione] },
    );
  if (!aperto) {
    righe.push({
      icona: "info",
      testo:
        "Il Bunch non è aperto: le repliche note solo agli altri dispositivi non sono elencate.",
      valori: [],
    });
    return righe;
  }
  const qui = new Set(v.copie.map((c) => c.idGlobale).filter(Boolean));
  for (const s of sorelle) {
    if (s.morta || qui.has(s.id)) continue;
    righe.push({
      icona: "devices",
      testo:
        "«{0}» (vista da {1}): da qui non si raggiunge; quel dispositivo la cancella quando vede una lapide.",
      valori: [s.descrizione, s.viste[0]?.nomeDispositivo ?? "?"],
    });
  }
  return righe;
}

const TESTI_ESITO: Readonly<Record<EsitoCancellazioneVista["esito"], string>> = {
  cancellata: "cancellata",
  lapide: "sostituita da una lapide (gli altri dispositivi la vedranno)",
  "a-mano": "replica-cartella del formato vecchio: cancellala tu",
  "in-attesa": "non raggiungibile ora: ci riprovo da solo",
};

/** One outcome line: its icon, the text to translate, and the error when there is one. */
export function rigaEsito(e: EsitoCancellazioneVista): {
  icona: string;
  testo: string;
  errore: string | null;
} {
  const errore = e.errore?.trim() ? e.errore : null;
  const icona =
    e.esito === "in-attesa" ? "schedule" : e.esito === "a-mano" ? "warning" : "check_circle";
  // A file left to the user comes with the engine's reason (a copy beside a
  // replica, another Bunch in its place, a change since): that reason is the
  // line, not the old folder replicas' text.
  if (e.esito === "a-mano" && errore !== null) return { icona, testo: errore, errore: null };
  return { icona, testo: TESTI_ESITO[e.esito] ?? e.esito, errore };
}

/** The tombstone mark of a replica record as the registry keeps it. */
export interface SegnoLapideVista {
  quando?: string;
  nomeDispositivo?: string;
}

/**
 * What a card's tombstone banner speaks of: the first record carrying a
 * tombstone, and whether every record here is one; null when none is.
 */
export function lapideDellaVoce(
  v: VoceVista,
): { copia: CopiaVista; segno: SegnoLapideVista; tutte: boolean } | null {
  const copia = v.copie.find((c) => Boolean(c.lapide));
  if (copia === undefined) return null;
  const segno = typeof copia.lapide === "object" ? (copia.lapide as SegnoLapideVista) : {};
  return { copia, segno, tutte: v.copie.every((c) => Boolean(c.lapide)) };
}

/** The replica records a verified tombstone would still delete here. */
export function copieDaCancellare(v: VoceVista): number {
  return v.copie.filter((c) => !c.lapide).length;
}

/** The tombstones a deleted-Bunch record still has to remove. */
export function lapidiDaTogliere(r: { lapidi?: readonly unknown[] }): number {
  return r.lapidi?.length ?? 0;
}

/** Whether a deleted-Bunch record is the old version a change of password left, not a deletion. */
export function vecchiaVersione(r: { sostituitoDa?: string }): boolean {
  return typeof r.sostituitoDa === "string" && r.sostituitoDa !== "";
}

/**
 * The explanation of forgetting deleted-Bunch records: a deletion's data
 * are gone, an old version's logins live on in the new Bunch, and the text
 * says which of the two the records are.
 */
export function testoDimentica(record: readonly { sostituitoDa?: string }[]): {
  testo: string;
  valori: unknown[];
}[] {
  const vecchie = record.filter(vecchiaVersione).length;
  if (vecchie === record.length) {
    return [
      {
        testo:
          "Questo dispositivo dimentica la vecchia versione: i suoi login sono nel Bunch nuovo, con la password nuova. Le lapidi scritte nelle repliche restano e continuano ad avvisare gli altri dispositivi. Se ritrovassi una replica della vecchia versione, potresti riaggiungerla e aprirla con la password di prima.",
        valori: [],
      },
    ];
  }
  const righe = [
    {
      testo:
        "Questo dispositivo dimentica che quei Bunch sono stati cancellati: spariscono da qui. I dati erano già cancellati; le lapidi scritte nelle repliche restano e continuano ad avvisare gli altri dispositivi. Se trovassi ancora una replica o un file di trasferimento, potresti riaggiungerlo.",
      valori: [] as unknown[],
    },
  ];
  if (vecchie > 0) {
    righe.push({
      testo:
        "{0} di questi sono vecchie versioni lasciate da un cambio di password: i loro login sono nel Bunch nuovo.",
      valori: [vecchie],
    });
  }
  return righe;
}
