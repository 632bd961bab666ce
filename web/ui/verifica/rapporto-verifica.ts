// "Verifica e ripara…": the check of one Bunch in a progress dialog, its
// report (one line per replica and per proposal, the detailed log), and the
// repair on request, with the copies from before kept first.

import { FileDisco, inApp, salvaConNome, scegliCartellaDisco } from "../../engine/luoghi";
import type { Interfaccia, VoceVista } from "../guscio";
import {
  apriDialogo,
  conAvanzamento,
  creaIcona,
  creaNodo,
  plurale,
  scaricaFile,
  traduci,
} from "../kit";
import {
  bersagliVerifica,
  gestoreVerifica,
  type CopiaVerifica,
  type GestoreVerifica,
} from "./bersagli";
import {
  cartellaConReplica,
  nomeCopiaPrima,
  scriviCopiePrima,
  type DiscoCopie,
} from "./copie-prima";
import {
  esameVerifica,
  type BersaglioVerifica,
  type EsameReplica,
  type EsitoVerifica,
} from "./esame-verifica";
import { registroApertura } from "./registro-apertura";
import { contati, marcaTempo, RegistroVerifica } from "./registro-verifica";
import { riparaVerifica, type CopiaPrima, type OpzioniRiparazione } from "./riparazione";

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The icon and the text of one examined replica's line. */
export function rigaReplica(es: EsameReplica): { icona: string; dopo: string } {
  const icona =
    !es.raggiungibile || es.illeggibile
      ? "error"
      : es.problemi.length > 0 || es.mancanti.length > 0
        ? "warning"
        : "check_circle";
  let dopo = es.raggiungibile
    ? `${es.dimensione} byte, ${contati(es.blocchi.size, "blocco", "blocchi")}`
    : "non raggiungibile";
  // Out of reach is said once, not again among the problems.
  const problemi = es.problemi.filter((p) => p !== "non raggiungibile");
  if (problemi.length > 0) dopo += " · " + problemi.join(", ");
  const m = es.mancanti.length;
  if (m > 0) dopo += ` · ${m === 1 ? "manca" : "mancano"} ${contati(m, "blocco", "blocchi")}`;
  return { icona, dopo };
}

/** The check's entry on a Bunch card: runs the check, then shows the report. */
export async function apriVerifica(ui: Interfaccia, voce: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreVerifica(g)) return;
  let bersagli: BersaglioVerifica[] = [];
  let esito: EsitoVerifica;
  try {
    esito = await ui.conGesto(() =>
      conAvanzamento(traduci("Verifico «{0}»…", voce.etichetta), async (passo) => {
        passo(traduci("Raggiungo le repliche."));
        bersagli = await bersagliVerifica(g, voce);
        passo(traduci("Esamino i file."));
        const e = await esameVerifica(bersagli, new RegistroVerifica());
        registroApertura(e.registro, g.aperta?.id === voce.id ? g.aperta : null);
        return e;
      }),
    );
  } catch (e) {
    ui.avviso(traduci("Verifica non riuscita: {0}", messaggio(e)));
    return;
  }
  await rapportoVerifica(ui, voce, esito, bersagli);
}

function pulsante(testo: string, fai: () => void, classe = "btn btn--testo"): HTMLElement {
  return creaNodo("button", { type: "button", class: classe, onclick: fai }, testo);
}

/** The report dialog; "Ripara" runs the repairs and shows the report again. */
export async function rapportoVerifica(
  ui: Interfaccia,
  voce: VoceVista,
  esito: EsitoVerifica,
  bersagli: readonly BersaglioVerifica[],
): Promise<void> {
  const etichetta = traduci("Verifica e ripara");
  const n = esito.proposte.length;
  const titolo = esito.sana
    ? traduci("«{0}» è in salute", voce.etichetta)
    : plurale(
        n,
        "«{1}»: {0} riparazione proposta",
        "«{1}»: {0} riparazioni proposte",
        voce.etichetta,
      );
  const testoRegistro = () => esito.registro.testo();
  const scelta = await apriDialogo<"ripara">(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo verifica verifica--larga" },
        creaNodo(
          "div",
          { class: esito.sana ? "dialogo__icona" : "dialogo__icona dialogo__icona--errore" },
          creaIcona(esito.sana ? "verified_user" : "healing"),
        ),
        creaNodo("h2", null, titolo),
        creaNodo(
          "ul",
          { class: "verifica__righe" },
          esito.repliche.map((es) => {
            const { icona, dopo } = rigaReplica(es);
            return creaNodo(
              "li",
              { class: "verifica__riga", "data-icona": icona },
              creaIcona(icona),
              creaNodo("span", null, creaNodo("strong", null, es.descrizione), " — ", dopo),
            );
          }),
          esito.proposte.map((p) => {
            const descrizione =
              esito.repliche.find((r) => r.id === p.replica)?.descrizione ?? p.replica;
            return creaNodo(
              "li",
              { class: "verifica__riga" },
              creaIcona("build"),
              creaNodo(
                "span",
                null,
                p.spiegazione,
                " (",
                creaNodo("span", { class: "mono" }, descrizione),
                ")",
              ),
            );
          }),
        ),
        creaNodo(
          "details",
          { class: "verifica__registro", open: esito.sana ? null : true },
          creaNodo("summary", null, traduci("Registro dettagliato")),
          creaNodo(
            "pre",
            { class: "mono", tabindex: "0", "aria-label": traduci("Registro della verifica") },
            testoRegistro(),
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          pulsante(traduci("Copia il registro"), () => void ui.copia(testoRegistro(), false)),
          pulsante(traduci("Salva il registro"), () => void salvaRegistro(ui, testoRegistro())),
          pulsante(traduci("Chiudi"), () => chiudi(), n > 0 ? "btn btn--testo" : "btn btn--pieno"),
          n > 0 ? pulsante(traduci("Ripara"), () => chiudi("ripara"), "btn btn--pieno") : null,
        ),
      ),
    { pieno: true, etichetta },
  );
  if (scelta === "ripara") await ripara(ui, voce, esito, bersagli);
}

/**
 * Saves the log as a text file: in the desktop app where the user says,
 * through the native save dialog, as the export does; in a browser among
 * its downloads.
 */
async function salvaRegistro(ui: Interfaccia, testo: string): Promise<void> {
  const nome = "morvel-verifica_" + marcaTempo() + ".txt";
  const dati = new TextEncoder().encode(testo + "\n");
  if (!inApp()) {
    scaricaFile(nome, dati, "text/plain");
    return;
  }
  try {
    const percorso = await salvaConNome(traduci("Dove salvo il registro?"), nome, "txt", dati);
    if (percorso !== null) ui.avviso(traduci("Registro salvato in {0}.", percorso));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
  }
}

const discoCopie: DiscoCopie = {
  // Compare-and-append at 0 over a length of 0: a file already there is never overwritten.
  creaSeVuoto: (percorso, dati) => new FileDisco(percorso).accoda(0, dati, 0),
  leggi: (percorso) => new FileDisco(percorso).leggi(),
};

/**
 * Where the copies from before go: in the app, a folder the user picks
 * (cancel: no repair); in a browser, the downloads. Null: no repair.
 */
async function modoCopie(
  ui: Interfaccia,
  voce: VoceVista,
  marca: string,
): Promise<OpzioniRiparazione | null> {
  if (!inApp()) {
    return {
      salvaCopie: async (copie: readonly CopiaPrima[]) => {
        copie.forEach((c, i) => scaricaFile(nomeCopiaPrima(voce.etichetta, marca, i + 1), c.dati));
      },
    };
  }
  const cartella = await scegliCartellaDisco(
    traduci("Dove salvo le copie di prima della riparazione?"),
  );
  if (cartella === null) return null;
  const rif = (ui.gestore.registro.voce(voce.id)?.copie ?? []).flatMap((c: CopiaVerifica) =>
    typeof c.rif === "string" ? [c.rif] : [],
  );
  if (cartellaConReplica(cartella, rif)) {
    ui.avviso(
      traduci(
        "In questa cartella c'è una replica di «{0}»: una copia qui passerebbe per una copia in conflitto. Scegli un'altra cartella.",
        voce.etichetta,
      ),
    );
    return null;
  }
  return {
    salvaCopie: async (copie) => {
      await scriviCopiePrima(discoCopie, cartella, voce.etichetta, marca, copie);
    },
  };
}

async function ripara(
  ui: Interfaccia,
  voce: VoceVista,
  esito: EsitoVerifica,
  bersagli: readonly BersaglioVerifica[],
): Promise<void> {
  const marca = marcaTempo();
  const suFile = esito.proposte.some(
    (p) => bersagli.find((b) => b.id === p.replica)?.file !== undefined,
  );
  const opzioni = suFile ? await modoCopie(ui, voce, marca) : {};
  if (opzioni === null) return;
  let nuovo: EsitoVerifica;
  try {
    nuovo = await ui.conGesto(() =>
      conAvanzamento(traduci("Riparo «{0}»…", voce.etichetta), async (passo) => {
        passo(traduci("Riscrivo le repliche."));
        const esiti = await riparaVerifica(esito, bersagli, opzioni);
        try {
          await (ui.gestore as Partial<GestoreVerifica>).riallinea?.(voce.id);
        } catch {
          // The check that follows tells what the synchronisation left.
        }
        const dopo = await esameVerifica(bersagli, esito.registro);
        const copie = esiti.filter((e) => e.prima !== undefined).length;
        if (copie > 0) {
          dopo.registro.scrivi(
            "info",
            traduci("Copie «prima» della riparazione disponibili: {0}.", copie),
          );
        }
        return dopo;
      }),
    );
  } catch (e) {
    ui.avviso(traduci("Riparazione non riuscita: {0}", messaggio(e)));
    return;
  }
  ui.avviso(
    nuovo.sana
      ? traduci("Riparato: «{0}» è in salute.", voce.etichetta)
      : traduci("Riparazione parziale: vedi il registro."),
    undefined,
    15_000,
  );
  ui.ridisegna();
  await rapportoVerifica(ui, voce, nuovo, bersagli);
}
