// The single-file bar, in a browser only: for the files kept in
// open-and-save mode it reminds the user of changes not yet saved on the
// computer, downloads the updated file, and asks before the page is left
// while a change could still be lost.

import {
  caricaApriSalva,
  daSalvareApriSalva,
  dimenticaScaricato,
  eApriSalva,
  chiaveApriSalva,
  eventiApriSalva,
  apriSalvaPersistente,
  archivioApriSalva,
  scaricaApriSalva,
  scaricatiDiRecente,
  type Scaricato,
  type VoceApriSalva,
} from "../../engine/luoghi";
import { creaIcona, creaNodo, traduci } from "../kit";
import type { Interfaccia } from "./interfaccia";
import { spostatoDialogo } from "./spostato-dialogo";

/** What a row's button does. */
export type AzioneRiga = "scarica" | "spostato" | "scaricaDiNuovo" | "fatto";

export interface RigaFileUnico {
  chiave: string | null;
  icona: string;
  testo: string;
  azioni: AzioneRiga[];
}

export interface StatoFileUnico {
  /** The open-and-save keys of the registry's active replica records. */
  inGioco: ReadonlySet<string>;
  daSalvare: readonly VoceApriSalva[];
  scaricati: readonly Scaricato[];
  persistente: boolean;
  /** The folder the user said each file is kept in, by key. */
  cartelle?: ReadonlyMap<string, string>;
}

/** The keys in play: active replica records whose reference is an open-and-save one. */
export function chiaviFileUnico(
  copie: readonly { rif?: unknown; dissociata?: boolean }[],
): Set<string> {
  return new Set(
    copie
      .filter((c) => !c.dissociata && eApriSalva(c.rif))
      .map((c) => chiaveApriSalva(c.rif as string)),
  );
}

/** The bar's rows, in order: unsaved files, downloaded files, the memory-only line. */
export function righeFileUnico(s: StatoFileUnico): RigaFileUnico[] {
  const righe: RigaFileUnico[] = [];
  const modificati = s.daSalvare.filter((v) => s.inGioco.has(v.chiave));
  for (const v of modificati) {
    righe.push({
      chiave: v.chiave,
      icona: "warning",
      testo: v.dove
        ? traduci(
            "«{0}» ha modifiche non ancora salvate sul computer (lo tieni in «{1}»).",
            v.nome,
            v.dove,
          )
        : traduci("«{0}» ha modifiche non ancora salvate sul computer.", v.nome),
      azioni: ["scarica"],
    });
  }
  const conModifiche = new Set(modificati.map((v) => v.chiave));
  for (const d of s.scaricati) {
    if (!s.inGioco.has(d.chiave) || conModifiche.has(d.chiave)) continue;
    const dove = s.cartelle?.get(d.chiave);
    righe.push({
      chiave: d.chiave,
      icona: "check_circle",
      testo: dove
        ? traduci(
            "«{0}» scaricato fra i download: spostalo in «{1}» al posto del vecchio (o dove vuoi, e poi dimmelo con «L'ho spostato…»).",
            d.nome,
            dove,
          )
        : traduci(
            "«{0}» scaricato dove il browser salva i download (di solito la cartella Download). Puoi metterlo dove vuoi: poi premi «L'ho spostato…» e indicalo, così morvel lo ritrova e te lo ricorda. Per far chiedere ogni volta dove salvarlo: nelle impostazioni del browser, «Chiedi sempre dove salvare i file».",
            d.nome,
          ),
      azioni: ["spostato", "scaricaDiNuovo", "fatto"],
    });
  }
  if (!s.persistente && modificati.length > 0) {
    righe.push({
      chiave: null,
      icona: "info",
      testo: traduci(
        "Le modifiche restano solo finché la pagina è aperta: scaricale prima di chiuderla.",
      ),
      azioni: [],
    });
  }
  return righe;
}

/**
 * Whether leaving the page must be confirmed: while a file in play has
 * unsaved changes; and, when the store lives only in memory, while any file
 * in play changed in this page, downloaded or not, since the page cannot
 * know that a download reached the disk.
 */
export function chiediPrimaDiUscire(
  s: StatoFileUnico,
  cambiatiInPagina: ReadonlySet<string>,
): boolean {
  if (s.daSalvare.some((v) => s.inGioco.has(v.chiave))) return true;
  return !s.persistente && [...cambiatiInPagina].some((k) => s.inGioco.has(k));
}

const testiAzione: Record<AzioneRiga, [string, string | null]> = {
  scarica: ["Scarica il file aggiornato", "upload_file"],
  spostato: ["L'ho spostato…", null],
  scaricaDiNuovo: ["Scarica di nuovo", null],
  fatto: ["Fatto", null],
};

/** The remembered folders of the records held in memory, by key. */
function cartelleApriSalva(): Map<string, string> {
  const cartelle = new Map<string, string>();
  for (const v of archivioApriSalva().memoria.values()) if (v.dove) cartelle.set(v.chiave, v.dove);
  return cartelle;
}

/** Starts the bar once, with the shell; outside the native app only. */
export function barraFileUnico(ui: Interfaccia): void {
  const barra = creaNodo("div", {
    class: "barra-file",
    role: "status",
    "aria-live": "polite",
  });
  barra.hidden = true;
  document.body.append(barra);
  const cambiatiInPagina = new Set<string>();

  const stato = (): StatoFileUnico => ({
    inGioco: chiaviFileUnico(ui.gestore.registro.cassaforti().flatMap((v) => v.copie)),
    daSalvare: daSalvareApriSalva(),
    scaricati: scaricatiDiRecente(),
    persistente: apriSalvaPersistente(),
    cartelle: cartelleApriSalva(),
  });

  const esegui = async (azione: AzioneRiga, chiave: string) => {
    try {
      if (azione === "fatto") dimenticaScaricato(chiave);
      else if (azione === "spostato") {
        const nome = scaricatiDiRecente().find((d) => d.chiave === chiave)?.nome ?? "";
        await spostatoDialogo(ui, chiave, nome);
      } else await scaricaApriSalva(chiave);
    } catch (e) {
      ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
    }
  };

  const disegna = () => {
    const s = stato();
    for (const v of s.daSalvare) cambiatiInPagina.add(v.chiave);
    const righe = righeFileUnico(s);
    barra.hidden = righe.length === 0;
    barra.replaceChildren(
      ...righe.map((r) =>
        creaNodo(
          "div",
          { class: "barra-file__riga" },
          creaIcona(r.icona),
          creaNodo("span", { class: "barra-file__testo" }, r.testo),
          ...r.azioni.map((a) => {
            const [testo, icona] = testiAzione[a];
            return creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--testo",
                onclick: () => r.chiave !== null && void esegui(a, r.chiave),
              },
              icona ? creaIcona(icona) : null,
              traduci(testo),
            );
          }),
        ),
      ),
    );
  };

  eventiApriSalva.addEventListener("cambio", disegna);
  ui.gestore.addEventListener("cambio", disegna);
  window.addEventListener("beforeunload", (e) => {
    if (!chiediPrimaDiUscire(stato(), cambiatiInPagina)) return;
    e.preventDefault();
    e.returnValue = "";
  });
  disegna();
  void caricaApriSalva().then(disegna, disegna);
}
