// The replica rows of a Bunch card and the actions on one replica that the
// registry carries out by itself: prefer, dissociate (with an undo in the
// snackbar), associate again, mark removable. Actions that need members the
// manager does not have here stay out of the menu.

import { registroRepliche, type CopiaVista, type Interfaccia, type VoceVista } from "../guscio";
import {
  apriMenu,
  chiediConferma,
  creaIcona,
  creaNodo,
  dataOra,
  dataRelativa,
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
  type VoceRiga,
} from "./valori-scheda";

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
  const valori = (chip.valori ?? []).map((x) =>
    typeof x === "string" && !Number.isNaN(Date.parse(x))
      ? dataPiena
        ? dataOra(x, lingua)
        : dataRelativa(x, lingua)
      : x,
  );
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
    chip.icona && creaIcona(chip.icona, "piccola"),
    testo,
  );
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export function capacitaRiga(ui: Interfaccia): CapacitaRiga {
  return {
    registro: registroRepliche(ui.gestore.registro),
    morta: false,
    converti: false,
    togli: false,
    cancella: false,
  };
}

async function riassocia(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const r = ui.gestore.registro;
  if (!registroRepliche(r)) return;
  try {
    await r.riassocia(v.id, c.id);
    ui.avviso(traduci("Replica riassociata; la allineo appena è raggiungibile."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

async function dissociaDialogo(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const r = ui.gestore.registro;
  if (!registroRepliche(r)) return;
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
    await r.dissocia(v.id, c.id);
    ui.avviso(traduci("Replica dissociata."), {
      testo: traduci("Annulla"),
      fai: () => void riassocia(ui, v, c),
    });
  } catch (e) {
    ui.avviso(messaggio(e));
  }
  ui.ridisegna();
}

function vocaMenu(ui: Interfaccia, v: VoceVista, c: CopiaVista, voce: VoceRiga): VoceMenu | null {
  const r = ui.gestore.registro;
  if (!registroRepliche(r)) return null;
  switch (voce) {
    case "rimovibile":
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
    case "preferisci":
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
    default:
      // The manager's own actions come with its members.
      return null;
  }
}

/** One row of a replica record; it carries the record's id for the highlight. */
export function rigaReplica(ui: Interfaccia, v: VoceVista, c: CopiaVista): HTMLElement {
  const r = valoriRiga(v, c, contestoScheda(ui, v));
  const esito = esitoRiga(c);
  const voci = vociRiga(c, r, capacitaRiga(ui))
    .map((x) => vocaMenu(ui, v, c, x))
    .filter((x): x is VoceMenu => x !== null);
  const percorso = c.tipo === "disco" || c.tipo === "cartella";
  return creaNodo(
    "li",
    {
      class: `riga-replica${c.dissociata || c.lapide ? " riga-replica--dissociata" : ""}`,
      dataset: { copia: c.id },
    },
    creaIcona(ICONE_TIPO[c.tipo] ?? "folder", "riga-replica__icona"),
    creaNodo(
      "div",
      { class: "riga-replica__corpo" },
      creaNodo(
        "div",
        { class: `riga-replica__nome${percorso ? " mono" : ""}`, title: c.descrizione },
        c.descrizione,
      ),
      creaNodo(
        "div",
        { class: "chips riga-replica__chip" },
        chipRiga(c, r).map((x) => disegnaChip(x, x.testo === "ultima volta {0}")),
      ),
      esito && creaNodo("p", { class: "riga-replica__esito" }, esito),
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
