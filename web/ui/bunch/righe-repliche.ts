// The replica rows of a Bunch card and the actions on one replica: prefer,
// mark removable, dissociate (with an undo in the snackbar) and associate
// again, declare dead or alive, remove from the list. Each goes through the
// manager when it has the member, else through the registry where that is
// enough; an action that needs a member the manager lacks stays out.

import { eSafari, persistenza } from "../../engine/luoghi";
import {
  gestoreCompleto,
  registroRepliche,
  type CopiaVista,
  type GestoreCompleto,
  type Interfaccia,
  type VoceVista,
} from "../guscio";
import {
  apriMenu,
  chiediConferma,
  conAvanzamento,
  creaNodo,
  linguaAttuale,
  plurale,
  pulsanteIcona,
  traduci,
  type VoceMenu,
} from "../kit";
import {
  chipRiga,
  esitoRiga,
  valoriRiga,
  vociRiga,
  type CapacitaRiga,
  type Chip,
  type ContestoScheda,
  type Persistenza,
  type VoceRiga,
} from "./valori-scheda";
import { avvisaErrore } from "./cancella-bunch";
import { confermaCancellazione } from "./conferma-cancellazione";
import { iconaCondivisa } from "./icona-condivisa";
import { valoreChip } from "./date-chip";
import { convertiInFileDialogo } from "./converti-file";
import { extraRigaDrive } from "./righe-drive";

export const ICONE_TIPO: Readonly<Record<string, string>> = {
  disco: "hard_drive",
  cartella: "folder",
  browser: "language",
  memoria: "inventory_2",
  drive: "cloud",
};

export function contestoScheda(ui: Interfaccia, v: VoceVista): ContestoScheda {
  const g = ui.gestore as Interfaccia["gestore"] & { copiaAttuale?: { id: string } | null };
  return {
    aperta: g.aperta?.id ?? null,
    attesa: g.registro.inAttesa(v.id),
    copiaAttuale: g.copiaAttuale?.id ?? null,
    ora: Date.now(),
  };
}

/** One chip drawn; dates in its values become relative or full dates. */
export function disegnaChip(
  chip: Chip,
  dataPiena = false,
  classe = "chip chip--piccolo",
): HTMLElement {
  const lingua = linguaAttuale();
  const valori = (chip.valori ?? []).map((x) => valoreChip(x, dataPiena, lingua));
  const testo =
    chip.plurale !== undefined && chip.n !== undefined
      ? plurale(chip.n, chip.testo, chip.plurale)
      : traduci(chip.testo, ...valori);
  return creaNodo(
    "span",
    {
      class: `${classe}${chip.stile ? ` stato--${chip.stile}` : ""}`,
      title: chip.titolo ? traduci(chip.titolo) : null,
    },
    chip.icona && iconaCondivisa(chip.icona, "piccola"),
    testo,
  );
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The manager, when it has the member `nome`. */
function conMembro<K extends keyof GestoreCompleto>(
  ui: Interfaccia,
  nome: K,
): GestoreCompleto | null {
  const g = ui.gestore;
  return gestoreCompleto(g) && typeof g[nome] === "function" ? g : null;
}

/** Whether this user's word on a dead replica of `v` counts (closed: the item only asks to open). */
export function decideMorte(ui: Interfaccia, v: VoceVista): boolean {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== v.id) return true;
  const b = g.aperta;
  if (b.multiutente?.() !== true) return true;
  return b.mieiPermessi?.().amministra === true;
}

export function capacitaRiga(ui: Interfaccia, v: VoceVista): CapacitaRiga {
  return {
    registro: registroRepliche(ui.gestore.registro),
    dissocia: conMembro(ui, "dissocia") !== null,
    morta: conMembro(ui, "dichiaraMorta") !== null,
    decideMorte: decideMorte(ui, v),
    converti: conMembro(ui, "convertiInFile") !== null,
    togli: conMembro(ui, "rimuovi") !== null,
    cancella: conMembro(ui, "cancellaReplica") !== null,
  };
}

/** Deletes one single-file replica of the open Bunch, after the slow confirmation. */
export async function cancellaReplicaDialogo(
  ui: Interfaccia,
  v: VoceVista,
  c: CopiaVista,
): Promise<void> {
  const g = conMembro(ui, "cancellaReplica");
  if (!g?.cancellaReplica) return;
  const cancella = g.cancellaReplica.bind(g);
  if (g.aperta?.id !== v.id) {
    ui.avviso(
      traduci(
        "Apri il Bunch: prima di cancellare una replica la allineo con le altre e scrivo la decisione dentro il Bunch.",
      ),
    );
    return;
  }
  const soli = g.dispositiviSoloSu?.(c.idGlobale) ?? [];
  if (soli.length > 0) {
    ui.avviso(
      traduci(
        "«{0}» usa soltanto questa replica: collegalo prima a un'altra, altrimenti resta senza dati.",
        soli.join("», «"),
      ),
      undefined,
      10_000,
    );
    return;
  }
  // The manager's own refusals, before the user types, ticks and waits.
  const rifiuto = g.rifiutoCancellaReplica?.(v.id, c.id) ?? null;
  if (rifiuto !== null) {
    ui.avviso(rifiuto, undefined, 10_000);
    return;
  }
  const si = await confermaCancellazione({
    titolo: traduci("Cancellare la replica «{0}»?", c.descrizione),
    testo: traduci(
      "Il file di questa replica viene cancellato davvero (su Google Drive senza passare dal cestino). Il Bunch resta nelle altre repliche: prima le allineo, così nulla va perso, e scrivo nel Bunch che questa replica è morta, perché nessun dispositivo la ricrei.",
    ),
    nome: v.etichetta,
    password: false,
    secondi: 3,
    siTesto: traduci("Cancella la replica"),
    capito: traduci("Ho capito: il file di questa replica sparisce e non si recupera."),
    ultima: traduci("Cancellare adesso il file «{0}»?", c.descrizione),
  });
  if (si === null) return;
  try {
    await ui.conGesto(() =>
      conAvanzamento(traduci("Cancello la replica…"), (passo) => {
        passo(traduci("Allineo le repliche, poi cancello il file."));
        return cancella(v.id, c.id);
      }),
    );
    ui.avviso(traduci("Replica «{0}» cancellata.", c.descrizione), undefined, 8000);
  } catch (e) {
    avvisaErrore(ui, e);
  }
  ui.ridisegna();
}

export async function riassocia(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const g = conMembro(ui, "riassocia");
  try {
    if (g?.riassocia) {
      const fai = g.riassocia.bind(g);
      const esito = await ui.conGesto(() => fai(v.id, c.id));
      ui.avviso(
        esito?.completo
          ? traduci("Replica riassociata e allineata.")
          : traduci("Replica riassociata; la allineo appena è raggiungibile."),
      );
    } else {
      const r = ui.gestore.registro;
      if (!registroRepliche(r)) return;
      await r.riassocia(v.id, c.id);
      ui.avviso(traduci("Replica riassociata; la allineo appena è raggiungibile."));
    }
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

async function dissociaDialogo(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const g = conMembro(ui, "dissocia");
  const r = ui.gestore.registro;
  if (!g && !registroRepliche(r)) return;
  const si = await chiediConferma(
    traduci("Dissociare questa replica?"),
    traduci(
      "Da questo dispositivo smetterà di ricevere e dare modifiche. I file restano dove sono e puoi riassociarla quando vuoi: si riallineerà da sola.",
    ),
    traduci("Dissocia"),
    false,
    "link_off",
  );
  if (!si) return;
  try {
    if (g?.dissocia) await g.dissocia(v.id, c.id);
    else if (registroRepliche(r)) await r.dissocia(v.id, c.id);
    ui.avviso(traduci("Replica dissociata."), {
      testo: traduci("Annulla"),
      fai: () => void riassocia(ui, v, c),
    });
  } catch (e) {
    // The manager's refusal is its own sentence, shown as it is.
    ui.avviso(messaggio(e));
  }
  ui.ridisegna();
}

/** Declares a replica identity dead (asking first) or alive again (asking nothing). */
export async function dichiaraMortaDialogo(
  ui: Interfaccia,
  idGlobale: string,
  morta: boolean,
): Promise<void> {
  const g = conMembro(ui, "dichiaraMorta");
  if (!g?.dichiaraMorta) return;
  if (morta) {
    const si = await chiediConferma(
      traduci("Dichiarare morta questa replica?"),
      traduci(
        "Su tutti i dispositivi smetterà di essere aspettata: non trattiene più l'uscita e non risulta più «da allineare». I suoi file, se esistono ancora, non si toccano; se ricompare potrai dire che è di nuovo viva.",
      ),
      traduci("Dichiara morta"),
      true,
      "heart_broken",
    );
    if (!si) return;
  }
  try {
    await g.dichiaraMorta(idGlobale, morta);
    ui.avviso(morta ? traduci("Replica dichiarata morta.") : traduci("Replica di nuovo attiva."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

export async function togliDallElenco(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const g = conMembro(ui, "rimuovi");
  if (!g?.rimuovi) return;
  const si = await chiediConferma(
    traduci("Togliere la replica dall'elenco?"),
    v.copie.length === 1
      ? traduci(
          "È l'ultima replica nota: il Bunch sparirà da questo pannello. I file NON vengono cancellati e puoi riaggiungerlo.",
        )
      : traduci("Questo dispositivo la dimentica. I file NON vengono cancellati."),
    traduci("Togli"),
    true,
    "delete",
  );
  if (!si) return;
  try {
    await g.rimuovi(v.id, c.id);
  } catch (e) {
    ui.avviso(messaggio(e));
  }
  ui.ridisegna();
}

function vocaMenu(ui: Interfaccia, v: VoceVista, c: CopiaVista, voce: VoceRiga): VoceMenu | null {
  const r = ui.gestore.registro;
  switch (voce) {
    case "viva":
      return {
        icona: "link",
        testo: traduci("È di nuovo viva: torna replica"),
        fai: () => void dichiaraMortaDialogo(ui, c.idGlobale ?? "", false),
      };
    case "rimovibile":
      if (!registroRepliche(r)) return null;
      return {
        icona: "usb",
        testo: c.occasionale
          ? traduci("Non è un disco rimovibile")
          : traduci("È su chiavetta o disco rimovibile"),
        fai: () =>
          void r
            .impostaOccasionale(v.id, c.id, !c.occasionale)
            .catch((e: unknown) => ui.avviso(messaggio(e)))
            .finally(() => ui.ridisegna()),
      };
    case "morta": {
      const aperto = ui.gestore.aperta?.id === v.id;
      return {
        icona: "heart_broken",
        testo: aperto
          ? traduci("Dichiara morta…")
          : traduci("Dichiara morta… (apri prima il Bunch)"),
        fai: () => {
          if (aperto) void dichiaraMortaDialogo(ui, c.idGlobale ?? "", true);
          else
            ui.avviso(
              traduci(
                "Apri il Bunch: la decisione si scrive dentro, così vale su tutti i dispositivi.",
              ),
            );
        },
      };
    }
    case "preferisci":
      if (!registroRepliche(r)) return null;
      return {
        icona: "star",
        testo: traduci("Apri da questa per prima"),
        fai: () =>
          void r
            .impostaPreferita(v.id, c.id)
            .catch((e: unknown) => ui.avviso(messaggio(e)))
            .finally(() => ui.ridisegna()),
      };
    case "riassocia":
      return {
        icona: "link",
        testo: traduci("Riassocia (torna replica)"),
        fai: () => void riassocia(ui, v, c),
      };
    case "dissocia":
      return {
        icona: "link_off",
        testo: traduci("Dissocia (smetti di sincronizzare)"),
        fai: () => void dissociaDialogo(ui, v, c),
      };
    case "togli":
      return {
        icona: "delete",
        testo: traduci("Togli dall'elenco"),
        pericolo: true,
        separatore: true,
        fai: () => void togliDallElenco(ui, v, c),
      };
    case "cancella":
      return {
        icona: "delete_forever",
        testo: traduci("Cancella questa replica…"),
        pericolo: true,
        fai: () => void cancellaReplicaDialogo(ui, v, c),
      };
    case "converti":
      return {
        icona: "description",
        testo: traduci("Converti in file…"),
        fai: () => void convertiInFileDialogo(ui, v, c),
      };
    default:
      return null;
  }
}

// What this browser last said of its storage: a row draws with it at once,
// then with the browser's fresh answer (a grant of persistence may come at
// any time).
let persistenzaNota: Persistenza = null;

async function leggiPersistenza(): Promise<Persistenza> {
  if (eSafari()) return (persistenzaNota = "safari");
  const p = await persistenza();
  persistenzaNota = p === null ? null : p ? "persistente" : "non-persistente";
  return persistenzaNota;
}

/** One row of a replica record; it carries the record's id for the highlight. */
export function rigaReplica(ui: Interfaccia, v: VoceVista, c: CopiaVista): HTMLElement {
  const r = valoriRiga(v, c, contestoScheda(ui, v));
  const esito = esitoRiga(c);
  const voci = vociRiga(c, r, capacitaRiga(ui, v))
    .map((x) => vocaMenu(ui, v, c, x))
    .filter((x): x is VoceMenu => x !== null);
  const percorso = c.tipo === "disco" || c.tipo === "cartella";
  const chips = creaNodo("div", { class: "chips riga-replica__chip" });
  const disegnaChips = (p: Persistenza) =>
    chips.replaceChildren(
      ...chipRiga(c, r, p).map((x) => disegnaChip(x, x.testo === "ultima volta {0}")),
    );
  disegnaChips(persistenzaNota);
  // The browser answers whether its storage is persistent a moment later:
  // the chip joins the row, or changes, then.
  if (c.tipo === "browser") {
    const prima = persistenzaNota;
    void leggiPersistenza().then((p) => {
      if (p !== prima) disegnaChips(p);
    });
  }
  return creaNodo(
    "li",
    {
      class: `riga-replica${c.dissociata || c.lapide ? " riga-replica--dissociata" : ""}`,
      dataset: { copia: c.id },
    },
    iconaCondivisa(ICONE_TIPO[c.tipo] ?? "folder", "riga-replica__icona"),
    creaNodo(
      "div",
      { class: "riga-replica__corpo" },
      creaNodo(
        "div",
        { class: `riga-replica__nome${percorso ? " mono" : ""}`, title: c.descrizione },
        c.descrizione,
      ),
      chips,
      esito && creaNodo("p", { class: "riga-replica__esito" }, traduci(esito)),
      c.tipo === "drive" && extraRigaDrive(ui, v, c),
    ),
    voci.length > 0 &&
      pulsanteIcona("more_vert", traduci("Azioni per la replica {0}", c.descrizione), (e) =>
        apriMenu(e.currentTarget as HTMLElement, voci),
      ),
  );
}

/** Scrolls a replica's row into view and plays its highlight again. */
export function evidenziaReplica(scheda: HTMLElement, idCopia: string): void {
  const riga = [...scheda.querySelectorAll<HTMLElement>(".riga-replica")].find(
    (x) => x.dataset["copia"] === idCopia,
  );
  if (!riga) return;
  const ridotto = window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  riga.scrollIntoView({ block: "center", behavior: ridotto ? "auto" : "smooth" });
  riga.classList.remove("evidenziata");
  void riga.offsetWidth;
  riga.classList.add("evidenziata");
  window.setTimeout(() => riga.classList.remove("evidenziata"), 1800);
}

/** The count line of sisters known elsewhere, for the closed disclosure. */
export function testoSorelle(n: number): string {
  return plurale(n, "{0} replica conosciuta altrove", "{0} repliche conosciute altrove");
}
