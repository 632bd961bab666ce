// The search box above the list and the table: the text field, the view
// switch, the count and the quick-filter chips.

import type { CassaforteVista, Interfaccia } from "../guscio";
import { creaIcona, creaNodo, plurale, pulsanteIcona, sostituisciFigli, traduci } from "../kit";
import { contaChip, dopoIlQuadro, SOGLIA_CONTI_DOPO, type ContiChip } from "./conti-chip";
import { ricercaPerCampo } from "./dialogo-per-campo";
import { alternaTermine, haTermine, salvaVista, statoRicerca } from "./filtro-login";
import { guidaRicerca } from "./guida-ricerca";
import { analizzaRicerca, erroriRicerca, termineCampo } from "./lingua-ricerca";
import { condizioniPerCampo, contaGruppi, type PerCampo } from "./ricerca-per-campo";

export interface CasellaRicerca {
  nodo: HTMLElement;
  campo: HTMLInputElement;
  conteggio: HTMLElement;
  /** Redraws the error line and the chips after the text was changed from outside. */
  aggiorna: () => void;
  /** Counts the chips again, after a change of the logins moved their counts. */
  riconta: () => void;
}

const SENZA_CONTI: ContiChip = Object.freeze({
  vive: 0,
  obsoleti: 0,
  inConflitto: 0,
  depositati: 0,
  eliminati: 0,
  tipi: [],
});

/** The search box, the view switch and the quick filters; `dopo` runs after every change. */
export function casellaRicerca(
  ui: Interfaccia,
  c: CassaforteVista,
  dopo: () => void,
): CasellaRicerca {
  const aiutoId = "ricerca-aiuto";
  const erroreId = "ricerca-errore";
  const errore = creaNodo("p", { class: "ricerca__errore", id: erroreId, role: "status" });
  const mostraErrori = (): void => {
    const messaggi = erroriRicerca(analizzaRicerca(statoRicerca.ricerca));
    errore.hidden = messaggi.length === 0;
    errore.textContent =
      messaggi.length === 0
        ? ""
        : traduci("Espressione non valida (ignorata): {0}", messaggi.join(" · "));
  };
  mostraErrori();
  const campo = creaNodo("input", {
    type: "search",
    id: "ricerca",
    placeholder: traduci("Ricerca ovunque (/regex/)"),
    "aria-label": traduci("Ricerca ovunque"),
    autocomplete: "off",
    spellcheck: false,
    enterKeyHint: "search",
    "aria-describedby": erroreId + " " + aiutoId,
    value: statoRicerca.ricerca,
  });
  const chips = creaNodo("div", {
    class: "chips",
    role: "toolbar",
    "aria-label": traduci("Filtri rapidi"),
  });
  const conteggio = creaNodo("span", { class: "conteggio", "aria-live": "polite" });
  let voci = c.elenco(true);
  // The chips' counts depend on the list alone, taken once with the box (and
  // again when a save changed one of them): a keystroke redraws only which
  // chips are pressed, not a walk over every login. On a large Bunch they
  // come after the list's first frame.
  let conti: ContiChip | null = voci.length > SOGLIA_CONTI_DOPO ? null : contaChip(voci);
  let conVive = conti !== null ? conti.vive > 0 : voci.some((v) => !v.eliminato);
  const cambiaRicerca = (testo: string): void => {
    statoRicerca.ricerca = testo;
    campo.value = testo;
    mostraErrori();
    dopo();
    disegnaChips();
  };
  const chipTermine = (termine: string, icona: string | null, testo: string, n: number) =>
    creaNodo(
      "button",
      {
        type: "button",
        class: "chip chip--filtro",
        "aria-pressed": String(haTermine(statoRicerca.ricerca, termine)),
        title: traduci("Aggiunge alla ricerca: {0}", termine),
        onclick: () => cambiaRicerca(alternaTermine(statoRicerca.ricerca, termine)),
      },
      icona && creaIcona(icona, "piccola"),
      testo,
      " " + n,
    );
  const apriPerCampo = async (): Promise<void> => {
    const scelta = await ricercaPerCampo(c, statoRicerca.perCampo);
    if (scelta === undefined) return;
    statoRicerca.perCampo = scelta !== null && condizioniPerCampo(scelta) > 0 ? scelta : null;
    dopo();
    disegnaChips();
  };
  const disegnaChips = (): void => {
    const perCampo = statoRicerca.perCampo;
    // Until the counts are known only the per-field chip, which needs none, is shown.
    const { vive, obsoleti, inConflitto, depositati, eliminati, tipi } = conti ?? SENZA_CONTI;
    chips.hidden = !(vive > 1 || obsoleti > 0 || eliminati > 0 || perCampo !== null);
    sostituisciFigli(
      chips,
      perCampo !== null && [
        creaNodo(
          "button",
          {
            type: "button",
            class: "chip chip--filtro",
            "aria-pressed": "true",
            title: traduci("Modifica la ricerca per campo"),
            onclick: () => void apriPerCampo(),
          },
          descriviPerCampo(perCampo),
        ),
        pulsanteIcona("close_small", traduci("Togli la ricerca per campo"), () => {
          statoRicerca.perCampo = null;
          dopo();
          disegnaChips();
        }),
      ],
      obsoleti > 0 &&
        creaNodo(
          "button",
          {
            type: "button",
            class: "chip chip--filtro",
            "aria-pressed": String(statoRicerca.ancheObsoleti),
            title: traduci("Mostra anche i login obsoleti (non più in uso)"),
            onclick: () => {
              statoRicerca.ancheObsoleti = !statoRicerca.ancheObsoleti;
              dopo();
              disegnaChips();
            },
          },
          creaIcona(statoRicerca.ancheObsoleti ? "visibility" : "visibility_off", "piccola"),
          traduci("Anche obsoleti"),
          " " + obsoleti,
        ),
      inConflitto > 0 &&
        chipTermine("stato:conflitto", "call_merge", traduci("In conflitto"), inConflitto),
      tipi.map(([tipo, n]) => chipTermine(termineCampo("tipo", tipo, false), null, tipo, n)),
      depositati > 0 &&
        chipTermine("stato:depositato", "move_to_inbox", traduci("Depositati"), depositati),
      eliminati > 0 && chipTermine("stato:eliminato", "delete", traduci("Eliminati"), eliminati),
    );
  };
  campo.addEventListener("input", () => {
    statoRicerca.ricerca = campo.value;
    mostraErrori();
    dopo();
    disegnaChips();
  });
  campo.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && campo.value !== "") {
      e.preventDefault();
      e.stopPropagation();
      campo.value = "";
      statoRicerca.ricerca = "";
      mostraErrori();
      dopo();
      disegnaChips();
    }
  });
  const vista = (v: "elenco" | "tabella", icona: string, testo: string) =>
    creaNodo(
      "button",
      {
        type: "button",
        "aria-pressed": String(statoRicerca.vista === v),
        onclick: () => {
          statoRicerca.vista = v;
          salvaVista(v);
          ui.vai("#/login");
          ui.ridisegna();
        },
      },
      creaIcona(icona, "piccola"),
      testo,
    );
  disegnaChips();
  if (conti === null) {
    dopoIlQuadro(() => {
      conti = contaChip(voci);
      disegnaChips();
    }, ui.vitaSchermo);
  }
  const nodo = creaNodo(
    "div",
    { class: "ricerca" },
    creaNodo(
      "div",
      { class: "ricerca__riga" },
      creaIcona("search"),
      campo,
      pulsanteIcona("help", traduci("Come si cerca"), () => void guidaRicerca()),
      creaNodo("kbd", { title: traduci("Scorciatoia") }, "/"),
      pulsanteIcona("tune", traduci("Ricerca per campo"), () => void apriPerCampo(), {
        "aria-haspopup": "dialog",
      }),
    ),
    creaNodo(
      "p",
      { class: "sr-only", id: aiutoId },
      traduci(
        "Scrivi parole libere oppure campo:valore; premi il punto interrogativo per la guida.",
      ),
    ),
    errore,
    creaNodo(
      "div",
      { class: "ricerca__sotto" },
      creaNodo(
        "div",
        { class: "segmentato segmentato--piccolo", role: "group", "aria-label": traduci("Vista") },
        vista("elenco", "view_list", traduci("Elenco")),
        vista("tabella", "table_view", traduci("Tabella")),
      ),
      conteggio,
    ),
    chips,
  );
  // A Bunch with no login shows no count: hidden, so that a first login
  // saved from here shows it without drawing the box again.
  conteggio.hidden = !conVive;
  const aggiorna = (): void => {
    mostraErrori();
    disegnaChips();
  };
  const riconta = (): void => {
    voci = c.elenco(true);
    // Counts still to be taken after the first frame will be taken over
    // this list; those already known are taken again now.
    if (conti !== null) conti = contaChip(voci);
    conVive = conti !== null ? conti.vive > 0 : voci.some((v) => !v.eliminato);
    conteggio.hidden = !conVive;
    disegnaChips();
  };
  return { nodo, campo, conteggio, aggiorna, riconta };
}

/** The per-field chip: its number of conditions and, where it matters, how each group combines. */
function descriviPerCampo(p: PerCampo): string {
  const n = condizioniPerCampo(p);
  const parti = [plurale(n, "per campo: {0} condizione", "per campo: {0} condizioni")];
  const { attributi: a, coppie } = contaGruppi(p);
  const modi: string[] = [];
  if (a > 1) {
    modi.push(traduci("attributi") + ": " + traduci(p.modoAttr === "e" ? "tutti" : "almeno uno"));
  }
  if (coppie > 1) {
    modi.push(traduci("coppie") + ": " + traduci(p.modo === "e" ? "tutte" : "almeno una"));
  }
  if (modi.length > 0) parti.push(modi.join(" · "));
  return parti.join(" · ");
}
