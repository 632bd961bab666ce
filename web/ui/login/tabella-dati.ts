// The data table: sortable, with columns the user chooses, orders and drags,
// settings kept in local storage, and a menu on every cell. Only the rows
// in view are in the document (plus a margin): ten thousand rows scroll
// as lightly as fifty.

import {
  aggiungiFigli,
  apriDialogo,
  apriMenu,
  creaIcona,
  creaNodo,
  finestraRighe,
  pulsanteIcona,
  sostituisciFigli,
  traduci,
  type Figlio,
  type VoceMenu,
} from "../kit";
import {
  clicIntestazione,
  leggiImpostazioniTabella,
  ordinaAPezzi,
  ordinaRighe,
  primeRighe,
  primeRigheAPezzi,
  spostaColonna,
  trascinaColonna,
  type ImpostazioniTabella,
} from "./tabella-ordine";

export interface Colonna<R> {
  k: string;
  titolo: string;
  valore(r: R): string;
  ordina?(r: R): string | number | null | undefined;
  cella?(r: R): Figlio;
  mono?: boolean;
  larga?: boolean;
  campoRicerca?: string;
  /** The values a cell filters by, when it shows several (a list of labels): one filter each. */
  valoriRicerca?(r: R): string[];
}

export interface OpzioniTabella<R> {
  chiave: string;
  colonne: readonly Colonna<R>[];
  righe: readonly R[];
  predefinite: ImpostazioniTabella;
  idRiga(r: R): string;
  attuale?: string;
  attenuata?(r: R): boolean;
  etichetta: string;
  /** The accessible name of a row, which is focused as a whole. */
  nomeRiga?(r: R): string;
  apri(r: R): void;
  filtra?(f: { campo: string; valore: string; escludi: boolean }): void;
  /** Arrow Up on the first row: where the focus goes back to (the search box). */
  sopraLaPrima?(): void;
  /** Hands the owner the table's commands, again after every redraw. */
  comandi?(c: ComandiTabella<R>): void;
}

/** What the owner of a table may ask of it: its rows in the order shown, and the focus on one. */
export interface ComandiTabella<R> {
  prima(): R | undefined;
  fuocoSullaPrima(): void;
  /** The entry of the row shown at `i`, counting from 0. */
  riga(i: number): R | undefined;
  /** Focuses the row of the entry `id` names; false when no row shows it. */
  fuocoSu(id: string): boolean;
}

/** Height of one row in pixels; the style sheet draws rows at exactly this. */
export const ALTEZZA_RIGA = 44;
const MARGINE_RIGHE = 20;
/** Rows sorted before the first frame: more than any screen shows with its margin. */
const RIGHE_SUBITO = 150;
/** The longest task of the sort of every match, in milliseconds. */
const FETTA_MS = 4;

function leggi(chiave: string): string | null {
  try {
    return globalThis.localStorage?.getItem(chiave) ?? null;
  } catch {
    return null;
  }
}

function scrivi(chiave: string, imp: ImpostazioniTabella): void {
  try {
    globalThis.localStorage?.setItem(chiave, JSON.stringify(imp));
  } catch {
    // The table goes on with the settings in memory.
  }
}

function taglia(v: string): string {
  return v.length > 30 ? v.slice(0, 30) + "…" : v;
}

export function tabellaDati<R>(o: OpzioniTabella<R>): HTMLElement {
  const note = o.colonne.map((c) => c.k);
  let imp = leggiImpostazioniTabella(leggi(o.chiave), note, o.predefinite);
  const radice = creaNodo("div", { class: "tabella" });
  let trascinata: string | null = null;

  const cambia = (nuove: ImpostazioniTabella): void => {
    imp = nuove;
    scrivi(o.chiave, imp);
    disegna();
  };
  const colonnaDi = (k: string) => o.colonne.find((c) => c.k === k);

  function menuIntestazione(k: string, ancora: HTMLElement): void {
    const voci: VoceMenu[] = [
      {
        icona: "arrow_upward",
        testo: traduci("Ordina dalla A alla Z"),
        fai: () => cambia({ ...imp, ordine: [{ k }] }),
      },
      {
        icona: "arrow_downward",
        testo: traduci("Ordina dalla Z alla A"),
        fai: () => cambia({ ...imp, ordine: [{ k, giu: true }] }),
      },
      {
        icona: "chevron_right",
        testo: traduci("Sposta a destra"),
        separatore: true,
        fai: () => cambia({ ...imp, colonne: spostaColonna(imp.colonne, k, 1) }),
      },
      {
        icona: "arrow_back",
        testo: traduci("Sposta a sinistra"),
        fai: () => cambia({ ...imp, colonne: spostaColonna(imp.colonne, k, -1) }),
      },
    ];
    if (imp.colonne.length > 1) {
      voci.push({
        icona: "visibility_off",
        testo: traduci("Nascondi la colonna"),
        fai: () => cambia({ ...imp, colonne: imp.colonne.filter((x) => x !== k) }),
      });
    }
    voci.push({
      icona: "view_column",
      testo: traduci("Colonne…"),
      separatore: true,
      fai: () => void dialogoColonne(),
    });
    apriMenu(ancora, voci);
  }

  function intestazione(c: Colonna<R>): HTMLElement {
    const pos = imp.ordine.findIndex((x) => x.k === c.k);
    const chiave = pos >= 0 ? imp.ordine[pos] : undefined;
    const pulsante = creaNodo(
      "button",
      {
        type: "button",
        class: "tabella__ordina",
        title: traduci("Ordina (Maiuscolo+clic: ordine secondario)"),
        onclick: (e: MouseEvent) =>
          cambia({ ...imp, ordine: clicIntestazione(imp.ordine, c.k, e.shiftKey) }),
        oncontextmenu: (e: MouseEvent) => {
          e.preventDefault();
          menuIntestazione(c.k, pulsante);
        },
      },
      creaNodo("span", null, c.titolo),
      chiave && creaIcona(chiave.giu ? "arrow_downward" : "arrow_upward", "piccola"),
      chiave &&
        imp.ordine.length > 1 &&
        creaNodo("span", { class: "tabella__posizione" }, String(pos + 1)),
    );
    const th: HTMLElement = creaNodo(
      "th",
      {
        scope: "col",
        draggable: "true",
        class: c.larga ? "tabella__larga" : null,
        "aria-sort": pos === 0 ? (chiave?.giu ? "descending" : "ascending") : null,
        ondragstart: (e: DragEvent) => {
          trascinata = c.k;
          th.classList.add("trascinata");
          e.dataTransfer?.setData("text/plain", c.k);
        },
        ondragend: () => {
          trascinata = null;
          th.classList.remove("trascinata");
          for (const b of radice.querySelectorAll(".bersaglio")) b.classList.remove("bersaglio");
        },
        ondragover: (e: DragEvent) => {
          if (trascinata === null || trascinata === c.k) return;
          e.preventDefault();
          th.classList.add("bersaglio");
        },
        ondragleave: () => th.classList.remove("bersaglio"),
        ondrop: (e: DragEvent) => {
          e.preventDefault();
          const da = trascinata;
          trascinata = null;
          if (da !== null && da !== c.k) {
            cambia({ ...imp, colonne: trascinaColonna(imp.colonne, da, c.k) });
          }
        },
      },
      pulsante,
    );
    return th;
  }

  function menuCella(r: R, c: Colonna<R>, ancora: HTMLElement): void {
    const voci: VoceMenu[] = [
      { icona: "open_in_new", testo: traduci("Apri"), fai: () => o.apri(r) },
    ];
    const filtra = o.filtra;
    if (filtra && c.campoRicerca) {
      const campo = c.campoRicerca;
      const valori = [...new Set(c.valoriRicerca?.(r) ?? [c.valore(r)])];
      if (valori.length === 0) valori.push("");
      valori.forEach((valore, i) => {
        voci.push(
          {
            icona: "filter_alt",
            separatore: i === 0,
            testo:
              valore === ""
                ? traduci("Filtra: {0} vuoto", c.titolo)
                : traduci("Filtra per «{0}»", taglia(valore)),
            fai: () => filtra({ campo, valore, escludi: false }),
          },
          {
            icona: "block",
            testo:
              valore === ""
                ? traduci("Escludi: {0} vuoto", c.titolo)
                : traduci("Escludi «{0}»", taglia(valore)),
            fai: () => filtra({ campo, valore, escludi: true }),
          },
        );
      });
    }
    apriMenu(ancora, voci);
  }

  async function dialogoColonne(): Promise<void> {
    const titolo = traduci("Colonne");
    const elenco = creaNodo("ul", { class: "colonne" });
    const ridisegnaElenco = (): void => {
      const nascoste = o.colonne.filter((c) => !imp.colonne.includes(c.k));
      const mostrate = imp.colonne.map(colonnaDi).filter((c): c is Colonna<R> => c !== undefined);
      sostituisciFigli(
        elenco,
        [...mostrate, ...nascoste].map((c) => {
          const mostrata = imp.colonne.includes(c.k);
          const casella = creaNodo("input", {
            type: "checkbox",
            checked: mostrata,
            onchange: () => {
              if (!casella.checked && imp.colonne.length === 1) {
                casella.checked = true;
                return;
              }
              cambia({
                ...imp,
                colonne: casella.checked
                  ? [...imp.colonne, c.k]
                  : imp.colonne.filter((x) => x !== c.k),
              });
              ridisegnaElenco();
            },
          });
          return creaNodo(
            "li",
            null,
            creaNodo("label", { class: "spunta" }, casella, creaNodo("span", null, c.titolo)),
            mostrata &&
              pulsanteIcona(
                "arrow_upward",
                traduci("Sposta prima: {0}", c.titolo),
                () => {
                  cambia({ ...imp, colonne: spostaColonna(imp.colonne, c.k, -1) });
                  ridisegnaElenco();
                },
                { class: "ib ib--piccolo" },
              ),
            mostrata &&
              pulsanteIcona(
                "arrow_downward",
                traduci("Sposta dopo: {0}", c.titolo),
                () => {
                  cambia({ ...imp, colonne: spostaColonna(imp.colonne, c.k, 1) });
                  ridisegnaElenco();
                },
                { class: "ib ib--piccolo" },
              ),
          );
        }),
      );
    };
    ridisegnaElenco();
    await apriDialogo(
      (chiudi) =>
        creaNodo(
          "div",
          { class: "dialogo" },
          creaNodo("h2", null, titolo),
          creaNodo(
            "p",
            { class: "dialogo__testo" },
            traduci("Scegli le colonne e il loro ordine. Puoi anche trascinare le intestazioni."),
          ),
          elenco,
          creaNodo(
            "div",
            { class: "dialogo__azioni" },
            creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--testo",
                onclick: () => {
                  cambia(leggiImpostazioniTabella(null, note, o.predefinite));
                  ridisegnaElenco();
                },
              },
              traduci("Ripristina"),
            ),
            creaNodo(
              "button",
              { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
              traduci("Fatto"),
            ),
          ),
        ),
      { etichetta: titolo },
    );
  }

  function disegna(): void {
    const mostrate = imp.colonne.map(colonnaDi).filter((c): c is Colonna<R> => c !== undefined);
    // Sorting every match is the costliest step of a first draw: the rows
    // in view come first from one pass over them, the full order after the
    // first frame, or at once when a row past them is asked for.
    const ordine = imp.ordine;
    const totale = o.righe.length;
    let righe: readonly R[] =
      totale > RIGHE_SUBITO * 4
        ? primeRighe(o.righe, o.colonne, ordine, RIGHE_SUBITO)
        : ordinaRighe(o.righe, o.colonne, ordine);
    let tutte = righe.length === totale;
    const ordinate = (): void => {
      if (tutte) return;
      righe = ordinaRighe(o.righe, o.colonne, ordine);
      tutte = true;
    };
    // A row past those found asks for more of the top, found again in one
    // pass (about one comparison a row), so scrolling down never waits for
    // the sort of every match; past a quarter of them the full sort is
    // cheaper.
    const rigaAl = (i: number): R | undefined => {
      if (i >= righe.length && !tutte) {
        const quante = Math.max(righe.length * 2, i + 1 + RIGHE_SUBITO);
        if (quante * 4 < totale) righe = primeRighe(o.righe, o.colonne, ordine, quante);
        else ordinate();
      }
      return righe[i];
    };
    const chiavi = imp.ordine.filter((x) => colonnaDi(x.k) !== undefined);
    const descrizione =
      chiavi.length === 0
        ? traduci("Nell'ordine dell'elenco")
        : traduci(
            "Ordinata per: {0}",
            chiavi.map((x) => (colonnaDi(x.k)?.titolo ?? x.k) + (x.giu ? " ↓" : " ↑")).join(", "),
          );
    const colonneBtn = creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--testo btn--piccolo",
        onclick: () => void dialogoColonne(),
      },
      creaIcona("view_column", "piccola"),
      traduci("Colonne…"),
    );
    const corpo = creaNodo("tbody");
    const scatola = creaNodo("div", { class: "tabella__scatola" });
    const tabella = creaNodo(
      "table",
      { class: "tabella__dati", "aria-label": o.etichetta, "aria-rowcount": totale + 1 },
      creaNodo("thead", null, creaNodo("tr", null, mostrate.map(intestazione))),
      corpo,
    );
    scatola.appendChild(tabella);

    // One listener each on the body, not on every row and cell: a scroll
    // step then builds only the nodes of the rows coming into view.
    const rigaDi = (e: Event): { tr: HTMLElement; i: number; r: R } | null => {
      const tr = (e.target as Element).closest?.<HTMLElement>("tr[data-indice]");
      if (!tr || tr.parentNode !== corpo) return null;
      const i = Number(tr.dataset["indice"]);
      const r = rigaAl(i);
      return r === undefined ? null : { tr, i, r };
    };
    corpo.addEventListener("click", (e) => {
      if ((e.target as Element).closest("a, button")) return;
      const x = rigaDi(e);
      if (x) o.apri(x.r);
    });
    corpo.addEventListener("keydown", (e) => {
      const x = rigaDi(e);
      if (!x) return;
      if (e.key === "Enter") {
        e.preventDefault();
        o.apri(x.r);
      } else if (e.key === "ArrowUp" && x.i === 0 && o.sopraLaPrima) {
        e.preventDefault();
        o.sopraLaPrima();
      } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        vaiA(x.i + (e.key === "ArrowDown" ? 1 : -1));
      } else if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
        e.preventDefault();
        const prima = mostrate[0];
        if (prima) menuCella(x.r, prima, x.tr.firstElementChild as HTMLElement);
      }
    });
    corpo.addEventListener("contextmenu", (e) => {
      const x = rigaDi(e);
      const td = (e.target as Element).closest<HTMLTableCellElement>("td");
      const c = td ? mostrate[td.cellIndex] : undefined;
      if (!x || !td || !c) return;
      e.preventDefault();
      menuCella(x.r, c, td);
    });

    // Every row starts as a copy of one bare row with its cells: cloning is
    // far cheaper than building each cell with its attributes anew.
    const modello = creaNodo(
      "tr",
      { tabIndex: 0 },
      mostrate.map((c) =>
        creaNodo("td", {
          class: [c.mono ? "mono" : "", c.larga ? "tabella__larga" : ""].join(" ").trim() || null,
        }),
      ),
    );
    const riga = (r: R, i: number): HTMLElement => {
      const tr = modello.cloneNode(true) as HTMLElement;
      tr.setAttribute("aria-rowindex", String(i + 2));
      if (o.nomeRiga) tr.setAttribute("aria-label", o.nomeRiga(r));
      tr.dataset["indice"] = String(i);
      if (o.attenuata?.(r)) tr.dataset["attenuata"] = "1";
      if (o.idRiga(r) === o.attuale) {
        tr.dataset["attuale"] = "1";
        tr.setAttribute("aria-current", "true");
      }
      let td = tr.firstElementChild;
      for (const c of mostrate) {
        if (td === null) break;
        if (c.cella) aggiungiFigli(td, [c.cella(r)]);
        else td.textContent = c.valore(r);
        td = td.nextElementSibling;
      }
      return tr;
    };

    // The room above and below the rows in the document, and those rows by
    // index: a scroll step keeps the rows still in view where they are.
    const spazio = (): HTMLElement =>
      creaNodo(
        "tr",
        { class: "tabella__spazio", "aria-hidden": "true" },
        creaNodo("td", { colSpan: mostrate.length }),
      );
    const sopra = spazio();
    const sotto = spazio();
    const stanza = (tr: HTMLElement, n: number): void => {
      (tr.firstElementChild as HTMLElement).style.height = `${n * ALTEZZA_RIGA}px`;
    };
    const fatte = new Map<number, HTMLElement>();
    const costruisci = (da: number, a: number): HTMLElement[] => {
      const nuove: HTMLElement[] = [];
      for (let i = da; i < a; i++) {
        const tr = riga(rigaAl(i) as R, i);
        fatte.set(i, tr);
        nuove.push(tr);
      }
      return nuove;
    };
    let primo = -1;
    let ultimo = -1;
    // The first frame holds only the rows in view; the margin around them
    // comes once it is painted.
    let margine = 0;
    const righeDa = (quanto: number): { da: number; a: number } => {
      const alto = scatola.scrollTop - (tabella.tHead?.offsetHeight ?? 0);
      return finestraRighe(
        totale,
        (i) => i * ALTEZZA_RIGA,
        alto,
        alto + (scatola.clientHeight || globalThis.innerHeight || 800),
        quanto,
      );
    };
    const finestra = (): void => {
      const { da, a } = righeDa(margine);
      if (da === primo && a === ultimo) return;
      const tieniDa = Math.max(da, primo);
      const tieniA = Math.min(a, ultimo);
      primo = da;
      ultimo = a;
      for (const [i, tr] of fatte) {
        if (i < da || i >= a) {
          tr.remove();
          fatte.delete(i);
        }
      }
      if (tieniDa >= tieniA) {
        sostituisciFigli(corpo, costruisci(da, a));
      } else {
        (fatte.get(tieniDa) as HTMLElement).before(...costruisci(da, tieniDa));
        (fatte.get(tieniA - 1) as HTMLElement).after(...costruisci(tieniA, a));
      }
      stanza(sopra, da);
      stanza(sotto, totale - a);
      if (da > 0) {
        if (corpo.firstChild !== sopra) corpo.prepend(sopra);
      } else sopra.remove();
      if (a < totale) {
        if (corpo.lastChild !== sotto) corpo.append(sotto);
      } else sotto.remove();
    };
    const vaiA = (i: number): void => {
      if (i < 0 || i >= totale) return;
      const y = i * ALTEZZA_RIGA;
      const testa = tabella.tHead?.offsetHeight ?? 0;
      if (y < scatola.scrollTop) scatola.scrollTop = y;
      else if (y + ALTEZZA_RIGA + testa > scatola.scrollTop + scatola.clientHeight) {
        scatola.scrollTop = y + ALTEZZA_RIGA + testa - scatola.clientHeight;
      }
      finestra();
      corpo.querySelector<HTMLElement>(`tr[data-indice="${i}"]`)?.focus();
    };
    // A step that stays within the margin already has every row it shows
    // in the document: that frame only moves them, and the margin is
    // filled again in a task after it, as after the first frame. A longer
    // step draws its rows in the frame that shows them.
    let rinviata = false;
    const scorrendo = (): void => {
      const { da, a } = righeDa(0);
      if (margine === 0 || da < primo || a > ultimo) {
        finestra();
        return;
      }
      if (rinviata) return;
      rinviata = true;
      requestAnimationFrame(() =>
        setTimeout(() => {
          rinviata = false;
          if (scatola.isConnected) finestra();
        }, 0),
      );
    };
    scatola.addEventListener("scroll", scorrendo, { passive: true });
    o.comandi?.({
      prima: () => (totale > 0 ? rigaAl(0) : undefined),
      fuocoSullaPrima: () => vaiA(0),
      riga: (i) => (i >= 0 && i < totale ? rigaAl(i) : undefined),
      fuocoSu: (id) => {
        // The row looked for is most often among the first, already sorted:
        // every match is sorted only when it is not there.
        const trova = (): number => righe.findIndex((r) => o.idRiga(r) === id);
        let i = trova();
        if (i < 0 && !tutte) {
          ordinate();
          i = trova();
        }
        if (i < 0) return false;
        vaiA(i);
        return true;
      },
    });
    sostituisciFigli(
      radice,
      creaNodo(
        "div",
        { class: "tabella__barra" },
        creaNodo("span", { class: "tabella__ordine" }, descrizione),
        colonneBtn,
      ),
      scatola,
    );
    finestra();
    // Once laid out, the box knows its height: draw the rows it really
    // shows; those already built stay. After that frame come the margin
    // and the order of every match.
    requestAnimationFrame(() => {
      finestra();
      setTimeout(() => {
        margine = MARGINE_RIGHE;
        if (scatola.isConnected) finestra();
      }, 0);
      if (tutte) return;
      // Slices of a few milliseconds, one task each, not waiting for idle
      // time: a frame waits at most a slice. First the top grows to a few
      // hundred rows, enough for a quick scroll far down, then every match
      // is sorted; a row past those found before then is found at once by
      // a pass of its own.
      const lavori: [number, Generator<void, R[], void>][] = [
        [RIGHE_SUBITO * 4, primeRigheAPezzi(o.righe, o.colonne, ordine, RIGHE_SUBITO * 4)],
        [totale, ordinaAPezzi(o.righe, o.colonne, ordine)],
      ];
      const lavora = (): void => {
        if (tutte || !scatola.isConnected) return;
        const fine = performance.now() + FETTA_MS;
        do {
          const lavoro = lavori[0];
          if (lavoro === undefined) return;
          const [quante, pezzi] = lavoro;
          const x = pezzi.next();
          if (x.done) {
            lavori.shift();
            if (x.value.length > righe.length) righe = x.value;
            if (quante >= totale) tutte = true;
          }
        } while (!tutte && performance.now() < fine);
        if (!tutte) setTimeout(lavora, 0);
      };
      setTimeout(lavora, 0);
    });
  }

  disegna();
  return radice;
}
