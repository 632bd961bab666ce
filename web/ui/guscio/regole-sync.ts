// When the synchronisation panel shows, and what its bar and lines say, as
// pure functions of the manager's sync record, so the rules are tested
// without a page or a clock.

import {
  TESTO_LAPIDE_DA_VERIFICARE,
  TESTO_LAPIDE_FALSA,
  TESTO_LAPIDE_SEGNATA,
} from "../../engine/sincronia";

export type PassoSync = "cerco" | "elenchi" | "copio" | "controllo" | "fine";
export type CausaSync =
  | "permesso"
  | "spazio"
  | "rete"
  | "non-trovata"
  | "sconosciuta"
  | "altro-bunch"
  | "testata-diversa"
  | "file-guasti"
  /** A tombstone stands where the replica was, and only the open Bunch can check it. */
  | "lapide";

/** One replica of the sync record. */
export interface CopiaSync {
  readonly id: string;
  readonly descrizione: string;
  readonly tipo: string;
  readonly occasionale?: boolean;
  readonly stato: "attesa" | "allineata" | "irraggiungibile" | "discorde" | "incompleta";
  readonly ricevuti?: number;
  readonly errore?: string;
  readonly causa?: CausaSync;
}

/** The manager's running or last full synchronisation. */
export interface RecordSync {
  readonly idBunch: string;
  readonly etichetta: string;
  readonly iniziata: number;
  readonly finita?: number;
  readonly passo: PassoSync;
  readonly fatto: number;
  readonly totale: number;
  readonly origine: "utente" | "automatica";
  readonly esito?: "ok" | "parziale" | "errore";
  readonly errore?: string;
  readonly copie: readonly CopiaSync[];
}

/** An automatic sync shows only once it has run this long. */
export const SOGLIA_AUTOMATICA_MS = 350;
/** A successful sync the user started stays shown this long after its end. */
export const RESTA_DOPO_OK_MS = 6000;

/** What the panel remembers between drawings. */
export interface StatoPannello {
  forzato: boolean;
  chiusoPer: number;
  ultimaFirmaAuto: string;
  /** Whether the panel shows now (an unchanged automatic outcome keeps it so). */
  mostrato: boolean;
}

export interface Decisione {
  mostra: boolean;
  /** Ask for a redraw after this many ms. */
  ridisegnaTra?: number;
  /** The automatic outcome's signature to remember. */
  firma?: string;
}

export function firmaSync(r: RecordSync): string {
  return `${r.esito ?? ""}|${r.copie.map((c) => `${c.id}:${c.stato}`).join(",")}`;
}

/** Whether to show the record, first rule that applies. */
export function visibile(s: StatoPannello, r: RecordSync, ora: number): Decisione {
  if (s.forzato) return { mostra: true };
  if (r.iniziata === s.chiusoPer) return { mostra: false };
  if (r.passo !== "fine") {
    if (r.origine === "utente") return { mostra: true };
    const corsa = ora - r.iniziata;
    if (corsa < SOGLIA_AUTOMATICA_MS) {
      return { mostra: false, ridisegnaTra: SOGLIA_AUTOMATICA_MS - corsa };
    }
    return { mostra: true };
  }
  if (r.origine === "utente") {
    return { mostra: r.esito !== "ok" || ora - (r.finita ?? ora) < RESTA_DOPO_OK_MS };
  }
  const firma = firmaSync(r);
  if (r.esito === "ok") return { mostra: false, firma };
  if (firma === s.ultimaFirmaAuto) return { mostra: s.mostrato };
  return { mostra: true, firma };
}

/**
 * The result the user asked for that the panel keeps showing, after `r`:
 * a synchronisation the user started and that did not end well stays over
 * the automatic retries that follow it, until one of them, or any later
 * synchronisation, ends differently (or the user closes it). A retry of the
 * same Bunch that meets the same replicas out of reach changes nothing the
 * user needs to know, and hiding the cause and its remedy then would only
 * lose them.
 */
export function risultatoTenuto(tenuto: RecordSync | null, r: RecordSync): RecordSync | null {
  if (r.origine === "utente") {
    if (r.passo !== "fine") return tenuto;
    return r.esito === "ok" ? null : r;
  }
  if (tenuto === null || r.passo !== "fine") return tenuto;
  const uguale =
    r.idBunch === tenuto.idBunch ? firmaSync(r) === firmaSync(tenuto) : r.esito === "ok";
  return uguale ? tenuto : null;
}

/** The bar's value: done of total, or null for an indeterminate bar. */
export function avanzamentoSync(r: RecordSync): { fatto: number; totale: number } | null {
  if (r.passo === "fine") return { fatto: 1, totale: 1 };
  if (r.passo === "copio" && r.totale > 0) return { fatto: r.fatto, totale: r.totale };
  // Listing fills at most a third of the bar: copying is the long part.
  if (r.passo === "elenchi" && r.totale > 0) return { fatto: r.fatto, totale: 3 * r.totale };
  return null;
}

/**
 * The cause the panel shows. The manager reports a tombstone it cannot check
 * yet as an unreachable replica with its own sentence and no cause of its
 * own; "Riprova ora" would meet the same tombstone, so it gets its own.
 */
export function causaVista(c: CopiaSync): CausaSync {
  if (
    (c.stato === "irraggiungibile" &&
      (c.errore === TESTO_LAPIDE_DA_VERIFICARE || c.errore === TESTO_LAPIDE_SEGNATA)) ||
    (c.stato !== "allineata" && c.errore === TESTO_LAPIDE_FALSA)
  ) {
    return "lapide";
  }
  return c.causa ?? "sconosciuta";
}

/** The cause's text and its remedy, in Italian (the dictionary translates). */
export function causaERimedio(c: CopiaSync): { testo: string; rimedio: string } {
  switch (causaVista(c)) {
    case "non-trovata":
      return c.occasionale
        ? {
            testo: "non collegata (disco rimovibile)",
            rimedio:
              "collega il disco o la chiavetta e premi «Riprova ora»; altrimenti non serve fare nulla: si allineerà quando torna.",
          }
        : {
            testo: "la cartella non si trova",
            rimedio:
              "se è su un disco esterno o di rete, collegalo e premi «Riprova ora». Se hai spostato la cartella, togli questa replica dall'elenco (pannello Bunch) e aggiungila dal posto nuovo con «Aggiungi una replica esistente».",
          };
    case "permesso":
      return {
        testo: "accesso alla cartella non concesso",
        rimedio:
          c.tipo === "cartella"
            ? "premi «Riprova ora» e, quando il browser lo chiede, consenti di nuovo l'accesso alla cartella."
            : "controlla i permessi della cartella (su macOS: Impostazioni di Sistema → Privacy e sicurezza → File e cartelle) e premi «Riprova ora».",
      };
    case "altro-bunch":
      return {
        testo: "in quella cartella c'è un altro Bunch",
        rimedio:
          "nel pannello Bunch togli questa replica dall'elenco e aggiungi la cartella giusta con «Aggiungi una replica esistente».",
      };
    case "testata-diversa":
      return {
        testo: "stesso Bunch, ma la testata è diversa: non la tocco",
        rimedio:
          "apri quella replica da sola per controllarla; se non serve più, dichiarala morta dal pannello Bunch.",
      };
    case "file-guasti":
      return {
        testo: "alcuni file sono guasti in tutte le repliche raggiunte",
        rimedio:
          "collega anche le altre repliche e premi «Riprova ora»: i file sani verranno ripresi da lì. Ciò che si legge già resta intatto.",
      };
    case "rete":
      return {
        testo: "il servizio o la rete non rispondono",
        rimedio:
          "controlla la connessione a Internet e premi «Riprova ora». L'app riprova anche da sola.",
      };
    case "spazio":
      return {
        testo: "il disco è pieno",
        rimedio: "libera spazio su quel disco e premi «Riprova ora».",
      };
    case "lapide":
      // Opening is the remedy only while another replica still holds the
      // Bunch; with none, an opening cannot succeed, and the panel checks
      // the tombstone with the password through the header it carries.
      if (c.errore === TESTO_LAPIDE_FALSA) {
        // Written without the right to delete the Bunch: it deletes nothing,
        // but the file holds no Bunch any more.
        return {
          testo: "al posto della replica c'è una lapide non valida, ignorata",
          rimedio:
            "il Bunch continua nelle altre repliche. Quel file non ha più i dati: toglilo dall'elenco (pannello Bunch) e, se ti serve una replica lì, creane una nuova in un'altra cartella.",
        };
      }
      return c.errore === TESTO_LAPIDE_SEGNATA
        ? {
            testo: "al posto della replica c'è una lapide, da verificare",
            rimedio:
              "nel pannello Bunch verifica la lapide con la password («Verifica e cancella qui…»); se su questo dispositivo restano solo lapidi, togli il Bunch dall'elenco.",
          }
        : {
            testo: "al posto della replica c'è una lapide, da verificare",
            rimedio:
              "apri il Bunch con la password: la lapide si verifica solo a Bunch aperto, e il pannello Bunch dice poi se il Bunch è stato cancellato altrove.",
          };
    default:
      return {
        testo: "problema non riconosciuto",
        rimedio:
          "premi «Riprova ora»; se il problema resta, guarda il dettaglio qui sotto e lo stato delle repliche nel pannello Bunch.",
      };
  }
}

/** Whether a replica line carries a cause (a failure, not a pending or synced replica). */
export function haCausa(c: CopiaSync): boolean {
  return c.stato !== "allineata" && c.stato !== "attesa";
}
