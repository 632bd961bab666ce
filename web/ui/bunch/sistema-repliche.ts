// The replica procedure: every replica the open Bunch knows, how it stands on
// this device, and what can be done about each from here, with the golden
// rule (reach at least one bridge replica) said plainly underneath.

import type { AvvisoFamiglia, RiassuntoFamiglia, Sorella } from "../../engine/registro";
import { driveDisponibile } from "../../integrations";
import { gestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import { apriDialogo, creaIcona, creaNodo, dataOra, linguaAttuale, traduci } from "../kit";
import { agganci, aggiungiReplicaEsistente, rigaImpronta } from "./apertura";
import { lapideDellaVoce } from "./regole-cancellazione";
import { ICONE_TIPO, dichiaraMortaDialogo, riassocia } from "./righe-repliche";
import { sorelleDi } from "./sorelle-aperte";
import { capacitaSorella } from "./riga-sorella";
import { azioniProcedura, type AzioneProcedura, type StatoSorella } from "./voci-sorella";

export type { StatoSorella };

/** How a sister stands here: linked by a record, dissociated, marked unreachable, or none. */
export function statoSorella(
  idSorella: string,
  copie: readonly { idGlobale?: string; dissociata?: boolean }[],
  nonQui: readonly string[],
): StatoSorella {
  const qui = copie.filter((c) => c.idGlobale === idSorella);
  if (qui.some((c) => !c.dissociata)) return "collegata";
  if (qui.length > 0) return "dissociata";
  return nonQui.includes(idSorella) ? "non-qui" : "non-collegata";
}

export type RegolaOro = "solo-qui" | "isola" | "rispettata";

/** The golden rule's banner: one device alone, an island, or kept. */
export function regolaOro(
  riassunto: RiassuntoFamiglia | null,
  avvisi: readonly AvvisoFamiglia[],
): RegolaOro {
  if (riassunto === null || riassunto.dispositivi < 2) return "solo-qui";
  return avvisi.some((a) => a.genere === "isola") ? "isola" : "rispettata";
}

interface GestoreFamiglia {
  statoFamiglia?(id: string): AvvisoFamiglia[];
  riassuntoFamiglia?(id: string): RiassuntoFamiglia | null;
}

interface RegistroProcedura {
  segnaProceduraVista?(id: string): Promise<void>;
  impostaNonQui?(id: string, idGlobale: string, si: boolean): Promise<void>;
}

const CHIP: Record<StatoSorella, [string, string, string]> = {
  collegata: ["check", "Collegata", " stato--ok"],
  dissociata: ["link_off", "Dissociata qui", ""],
  "non-qui": ["block", "Non raggiungibile da qui", ""],
  "non-collegata": ["link_off", "Non collegata", " stato--attesa"],
};

function bottone(testo: string, icona: string, fai: () => void): HTMLElement {
  return creaNodo(
    "button",
    { type: "button", class: "btn btn--testo btn--piccolo", onclick: fai },
    creaIcona(icona),
    testo,
  );
}

/** Opens the replica procedure of an open Bunch; a closed one only gets told to open. */
export async function sistemaRepliche(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== v.id) {
    ui.avviso(traduci("Apri il Bunch: le repliche note sono scritte dentro."));
    return;
  }
  const r = g.registro as typeof g.registro & RegistroProcedura;
  const f = g as typeof g & GestoreFamiglia;
  try {
    await r.segnaProceduraVista?.(v.id);
  } catch {
    // Only the first-time opening hangs on the stamp: the dialog still helps.
  }
  const lingua = linguaAttuale();
  const lista = creaNodo("ul", { class: "elenco-repliche" });
  const banner = creaNodo("div");
  let dopo: (() => void) | null = null;

  const ricostruisci = (chiudi: (x?: true) => void) => {
    const voce = g.registro.voce(v.id) ?? v;
    const sorelle: Sorella[] = sorelleDi(ui, voce).filter((s) => !s.morta);
    const nonQui = voce.nonQui ?? [];
    const poi = (fai: () => void) => () => {
      dopo = fai;
      chiudi(true);
    };
    const k = capacitaSorella(ui, voce);
    const azione = (s: Sorella, stato: StatoSorella, a: AzioneProcedura) => {
      switch (a) {
        case "riassocia": {
          const dissociata = voce.copie.find((c) => c.idGlobale === s.id && c.dissociata);
          return (
            dissociata &&
            bottone(
              traduci("Riassocia (torna replica)"),
              "link",
              poi(() => void riassocia(ui, voce, dissociata)),
            )
          );
        }
        case "collega":
          return bottone(
            traduci("Collega…"),
            "library_add",
            poi(() => void aggiungiReplicaEsistente(ui)),
          );
        case "non-qui": {
          const si = stato === "non-collegata";
          return bottone(
            si ? traduci("Non raggiungibile da qui") : traduci("Raggiungibile da qui"),
            "block",
            () => {
              void r
                .impostaNonQui?.(v.id, s.id, si)
                .catch((e: unknown) => ui.avviso(e instanceof Error ? e.message : String(e)))
                .finally(() => ricostruisci(chiudi));
            },
          );
        }
        case "morta":
          return bottone(
            traduci("È morta…"),
            "heart_broken",
            poi(() => void dichiaraMortaDialogo(ui, s.id, true)),
          );
      }
    };
    lista.replaceChildren(
      ...sorelle.map((s) => {
        const stato = statoSorella(s.id, voce.copie, nonQui);
        const [icona, testo, stile] = CHIP[stato];
        const vista = s.viste[0];
        return creaNodo(
          "li",
          { class: "riga-replica", dataset: { sorella: s.id } },
          creaIcona(ICONE_TIPO[s.tipo] ?? "folder", "riga-replica__icona"),
          creaNodo(
            "div",
            { class: "riga-replica__corpo" },
            creaNodo(
              "div",
              { class: "riga-replica__nome mono", title: s.descrizione },
              s.descrizione,
            ),
            creaNodo(
              "div",
              { class: "chips riga-replica__chip" },
              creaNodo(
                "span",
                { class: `chip chip--piccolo${stile}` },
                creaIcona(icona, "piccola"),
                traduci(testo),
              ),
              vista &&
                creaNodo(
                  "span",
                  { class: "chip chip--piccolo" },
                  traduci(
                    "vista da {0}, {1}",
                    vista.nomeDispositivo,
                    dataOra(vista.quando, lingua),
                  ),
                ),
            ),
            creaNodo(
              "div",
              { class: "riga-replica__azioni" },
              azioniProcedura(stato, k).map((a) => azione(s, stato, a)),
            ),
          ),
        );
      }),
    );
    const regola = regolaOro(f.riassuntoFamiglia?.(v.id) ?? null, f.statoFamiglia?.(v.id) ?? []);
    banner.replaceChildren(
      regola === "solo-qui"
        ? creaNodo(
            "div",
            { class: "banner" },
            creaIcona("info"),
            creaNodo(
              "span",
              null,
              driveDisponibile()
                ? traduci(
                    "Per ora questo Bunch lo usa solo questo dispositivo, quindi non c'è ancora una replica ponte. Quando ne aggiungerai un altro, collegali alla stessa replica (di solito su Google Drive): diventerà il ponte.",
                  )
                : traduci(
                    "Per ora questo Bunch lo usa solo questo dispositivo, quindi non c'è ancora una replica ponte. Quando ne aggiungerai un altro, collegali alla stessa replica: diventerà il ponte.",
                  ),
            ),
          )
        : regola === "isola"
          ? creaNodo(
              "div",
              { class: "banner banner--attenzione" },
              creaIcona("wifi_off"),
              creaNodo(
                "span",
                null,
                traduci("Regola d'oro NON rispettata: da qui non raggiungi nessuna replica ponte."),
              ),
              bottone(
                driveDisponibile()
                  ? traduci("Crea una replica (per esempio su Google Drive)")
                  : traduci("Crea una replica"),
                "add_link",
                poi(() => agganci.nuovaReplica?.(ui, voce)),
              ),
            )
          : creaNodo(
              "div",
              { class: "banner" },
              creaIcona("check_circle"),
              creaNodo(
                "span",
                null,
                traduci("Regola d'oro rispettata: da qui raggiungi almeno una replica ponte."),
              ),
            ),
    );
  };

  await apriDialogo<true>(
    (chiudi) => {
      ricostruisci(chiudi);
      return creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("account_tree")),
        creaNodo("h2", null, traduci("Sistema le repliche di «{0}»", v.etichetta)),
        rigaImpronta(v.id),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Ogni replica nota, e la sua situazione su questo dispositivo. Una replica su Google Drive online si collega da sola; una cartella o un file vanno indicati con «Collega…»; la memoria di un altro telefono non si raggiunge da qui: dillo, e non sarà più un avviso.",
          ),
        ),
        lista,
        banner,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi(true) },
            traduci("Fatto"),
          ),
        ),
      );
    },
    { etichetta: traduci("Sistema le repliche") },
  );
  ui.ridisegna();
  const fai = dopo as (() => void) | null;
  if (fai) fai();
}

/** Whether the procedure opens by itself after an opening: never seen, and a warning that needs it. */
export function apreProcedura(
  proceduraVista: string | undefined,
  avvisi: readonly AvvisoFamiglia[],
): boolean {
  return (
    proceduraVista === undefined &&
    avvisi.some((a) => a.genere === "isola" || a.genere === "da-collegare")
  );
}

/**
 * Opens the procedure after an opening when the family needs it and it was
 * never seen. Not over a tombstone found here: the Bunch was deleted
 * elsewhere, and the card's banner asks to verify that first; the procedure
 * would only offer to link the deleted replicas or make a new one.
 */
export function proceduraDopoApertura(ui: Interfaccia): void {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta === null) return;
  const voce = g.registro.voce(g.aperta.id);
  if (voce && lapideDellaVoce(voce) !== null) return;
  const avvisi = (g as typeof g & GestoreFamiglia).statoFamiglia?.(g.aperta.id) ?? [];
  const vista = (voce as { proceduraVista?: string } | undefined)?.proceduraVista;
  if (voce && apreProcedura(vista, avvisi)) void sistemaRepliche(ui, voce);
}

agganci.procedura = proceduraDopoApertura;
