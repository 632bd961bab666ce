// Dropping logins into a closed Bunch without its password: the entries
// are sealed to the Bunch's public deposit key, so this device cannot read
// them back, and the next opening by someone who may take them in applies
// them. The file is read with the import's own capped reading.
//
// Whoever can write into the folder can put a key of their own there, so
// the confirmation shows the drop-box code the deposit is sealed to (the
// one this device remembers from the Bunch's openings, else the folder's),
// to be compared with the one the Bunch's administrator sees.

import {
  ErrorePiuChiaviDeposito,
  chiavePerDepositare,
  codiceBuca,
  scriviDeposito,
} from "../../engine/cassaforte";
import type { Luogo } from "../../engine/luoghi";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import {
  apriDialogo,
  campo,
  conAvanzamento,
  creaIcona,
  creaNodo,
  plurale,
  segnaErrore,
  traduci,
  type Figlio,
} from "../kit";
import {
  leggiFileImportazione,
  leggiImportazione,
  scegliFileImportazione,
  sintesiImportazione,
} from "../scambio";
import { copieDaProvare, provaLaProssima, troppoPerDeposito } from "./regole-depositi";

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

type Depositante = GestoreCompleto & Required<Pick<GestoreCompleto, "luogoDi" | "dimenticaLuogo">>;

/** The manager, when it hands out replica places. */
export function depositante(g: Interfaccia["gestore"]): Depositante | null {
  return gestoreCompleto(g) &&
    typeof g.luogoDi === "function" &&
    typeof g.dimenticaLuogo === "function"
    ? (g as Depositante)
    : null;
}

/** Reads a chosen file into import entries; null when there is nothing to deposit. */
async function leggiVoci(
  ui: Interfaccia,
): Promise<{ nome: string; voci: unknown[]; sintesi: string } | null> {
  let file;
  try {
    file = await scegliFileImportazione(".tab,.json,.xml,.txt,.gz,.zip");
  } catch (e) {
    ui.avviso(messaggio(e), undefined, 10_000);
    return null;
  }
  if (file === null) return null;
  const nome = file.nome;
  try {
    const letto = await conAvanzamento(traduci("Leggo il file…"), async () => {
      const testo = await leggiFileImportazione(file.byte, nome);
      if (testo === null) return null;
      const byte = new TextEncoder().encode(testo.testo).length;
      return { ...leggiImportazione(testo.testo), byte };
    });
    if (letto === null) return null;
    if (troppoPerDeposito(letto.voci.length, letto.byte)) {
      ui.avviso(
        traduci("Il file è troppo grande per un deposito: importalo aprendo il Bunch."),
        undefined,
        10_000,
      );
      return null;
    }
    return { nome, voci: letto.voci, sintesi: sintesiImportazione(nome, letto) };
  } catch (e) {
    ui.avviso(messaggio(e), undefined, 10_000);
    return null;
  } finally {
    file.byte.fill(0);
  }
}

/** The key the deposit will be sealed to, as the confirmation shows it. */
type ChiaveMostrata =
  /** Remembered by this device from the Bunch's openings, or the one key in the place. */
  | { tipo: "nota" | "cartella"; codice: string }
  /** The place holds several keys: the code is asked for, and checked against `luogo`. */
  | { tipo: "piu"; quante: number; luogo: Luogo }
  /** No replica answered before the confirmation: the place's key is taken when writing. */
  | { tipo: "ignota" };

/**
 * The key to show before depositing: the one this device remembers, else
 * the one the first replica that answers holds. Null, with the reason
 * shown, when no replica could take the deposit anyway.
 */
async function chiaveDaMostrare(
  ui: Interfaccia,
  g: Depositante,
  v: VoceVista,
): Promise<ChiaveMostrata | null> {
  const ricordata = g.registro.voce(v.id)?.chiaveDeposito ?? v.chiaveDeposito;
  if (ricordata !== undefined)
    return { tipo: "nota", codice: codiceBuca(v.id, ricordata.pubblica) };
  for (const copia of copieDaProvare(v)) {
    let luogo: Luogo | null = null;
    try {
      luogo = await ui.conGesto(() => g.luogoDi(copia));
      const chiave = await chiavePerDepositare(luogo);
      return { tipo: "cartella", codice: codiceBuca(chiave.idBunch, chiave.pubblica) };
    } catch (e) {
      if (e instanceof ErrorePiuChiaviDeposito && luogo !== null)
        return { tipo: "piu", quante: e.quante, luogo };
      g.dimenticaLuogo(copia.id);
      if (!provaLaProssima(e)) {
        ui.avviso(traduci("Deposito non riuscito: {0}", messaggio(e)), undefined, 10_000);
        return null;
      }
    }
  }
  return { tipo: "ignota" };
}

function rigaCodice(codice: string, nota: string): Figlio[] {
  return [
    creaNodo("h3", null, traduci("Codice di deposito")),
    creaNodo("p", { class: "codice-buca mono" }, codice),
    creaNodo("p", { class: "dialogo__testo" }, nota),
  ];
}

/**
 * The confirmation, with the drop-box code the deposit will be sealed to,
 * or a field for it when the place holds several keys. Answers the code to
 * seal to (none: the place's one key), or undefined when declined.
 */
async function confermaDeposito(
  letto: { nome: string; voci: unknown[]; sintesi: string },
  chiave: ChiaveMostrata,
): Promise<{ buca?: string } | undefined> {
  const titolo = plurale(letto.voci.length, "Depositare un login?", "Depositare {0} login?");
  const input = creaNodo("input", {
    type: "text",
    name: "buca",
    autocomplete: "off",
    spellcheck: false,
    required: true,
  });
  const campoBuca =
    chiave.tipo === "piu"
      ? campo(traduci("Codice di deposito"), input, {
          aiuto: traduci(
            "La cartella ha {0} chiavi di deposito: una potrebbe essere di un estraneo. Chiedi a chi amministra il Bunch il codice di deposito (lo vede in «Depositi ricevuti») e incollalo qui.",
            chiave.quante,
          ),
          stato: true,
        })
      : null;
  let parteChiave: Figlio[] = [];
  if (chiave.tipo === "nota")
    parteChiave = rigaCodice(
      chiave.codice,
      traduci(
        "Questo dispositivo lo conosce dalle aperture del Bunch: chi lo amministra vede lo stesso codice in «Depositi ricevuti».",
      ),
    );
  else if (chiave.tipo === "cartella")
    parteChiave = rigaCodice(
      chiave.codice,
      traduci(
        "Letto dalla cartella: prima di depositare, confrontalo con quello che chi amministra il Bunch vede in «Depositi ricevuti».",
      ),
    );
  else if (campoBuca !== null) parteChiave = [campoBuca.nodo];
  return apriDialogo<{ buca?: string }>(
    (chiudi, d) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          novalidate: true,
          onsubmit: (e: Event) => {
            e.preventDefault();
            if (chiave.tipo === "piu")
              void controllaCodice(chiave.luogo, input.value.trim(), d, campoBuca!, chiudi);
            else chiudi(chiave.tipo === "ignota" ? {} : { buca: chiave.codice });
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("outbox")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          letto.sintesi +
            " " +
            traduci(
              "Il deposito si cifra con la chiave pubblica del Bunch: da qui non si potrà più leggerlo. Verrà applicato alla prossima apertura, su qualunque dispositivo.",
            ),
        ),
        ...parteChiave,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo(
            "button",
            { type: "submit", class: "btn btn--pieno", autofocus: chiave.tipo !== "piu" },
            traduci("Deposita"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}

/** A typed drop-box code, checked against the place's Bunch; the engine says what is wrong. */
async function controllaCodice(
  luogo: Luogo,
  codice: string,
  d: HTMLDialogElement,
  gruppo: { nodo: HTMLElement; aiuto: HTMLElement },
  chiudi: (valore?: { buca?: string }) => void,
): Promise<void> {
  d.dataset["occupato"] = "1";
  try {
    await chiavePerDepositare(luogo, codice);
    chiudi({ buca: codice });
  } catch (e) {
    segnaErrore(gruppo.nodo, true);
    gruppo.aiuto.textContent = messaggio(e);
  } finally {
    delete d.dataset["occupato"];
  }
}

/** Deposits a chosen file's logins into a Bunch, closed or not, without its password. */
export async function depositaSenzaAprire(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = depositante(ui.gestore);
  if (g === null) return;
  const letto = await leggiVoci(ui);
  if (letto === null || letto.voci.length === 0) return;
  const chiave = await chiaveDaMostrare(ui, g, v);
  if (chiave === null) return;
  const scelta = await confermaDeposito(letto, chiave);
  if (scelta === undefined) return;
  for (const copia of copieDaProvare(v)) {
    try {
      await ui.conGesto(async () => {
        const luogo = await g.luogoDi(copia);
        // The origin is stored in the Bunch: the system's own words. The
        // code shown is the code sealed to, on every replica tried.
        await scriviDeposito(luogo, letto.voci, "importazione: " + letto.nome, scelta);
      });
    } catch (e) {
      g.dimenticaLuogo(copia.id);
      if (!provaLaProssima(e)) {
        ui.avviso(traduci("Deposito non riuscito: {0}", messaggio(e)), undefined, 10_000);
        return;
      }
      continue;
    }
    ui.avviso(
      traduci("Deposito scritto in «{0}»: lo porto anche alle altre repliche.", copia.descrizione),
    );
    // The other replicas get it from the background sync; a failure there
    // leaves the deposit where it was written.
    if (typeof g.riallinea === "function") void g.riallinea(v.id).catch(() => undefined);
    return;
  }
  ui.avviso(traduci("Nessuna replica raggiungibile per depositare."));
}
