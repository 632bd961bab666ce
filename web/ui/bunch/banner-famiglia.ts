// The family warnings of the open Bunch on its card: how this device stands
// among the others that share the Bunch, with the way out of each.

import type { AvvisoFamiglia } from "../../engine/registro";
import { driveDisponibile } from "../../integrations";
import { gestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import { creaIcona, creaNodo, plurale, traduci } from "../kit";
import { agganci } from "./apertura";
import { lapideDellaVoce } from "./regole-cancellazione";
import { sistemaRepliche } from "./sistema-repliche";

type Bottone = "crea" | "sistema";

interface FormaBanner {
  attenzione: boolean;
  icona: string;
  testo: string;
  bottoni: Bottone[];
}

/** The style, icon, text and buttons of one family warning. */
export function formaBannerFamiglia(a: AvvisoFamiglia, drive = driveDisponibile()): FormaBanner {
  switch (a.genere) {
    case "isola":
      return {
        attenzione: true,
        icona: "wifi_off",
        testo: drive
          ? traduci(
              "Questo dispositivo è un'isola: non raggiunge nessuna replica che vedono anche gli altri dispositivi. Le modifiche fatte qui non arrivano agli altri, e quelle degli altri non arrivano qui. Collega la replica ponte (di solito su Google Drive) o creane una.",
            )
          : traduci(
              "Questo dispositivo è un'isola: non raggiunge nessuna replica che vedono anche gli altri dispositivi. Le modifiche fatte qui non arrivano agli altri, e quelle degli altri non arrivano qui. Collega la replica ponte o creane una.",
            ),
        bottoni: ["crea", "sistema"],
      };
    case "ponte-unico":
      return {
        attenzione: false,
        icona: "info",
        testo: traduci(
          "Una sola replica ponte («{0}»): se la perdi, i dispositivi non si parlano più. Conviene averne una seconda in un altro posto (per esempio una cartella condivisa o una chiavetta che colleghi ogni tanto).",
          a.ponte,
        ),
        bottoni: ["crea"],
      };
    case "dispositivo-assente":
      return {
        attenzione: false,
        icona: "schedule",
        testo: plurale(
          a.giorni,
          "«{1}» non si vede da {0} giorno: le modifiche fatte solo lì possono non essere arrivate qui. Aprilo e lascia che si allinei.",
          "«{1}» non si vede da {0} giorni: le modifiche fatte solo lì possono non essere arrivate qui. Aprilo e lascia che si allinei.",
          a.nome,
        ),
        bottoni: [],
      };
    case "stesso-disco":
      return {
        attenzione: true,
        icona: "hard_drive",
        testo: traduci(
          "Tutte le repliche di questo dispositivo sono sullo stesso disco ({0}): un guasto le perde tutte insieme. Creane una altrove.",
          a.disco,
        ),
        bottoni: ["crea"],
      };
    case "da-collegare":
      return {
        attenzione: false,
        icona: "link",
        testo: plurale(
          a.quante,
          "C'è {0} replica nota altrove non collegata qui: collegala, oppure di' che da qui non si raggiunge.",
          "Ci sono {0} repliche note altrove non collegate qui: collegale, oppure di' che da qui non si raggiungono.",
        ),
        bottoni: ["sistema"],
      };
  }
}

/**
 * One banner per family warning of the open Bunch; none for a closed one,
 * nor over a tombstone found here: the Bunch was deleted elsewhere, and
 * making or linking replicas of it is not the way out (the tombstone's own
 * banner is).
 */
export function bannerFamiglia(ui: Interfaccia, v: VoceVista): HTMLElement[] {
  const g = ui.gestore;
  const f = g as { statoFamiglia?(id: string): AvvisoFamiglia[] };
  if (!gestoreCompleto(g) || g.aperta?.id !== v.id || typeof f.statoFamiglia !== "function")
    return [];
  if (lapideDellaVoce(v) !== null) return [];
  return f.statoFamiglia(v.id).map((a) => {
    const b = formaBannerFamiglia(a);
    return creaNodo(
      "div",
      {
        class: `banner${b.attenzione ? " banner--attenzione" : ""}`,
        dataset: { famiglia: a.genere },
      },
      creaIcona(b.icona),
      creaNodo("span", null, b.testo),
      b.bottoni.map((x) =>
        x === "crea"
          ? creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--tonale",
                onclick: () => agganci.nuovaReplica?.(ui, v),
              },
              creaIcona("add_link"),
              traduci("Crea una replica"),
            )
          : creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--tonale",
                onclick: () => void sistemaRepliche(ui, v),
              },
              creaIcona("account_tree"),
              traduci("Sistema le repliche…"),
            ),
      ),
    );
  });
}
