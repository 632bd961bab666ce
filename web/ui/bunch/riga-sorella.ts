// The row of a sister replica: one the open Bunch remembers and this device
// does not keep, with where and when it was last seen, and what can be done
// about it from here.

import type { Sorella } from "../../engine/registro";
import { gestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import {
  apriMenu,
  creaIcona,
  creaNodo,
  dataOra,
  linguaAttuale,
  plurale,
  pulsanteIcona,
  traduci,
  type VoceMenu,
} from "../kit";
import { aggiungiReplicaEsistente } from "./apertura";
import { giorniDa } from "./modello-mappa";
import { ICONE_TIPO, decideMorte, dichiaraMortaDialogo } from "./righe-repliche";
import { vociSorella, type CapacitaSorella } from "./voci-sorella";

/** The registry's mark of identities this device cannot reach. */
function registroNonQui(
  r: Interfaccia["gestore"]["registro"],
): r is Interfaccia["gestore"]["registro"] & {
  impostaNonQui(id: string, idGlobale: string, si: boolean): Promise<unknown>;
} {
  return typeof (r as { impostaNonQui?: unknown }).impostaNonQui === "function";
}

/** What this page, and this user, can do about a sister of `v`. */
export function capacitaSorella(ui: Interfaccia, v: VoceVista): CapacitaSorella {
  const g = ui.gestore;
  return {
    collega: gestoreCompleto(g),
    nonQui: registroNonQui(g.registro),
    morta: gestoreCompleto(g) && typeof g.dichiaraMorta === "function",
    decideMorte: decideMorte(ui, v),
  };
}

function vociMenu(ui: Interfaccia, v: VoceVista, s: Sorella): VoceMenu[] {
  const r = ui.gestore.registro;
  const morta = Boolean(s.morta);
  const nonQui = v.nonQui?.includes(s.id) === true;
  return vociSorella(morta, capacitaSorella(ui, v)).map((voce): VoceMenu => {
    switch (voce) {
      case "collega":
        return {
          icona: "library_add",
          testo: traduci("Collegala da questo dispositivo…"),
          fai: () => void aggiungiReplicaEsistente(ui),
        };
      case "non-qui":
        return {
          icona: "block",
          testo: nonQui
            ? traduci("Raggiungibile da qui (togli la scelta)")
            : traduci("Non raggiungibile da qui"),
          fai: () => {
            if (!registroNonQui(r)) return;
            void r
              .impostaNonQui(v.id, s.id, !nonQui)
              .catch((e: unknown) => ui.avviso(e instanceof Error ? e.message : String(e)))
              .finally(() => ui.ridisegna());
          },
        };
      case "viva":
        return {
          icona: "link",
          testo: traduci("È di nuovo viva"),
          fai: () => void dichiaraMortaDialogo(ui, s.id, false),
        };
      case "morta":
        return {
          icona: "heart_broken",
          testo: traduci("Dichiara morta…"),
          pericolo: true,
          separatore: true,
          fai: () => void dichiaraMortaDialogo(ui, s.id, true),
        };
    }
  });
}

/** One row of a sister replica, with its age, newest sighting and menu. */
/** How long ago a sister was last seen: never, today, or so many days ago. */
export function testoVista(giorni: number | null): string {
  if (giorni === null) return traduci("mai vista");
  if (giorni === 0) return traduci("vista oggi");
  return plurale(giorni, "vista {0} giorno fa", "vista {0} giorni fa");
}

export function rigaSorella(ui: Interfaccia, v: VoceVista, s: Sorella, ora: number): HTMLElement {
  const lingua = linguaAttuale();
  const voci = vociMenu(ui, v, s);
  const vista = s.viste[0];
  const giorni = giorniDa(s.ultimaVista, ora);
  const eta = s.morta
    ? creaNodo(
        "span",
        { class: "chip chip--piccolo stato--errore" },
        creaIcona("heart_broken", "piccola"),
        traduci("morta dal {0}", dataOra(s.morta, lingua)),
      )
    : creaNodo(
        "span",
        { class: `chip chip--piccolo${giorni !== null && giorni >= 7 ? " stato--attesa" : ""}` },
        testoVista(giorni),
      );
  return creaNodo(
    "li",
    { class: `riga-replica${s.morta ? " riga-replica--dissociata" : ""}` },
    creaIcona(ICONE_TIPO[s.tipo] ?? "folder", "riga-replica__icona"),
    creaNodo(
      "div",
      { class: "riga-replica__corpo" },
      creaNodo("div", { class: "riga-replica__nome mono", title: s.descrizione }, s.descrizione),
      creaNodo(
        "div",
        { class: "chips riga-replica__chip" },
        eta,
        vista &&
          creaNodo(
            "span",
            { class: "chip chip--piccolo" },
            traduci("da {0}, {1}", vista.nomeDispositivo, dataOra(vista.quando, lingua)),
          ),
        s.occasionale &&
          creaNodo(
            "span",
            { class: "chip chip--piccolo" },
            creaIcona("usb", "piccola"),
            traduci("Rimovibile"),
          ),
      ),
    ),
    voci.length > 0 &&
      pulsanteIcona("more_vert", traduci("Azioni per la replica {0}", s.descrizione), (e) =>
        apriMenu(e.currentTarget as HTMLElement, voci),
      ),
  );
}
