// The login route: a search box above either a list (with the detail or
// the editor beside it) or a sortable table. Both views filter the open
// Bunch's entries the same way and share the page's search state.

import { chiaviAttributi, type ChiaveAttributo } from "../../engine/formato";
import {
  gestoreCompleto,
  type CassaforteVista,
  type Interfaccia,
  type Modo,
  type VoceLogin,
} from "../guscio";
import {
  coloreDi,
  creaIcona,
  creaNodo,
  dataOra,
  evidenziaTermini,
  finestraRighe,
  inizialeDi,
  linguaAttuale,
  nomeHost,
  plurale,
  pulsanteIcona,
  sostituisciFigli,
  traduci,
} from "../kit";
import { agganciLogin } from "./agganci-login";
import { contaChip, dopoIlQuadro, SOGLIA_CONTI_DOPO, type ContiChip } from "./conti-chip";
import { conteggiToccati } from "./conteggi-toccati";
import { dettaglioLogin } from "./dettaglio-login";
import { dopoCambio } from "./filtro-aggiornato";
import { editorLogin } from "./editor-login";
import { ricercaPerCampo } from "./dialogo-per-campo";
import { elementiGiaLetti, leggiAPezzi, lettoreElementi } from "./elementi-ricerca";
import {
  alternaTermine,
  attributi,
  rifiltraAlle,
  rifiltraVoci,
  CHIAVE_TABELLA,
  contaObsoleti,
  filtraVoci,
  filtraVociDa,
  haTermine,
  linkSicuro,
  ricercaAttiva,
  salvaVista,
  ricercaPer,
  statoRicerca,
  titoloLogin,
  type EsitoFiltro,
  type StatoRicerca,
} from "./filtro-login";
import { guidaRicerca } from "./guida-ricerca";
import { analizzaRicerca, erroriRicerca, termineCampo } from "./lingua-ricerca";
import { condizioniPerCampo, contaGruppi, type PerCampo } from "./ricerca-per-campo";
import { tabellaDati, type Colonna, type ComandiTabella } from "./tabella-dati";
import { tieniVista } from "./vista-tenuta";

/** The list draws this many rows at most; the count still reports every match. */
export const RIGHE_ELENCO = 500;

export interface FiltroLogin extends EsitoFiltro {
  /** Some entry the query tested has a body not read yet: it matched through its header only. */
  mancano: boolean;
  /** The entries filtered. */
  fonte: readonly VoceLogin[];
  /** The search it was made for, as it was then. */
  stato: StatoRicerca;
}

const stesseVoci = (a: readonly VoceLogin[], b: readonly VoceLogin[]) =>
  a.length === b.length && a.every((v, i) => v === b[i]);

/**
 * Filters with the element values read so far: typing never waits for a
 * body. Given the view's last result, a keystroke that only narrows its
 * query over the same entries tests only the logins that passed then.
 */
export function filtraLogin(c: CassaforteVista, prima?: FiltroLogin): FiltroLogin {
  const fonte = c.elenco(true);
  const elementi = lettoreElementi(c);
  const mancatiPrima = elementi.mancati;
  const stato = { ...statoRicerca, perCampo: structuredClone(statoRicerca.perCampo) };
  if (prima !== undefined && !stesseVoci(prima.fonte, fonte)) {
    // A save changed a login or two: only those are tested again.
    const g = dopoCambio(prima, fonte, stato, elementi);
    if (g !== null) {
      return { ...g, mancano: prima.mancano || elementi.mancati > mancatiPrima, fonte, stato };
    }
  }
  const f =
    prima !== undefined && stesseVoci(prima.fonte, fonte)
      ? filtraVociDa({ esito: prima, stato: prima.stato }, fonte, stato, elementi)
      : filtraVoci(fonte, stato, elementi);
  return { ...f, mancano: elementi.mancati > mancatiPrima, fonte, stato };
}

/**
 * `f` once the bodies of `lette` were read, standing at `posizioni` in
 * `letteDa`: only those logins are tested again, merged in by position when
 * they were read from the entries `f` filtered.
 */
function rifiltraLogin(
  c: CassaforteVista,
  f: FiltroLogin,
  lette: ReadonlySet<VoceLogin>,
  letteDa: readonly VoceLogin[],
  posizioni: readonly number[],
  finito: boolean,
): FiltroLogin {
  let g: EsitoFiltro;
  if (letteDa === f.fonte || stesseVoci(letteDa, f.fonte)) {
    g = rifiltraAlle(f, f.fonte, statoRicerca, lettoreElementi(c), posizioni);
  } else {
    const recs = new Set<string>();
    for (const v of lette) recs.add(v.rec);
    g = rifiltraVoci(f, f.fonte, statoRicerca, (v) => elementiGiaLetti(c, v) ?? [], recs);
  }
  return { ...g, mancano: f.mancano && !finito, fonte: f.fonte, stato: f.stato };
}

function testoConteggio(f: EsitoFiltro): string {
  return ricercaAttiva(statoRicerca)
    ? traduci("{0} di {1}", f.voci.length, f.base)
    : plurale(f.base, "1 login", "{0} login");
}

/**
 * A view's background reading of bodies: started when a query first needs
 * element values, it reads them a slice per frame and hands each slice's
 * logins to `letti`, so header matches show at once and element matches join.
 */
function letturaCorpi(
  c: CassaforteVista,
  vivo: () => boolean,
  letti: (
    lette: ReadonlySet<VoceLogin>,
    letteDa: readonly VoceLogin[],
    posizioni: readonly number[],
    finito: boolean,
  ) => void,
) {
  let ferma: (() => void) | null = null;
  let avanzamento: [number, number] | null = null;
  return {
    conteggio(f: FiltroLogin): string {
      const base = testoConteggio(f);
      return avanzamento === null
        ? base
        : base + " · " + traduci("cerco anche nei valori: {0} di {1}", ...avanzamento);
    },
    dopo(f: FiltroLogin): void {
      if (!f.mancano || ferma !== null) return;
      // The entries the view filtered: the logins read stand where its result says.
      const voci = f.fonte;
      ferma = leggiAPezzi(
        c,
        voci,
        (quanti, totale, lette, posizioni) => {
          avanzamento = quanti < totale ? [quanti, totale] : null;
          if (quanti >= totale) ferma = null;
          letti(lette, voci, posizioni, quanti >= totale);
        },
        vivo,
      );
    },
  };
}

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

function rigaSotto(v: VoceLogin): string[] {
  const a = v.testata.attr;
  const url = a.urlAccesso.v === "" ? "" : nomeHost(a.urlAccesso.v);
  const valori = [a.organizzazione.v, a.entita.v, url, a.tipo.v].filter((x) => x !== "");
  return [...new Set(valori)];
}

/**
 * What a login's row is called for assistive technology, in the list and
 * in the table alike: its title, then its code and the values under it, as
 * the list's row shows them.
 */
export function nomeVoce(v: VoceLogin): string {
  const sotto = [v.testata.codice, ...rigaSotto(v)].filter((x) => x !== "").join(" · ");
  return [titoloLogin(v), sotto, v.eliminato ? traduci("eliminato") : ""]
    .filter((x) => x !== "")
    .join(" ");
}

/** One row of the list. */
export function rigaLogin(
  v: VoceLogin,
  attuale: boolean,
  termini: readonly string[],
  dove: readonly string[] | undefined,
): HTMLElement {
  const titolo = titoloLogin(v);
  const sotto = rigaSotto(v);
  return creaNodo(
    "a",
    {
      class: "voce",
      href: "#/login/" + encodeURIComponent(v.rec),
      "aria-current": attuale ? "true" : null,
      dataset: { obsoleto: v.testata.obsoleto !== undefined ? 1 : undefined, rec: v.rec },
    },
    creaNodo(
      "span",
      { class: "avatar", "aria-hidden": "true", style: { background: coloreDi(titolo) } },
      inizialeDi(titolo),
    ),
    creaNodo(
      "span",
      { class: "voce__testi" },
      creaNodo("span", { class: "voce__titolo" }, evidenziaTermini(titolo, termini)),
      creaNodo(
        "span",
        { class: "voce__sotto" },
        creaNodo("span", { class: "mono" }, evidenziaTermini(v.testata.codice, termini)),
        sotto.length > 0 && [" · ", evidenziaTermini(sotto.join(" · "), termini)],
      ),
      dove &&
        dove.length > 0 &&
        creaNodo(
          "span",
          { class: "voce__sotto" },
          creaIcona("search", "piccola"),
          traduci("trovato in {0}", dove.slice(0, 4).join(", ")),
        ),
    ),
    (v.conflitti > 0 || v.codiceDoppio) &&
      creaNodo(
        "span",
        {
          class: "voce__segno",
          title: v.codiceDoppio
            ? traduci("Codice doppio: due login con lo stesso codice")
            : traduci("Versioni in conflitto"),
        },
        creaIcona("call_merge", "piccola"),
      ),
    v.eliminato && creaNodo("span", { class: "distintivo-errore" }, traduci("eliminato")),
  );
}

function vuotoOppure(ui: Interfaccia, f: EsitoFiltro, voci: readonly VoceLogin[]): HTMLElement {
  if (f.base === 0) {
    const altre = agganciLogin.azioniBunchVuoto?.(ui) ?? [];
    return creaNodo(
      "div",
      { class: "elenco__vuoto" },
      creaNodo("p", null, traduci("Il Bunch è vuoto: crea il primo login o importa un file.")),
      creaNodo(
        "div",
        { class: "elenco__vuoto-azioni" },
        creaNodo(
          "a",
          { class: "btn btn--tonale", href: "#/login/nuovo" },
          creaIcona("add", "piccola"),
          traduci("Nuovo login"),
        ),
        altre.map((a) =>
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => a.fai() },
            creaIcona(a.icona, "piccola"),
            a.testo,
          ),
        ),
      ),
    );
  }
  const obsoleti = statoRicerca.ancheObsoleti ? 0 : contaObsoleti(voci);
  if (!ricercaAttiva(statoRicerca) && obsoleti > 0) {
    return creaNodo(
      "p",
      { class: "elenco__vuoto" },
      plurale(
        obsoleti,
        "{0} login obsoleto nascosto: premi «Anche obsoleti» per vederlo.",
        "{0} login obsoleti nascosti: premi «Anche obsoleti» per vederli.",
      ),
    );
  }
  return creaNodo("p", { class: "elenco__vuoto" }, traduci("Nessun login corrisponde."));
}

/**
 * Above this many rows the list keeps only those in view, plus a margin, in
 * the document: building five hundred rows at once would stall the screen.
 */
export const SOGLIA_FINESTRA = 200;
/** Heights of a row of a windowed list, without and with the "found in" line. */
export const ALTEZZA_VOCE = 56;
export const ALTEZZA_VOCE_DOVE = 72;
const MARGINE_VOCI = 15;

/** Whether the rows the list draws, and their "trovato in" places, are the same in both results. */
function stesseRighe(a: EsitoFiltro, b: EsitoFiltro): boolean {
  const n = Math.min(b.voci.length, RIGHE_ELENCO);
  if (Math.min(a.voci.length, RIGHE_ELENCO) !== n) return false;
  for (let i = 0; i < n; i++) {
    const v = b.voci[i] as VoceLogin;
    if (a.voci[i] !== v || a.dove.get(v.rec) !== b.dove.get(v.rec)) return false;
  }
  return true;
}

const stessiNodi = (a: readonly Node[], b: readonly Node[]) =>
  a.length === b.length && a.every((x, i) => x === b[i]);

/** The list section: search box and at most 500 rows. */
export function elencoLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec?: string,
  tieni?: (aggiorna: (rec: string | undefined) => void) => void,
): HTMLElement {
  // The login open beside the list: the list may outlive its detail.
  let aperto = rec;
  const lista = creaNodo("div", { class: "elenco", role: "list" });
  const casella = casellaRicerca(ui, c, () => disegna());
  let f: FiltroLogin = filtraLogin(c);
  // A slice of bodies read tests only its own logins; the list is drawn
  // again at most once a frame, in the frame after the slice.
  let inAttesa = false;
  const lettura = letturaCorpi(
    c,
    () => lista.isConnected,
    (lette, letteDa, posizioni, finito) => {
      const prima = f;
      f = rifiltraLogin(c, f, lette, letteDa, posizioni, finito);
      if (inAttesa) return;
      // Matches joining below the rows the list draws move only its count.
      if (stesseRighe(prima, f)) {
        casella.conteggio.textContent = lettura.conteggio(f);
        return;
      }
      inAttesa = true;
      requestAnimationFrame(() => {
        inAttesa = false;
        if (lista.isConnected) rendi(true);
      });
    },
  );
  let voci: readonly VoceLogin[] = [];
  // Top of every row and the bottom of the last one, while the list is windowed.
  let cime: number[] = [];
  let primo = -1;
  let ultimo = -1;
  let inAscolto = false;
  // The document-level listeners below hold the rows' entries: they go with
  // the screen, not at the next scroll after it went.
  const vita = ui.vitaSchermo;
  vita.addEventListener(
    "abort",
    () => {
      stacca();
      voci = [];
      cime = [];
    },
    { once: true },
  );

  // The rows built for the texts marked now, by entry: a redraw while
  // bodies are read builds again only the rows whose places changed.
  let fatte = new Map<VoceLogin, { dove?: string[]; testata: object; nodo: HTMLElement }>();
  let terminiFatti = f.termini;
  vita.addEventListener("abort", () => fatte.clear(), { once: true });
  const riga = (i: number): HTMLElement => {
    const v = voci[i] as VoceLogin;
    // The same marked texts in a new filter's result (a list brought up to
    // date after a save) keep the rows built for them.
    if (terminiFatti !== f.termini) {
      if (terminiFatti.join("\n") !== f.termini.join("\n")) fatte = new Map();
      terminiFatti = f.termini;
    }
    const dove = f.dove.get(v.rec);
    const fatta = fatte.get(v);
    let r: HTMLElement;
    if (fatta !== undefined && fatta.dove === dove && fatta.testata === v.testata) r = fatta.nodo;
    else {
      r = rigaLogin(v, v.rec === aperto, f.termini, dove);
      fatte.set(v, { dove, testata: v.testata, nodo: r });
    }
    // A kept row is written only where something changed: each write would
    // make the browser look at it again in the next frame.
    const indice = String(i);
    if (r.dataset["indice"] !== indice) r.dataset["indice"] = indice;
    const aFinestra = cime.length > 0;
    const altezza = aFinestra ? `${(cime[i + 1] as number) - (cime[i] as number)}px` : "";
    if (r.style.height !== altezza) r.style.height = altezza;
    // A row of a fixed height is laid out on its own: a scroll step then
    // lays out the rows coming into view, not every row of the window.
    const contenuta = aFinestra ? "strict" : "";
    if (r.style.contain !== contenuta) {
      r.style.overflow = aFinestra ? "hidden" : "";
      r.style.contain = contenuta;
    }
    return r;
  };
  const spazio = (altezza: number) =>
    altezza > 0
      ? creaNodo("div", {
          class: "elenco__spazio",
          "aria-hidden": "true",
          style: { height: `${altezza}px` },
        })
      : null;
  const rigaDi = (i: number) => lista.querySelector<HTMLElement>(`a.voce[data-indice="${i}"]`);

  // The rows and the room above and below them that `mostra` last put in the list.
  let mostrate: { righe: HTMLElement[]; sopra: HTMLElement | null; sotto: HTMLElement | null } = {
    righe: [],
    sopra: null,
    sotto: null,
  };
  // Whether the list still holds exactly what `mostra` put there, with room
  // where there is room now: another drawing may have replaced it since.
  const ancoraMostrate = (righe: HTMLElement[], sopra: number, sotto: number) => {
    const m = mostrate;
    const stanza = (x: HTMLElement | null, h: number) =>
      x === null ? h <= 0 : h > 0 && x.parentNode === lista;
    return (
      stessiNodi(m.righe, righe) &&
      stanza(m.sopra, sopra) &&
      stanza(m.sotto, sotto) &&
      lista.childElementCount === righe.length + (m.sopra ? 1 : 0) + (m.sotto ? 1 : 0) &&
      righe.every((r) => r.parentNode === lista)
    );
  };
  // Whether the list holds, in order, just what `mostra` last put there.
  const intatte = (): boolean => {
    const m = mostrate;
    const figli = lista.children;
    let k = 0;
    if (m.sopra !== null && figli[k++] !== m.sopra) return false;
    for (const r of m.righe) if (figli[k++] !== r) return false;
    if (m.sotto !== null && figli[k++] !== m.sotto) return false;
    return k === figli.length;
  };
  // The window moved: the rows that left go, those coming into view are
  // put in their places, and the rows still in view stay where they are.
  const sposta = (righe: HTMLElement[], sopra: number, sotto: number): void => {
    const m = mostrate;
    const nuove = new Set(righe);
    for (const r of m.righe) if (!nuove.has(r)) r.remove();
    const stanza = (x: HTMLElement | null, h: number): HTMLElement | null => {
      if (h <= 0) {
        x?.remove();
        return null;
      }
      if (x === null) return spazio(h);
      x.style.height = `${h}px`;
      return x;
    };
    const primaStanza = stanza(m.sopra, sopra);
    const dopoStanza = stanza(m.sotto, sotto);
    if (primaStanza !== null && lista.firstChild !== primaStanza) lista.prepend(primaStanza);
    let dopo: ChildNode | null = primaStanza === null ? lista.firstChild : primaStanza.nextSibling;
    for (const r of righe) {
      if (dopo === r) dopo = r.nextSibling;
      else lista.insertBefore(r, dopo);
    }
    if (dopoStanza !== null && dopoStanza.parentNode !== lista) lista.append(dopoStanza);
    mostrate = { righe, sopra: primaStanza, sotto: dopoStanza };
  };
  function mostra(da: number, a: number): void {
    primo = da;
    ultimo = a;
    const attivo = document.activeElement;
    const fuoco =
      attivo instanceof HTMLElement && lista.contains(attivo)
        ? attivo.dataset["indice"]
        : undefined;
    const righe: HTMLElement[] = [];
    for (let i = da; i < a; i++) righe.push(riga(i));
    // Only the rows in the window are kept for the next redraw: a list
    // scrolled end to end would otherwise hold every row it ever built.
    const tenute: typeof fatte = new Map();
    for (let i = da; i < a; i++) {
      const v = voci[i] as VoceLogin;
      const fatta = fatte.get(v);
      if (fatta !== undefined) tenute.set(v, fatta);
    }
    fatte = tenute;
    const sopra = cime[da] as number;
    const sotto = (cime[voci.length] as number) - (cime[a] as number);
    // The same rows, as when matches join below them while bodies are read:
    // only the room around them changes, and the rows stay in place.
    if (ancoraMostrate(righe, sopra, sotto)) {
      if (mostrate.sopra !== null) mostrate.sopra.style.height = `${sopra}px`;
      if (mostrate.sotto !== null) mostrate.sotto.style.height = `${sotto}px`;
      return;
    }
    if (intatte()) sposta(righe, sopra, sotto);
    else {
      mostrate = { righe, sopra: spazio(sopra), sotto: spazio(sotto) };
      sostituisciFigli(lista, mostrate.sopra, righe, mostrate.sotto);
    }
    if (fuoco !== undefined) rigaDi(Number(fuoco))?.focus({ preventScroll: true });
  }

  // The list scrolls inside its pane on wide screens and with the page on
  // narrow ones: the part of it inside the window is what is in view.
  // Where the list stood when last measured: a redraw while bodies are read
  // takes it from here, since measuring then would lay out the old rows once
  // more before the new ones are built.
  let altoNoto: number | null = null;
  function finestra(misura = true): void {
    if (cime.length === 0) return;
    const alto = misura || altoNoto === null ? -lista.getBoundingClientRect().top : altoNoto;
    altoNoto = alto;
    const { da, a } = finestraRighe(
      voci.length,
      (i) => cime[i] as number,
      alto,
      alto + (window.innerHeight || 800),
      MARGINE_VOCI,
    );
    if (da !== primo || a !== ultimo) mostra(da, a);
  }
  const alloScorrere = (): void => {
    if (lista.isConnected) finestra();
    else stacca();
  };
  function stacca(): void {
    inAscolto = false;
    document.removeEventListener("scroll", alloScorrere, { capture: true });
    window.removeEventListener("resize", alloScorrere);
  }
  function ascolta(): void {
    if (inAscolto || vita.aborted) return;
    inAscolto = true;
    // Capturing on the document hears the scrolling of whichever box holds the list.
    document.addEventListener("scroll", alloScorrere, {
      capture: true,
      passive: true,
      signal: vita,
    });
    window.addEventListener("resize", alloScorrere, { passive: true, signal: vita });
  }

  function disegna(): void {
    f = filtraLogin(c, f);
    rendi();
  }

  function rendi(daLettura = false): void {
    casella.conteggio.textContent = lettura.conteggio(f);
    lettura.dopo(f);
    voci = f.voci.slice(0, RIGHE_ELENCO);
    if (voci.length === 0) {
      cime = [];
      sostituisciFigli(lista, vuotoOppure(ui, f, c.elenco(true)));
      return;
    }
    // While bodies are still read, matches join a few at a time near the
    // top: drawing every one of up to 200 rows again in each frame costs far
    // more than a frame, so the list is windowed until the reading ends.
    if (voci.length <= SOGLIA_FINESTRA && !(daLettura && f.mancano)) {
      cime = [];
      sostituisciFigli(
        lista,
        voci.map((_, i) => riga(i)),
      );
      return;
    }
    cime = [0];
    for (const v of voci) {
      const dove = f.dove.get(v.rec);
      const alta = dove !== undefined && dove.length > 0;
      cime.push((cime.at(-1) as number) + (alta ? ALTEZZA_VOCE_DOVE : ALTEZZA_VOCE));
    }
    primo = -1;
    finestra(!daLettura);
    ascolta();
    // Once laid out, the list knows where it sits: draw the rows really in
    // view. A redraw while bodies are read placed them from the last
    // measure: they are built again only when the window moved.
    requestAnimationFrame(() => {
      if (!lista.isConnected) return stacca();
      if (!daLettura) primo = -1;
      finestra();
    });
  }

  /** Focuses row i, drawing it first when the window does not hold it; focus scrolls it into view. */
  const vaiA = (i: number): void => {
    if (i < 0 || i >= voci.length) return;
    if (rigaDi(i) === null && cime.length > 0) {
      mostra(Math.max(0, i - MARGINE_VOCI), Math.min(voci.length, i + MARGINE_VOCI + 1));
    }
    rigaDi(i)?.focus();
  };
  casella.campo.addEventListener("keydown", (e) => {
    const prima = voci[0];
    if (e.key === "ArrowDown" && prima) {
      e.preventDefault();
      vaiA(0);
    } else if (e.key === "Enter" && prima) {
      e.preventDefault();
      ui.vai("#/login/" + encodeURIComponent(prima.rec));
    }
  });
  lista.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    const attivo = document.activeElement;
    if (!(attivo instanceof HTMLElement) || !attivo.matches("a.voce")) return;
    const i = Number(attivo.dataset["indice"]);
    e.preventDefault();
    if (e.key === "ArrowDown") vaiA(Math.min(i + 1, voci.length - 1));
    else if (i === 0) casella.campo.focus();
    else vaiA(i - 1);
  });
  rendi();
  // After a save the entries are the same objects but the saved one: its row
  // alone is built, at its sorted place, and the chips are counted again
  // only when the save moved a count.
  tieni?.((nuovo) => {
    if (nuovo !== aperto) {
      // Only the rows of the login left and of the one opened change their mark.
      for (const v of fatte.keys()) if (v.rec === aperto || v.rec === nuovo) fatte.delete(v);
      aperto = nuovo;
    }
    const prima = f.fonte;
    disegna();
    if (conteggiToccati(prima, f.fonte)) casella.riconta();
  });
  return creaNodo(
    "section",
    { class: "ed__elenco", "aria-label": traduci("Elenco dei login") },
    casella.nodo,
    lista,
  );
}

const predefiniteTabella = Object.freeze({
  colonne: [
    "descrizione",
    "codice",
    "organizzazione",
    "utente",
    "entita",
    "tipo",
    "urlAccesso",
    "modificato",
  ],
  ordine: [{ k: "descrizione" }],
});

function colonneLogin(): Colonna<VoceLogin>[] {
  const lingua = linguaAttuale();
  const attr = (k: ChiaveAttributo): Colonna<VoceLogin> => {
    const link = k === "urlAccesso" || k === "urlDocumentazione";
    return {
      k,
      titolo: traduci(attributi[k].titolo),
      // Sorting reads every row's value: most have no line break to show.
      valore: (v) => {
        const t = v.testata.attr[k].v;
        return t.includes("\n") ? t.replace(/\r?\n/g, " ⏎ ") : t;
      },
      larga: k === "descrizione" || k === "note",
      campoRicerca: attributi[k].campo,
      cella: link
        ? (v) => {
            const u = v.testata.attr[k].v;
            return u === ""
              ? ""
              : creaNodo(
                  "a",
                  { href: linkSicuro(u), target: "_blank", rel: "noopener noreferrer" },
                  nomeHost(u),
                );
          }
        : undefined,
    };
  };
  return [
    {
      k: "codice",
      titolo: traduci("codice"),
      valore: (v) => v.testata.codice,
      mono: true,
      campoRicerca: "codice",
    },
    ...chiaviAttributi.map(attr),
    {
      k: "etichette",
      titolo: traduci("elementi"),
      valore: (v) => v.testata.etichette.join(", "),
      campoRicerca: "etichetta",
      // each label is its own filter: the joined list equals no single label
      valoriRicerca: (v) => v.testata.etichette,
    },
    {
      k: "creato",
      titolo: traduci("data di creazione"),
      valore: (v) => dataOra(v.testata.creato, lingua),
      ordina: (v) => v.testata.creato,
    },
    {
      k: "modificato",
      titolo: traduci("ultima variazione"),
      valore: (v) => dataOra(v.testata.modificato, lingua),
      ordina: (v) => v.testata.modificato,
    },
    {
      k: "stato",
      titolo: traduci("stato"),
      valore: (v) => {
        const o = v.testata.obsoleto;
        const base = v.eliminato
          ? traduci("eliminato")
          : o !== undefined
            ? o.dal
              ? traduci("obsoleto dal {0}", dataOra(o.dal, lingua))
              : traduci("obsoleto (data d'inizio non nota)")
            : traduci("attivo");
        return v.conflitti > 0 || v.codiceDoppio ? base + " · " + traduci("conflitto") : base;
      },
    },
  ];
}

/** The table section: search box and every entry that passes. */
export function tabellaLogin(ui: Interfaccia, c: CassaforteVista): HTMLElement {
  const posto = creaNodo("div", { class: "tabella-login__posto" });
  const casella = casellaRicerca(ui, c, () => disegna());
  const colonne = colonneLogin();
  // A table draws every match: it is drawn again once all bodies are read,
  // and meanwhile only its count moves.
  let f: FiltroLogin = filtraLogin(c);
  const lettura = letturaCorpi(
    c,
    () => posto.isConnected,
    (lette, letteDa, posizioni, finito) => {
      f = rifiltraLogin(c, f, lette, letteDa, posizioni, finito);
      if (!finito) {
        casella.conteggio.textContent = lettura.conteggio(f);
        return;
      }
      // The whole table in a frame of its own, not after the last slice.
      requestAnimationFrame(() => {
        if (posto.isConnected) rendi();
      });
    },
  );
  function disegna(): void {
    f = filtraLogin(c, f);
    rendi();
  }
  const apri = (v: VoceLogin): void => {
    statoRicerca.vista = "tabella";
    salvaVista("tabella");
    ui.vai("#/login/" + encodeURIComponent(v.rec));
  };
  // As in the list: from the search box, Arrow Down goes to the first row
  // and Enter opens it; Arrow Up on the first row comes back.
  let comandi: ComandiTabella<VoceLogin> | null = null;
  casella.campo.addEventListener("keydown", (e) => {
    const prima = comandi?.prima();
    if (comandi === null || prima === undefined) return;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      comandi.fuocoSullaPrima();
    } else if (e.key === "Enter") {
      e.preventDefault();
      apri(prima);
    }
  });
  function rendi(): void {
    casella.conteggio.textContent = lettura.conteggio(f);
    lettura.dopo(f);
    comandi = null;
    if (f.voci.length === 0) {
      sostituisciFigli(
        posto,
        creaNodo(
          "p",
          { class: "elenco__vuoto" },
          f.base === 0
            ? traduci("Il Bunch è vuoto: crea il primo login o importa un file.")
            : traduci("Nessun login corrisponde."),
        ),
      );
      return;
    }
    sostituisciFigli(
      posto,
      tabellaDati<VoceLogin>({
        chiave: CHIAVE_TABELLA,
        colonne,
        righe: f.voci,
        predefinite: {
          colonne: [...predefiniteTabella.colonne],
          ordine: [...predefiniteTabella.ordine],
        },
        idRiga: (v) => v.rec,
        attenuata: (v) => v.eliminato || v.testata.obsoleto !== undefined,
        etichetta: traduci("Login"),
        nomeRiga: nomeVoce,
        apri,
        sopraLaPrima: () => casella.campo.focus(),
        comandi: (k) => (comandi = k),
        filtra: ({ campo, valore, escludi }) => {
          const termine = termineCampo(campo, valore, escludi);
          statoRicerca.ricerca = (statoRicerca.ricerca + " " + termine).trim();
          casella.campo.value = statoRicerca.ricerca;
          casella.aggiorna();
          disegna();
        },
      }),
    );
  }
  rendi();
  return creaNodo(
    "section",
    { class: "main__largo tabella-login", "aria-label": traduci("Tabella dei login") },
    casella.nodo,
    posto,
  );
}

/** The element of the login route. */
export function vistaLogin(ui: Interfaccia, rec?: string, modo?: Modo, op?: string): HTMLElement {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta === null) return creaNodo("div");
  const c = g.aperta;
  ricercaPer(c);
  if (statoRicerca.vista === "tabella" && rec === undefined && modo === undefined) {
    return tabellaLogin(ui, c);
  }
  let dettaglio: HTMLElement;
  if (modo === "nuovo") dettaglio = editorLogin(ui, g, null);
  else if (rec !== undefined && modo === "modifica") dettaglio = editorLogin(ui, g, rec);
  else if (rec !== undefined) dettaglio = dettaglioLogin(ui, c, rec, op);
  else {
    dettaglio = creaNodo(
      "div",
      { class: "dettaglio__vuoto" },
      creaIcona("key", "grande"),
      creaNodo("p", null, traduci("Scegli un login dall'elenco, oppure creane uno nuovo.")),
    );
  }
  const mostra = modo === "nuovo" || rec !== undefined;
  const pannello = creaNodo(
    "section",
    { class: "ed__dettaglio", "aria-label": traduci("Dettaglio") },
    dettaglio,
  );
  let aggiornaElenco: (rec: string | undefined) => void = () => undefined;
  const elenco = elencoLogin(ui, c, rec, (a) => (aggiornaElenco = a));
  const nodo = creaNodo(
    "div",
    { class: "ed main__largo", dataset: { dettaglio: mostra ? 1 : undefined } },
    elenco,
    pannello,
  );
  tieniVista(
    nodo,
    { c, dettaglio: pannello, aggiornaElenco: (r) => aggiornaElenco(r) },
    ui.vitaSchermo,
  );
  return nodo;
}
