// The list of logins beside the detail: at most a few hundred rows,
// windowed when long, walked with the arrow keys from the search box.

import type { CassaforteVista, Interfaccia, VoceLogin } from "../guscio";
import { creaNodo, finestraRighe, sostituisciFigli, traduci } from "../kit";
import { casellaRicerca } from "./casella-ricerca";
import { conteggiToccati } from "./conteggi-toccati";
import { vuotoOppure } from "./elenco-vuoto";
import type { EsitoFiltro } from "./filtro-login";
import { filtraLogin, letturaCorpi, rifiltraLogin, type FiltroLogin } from "./filtro-vista";
import { rigaLogin } from "./riga-login";

/** The list draws this many rows at most; the count still reports every match. */
export const RIGHE_ELENCO = 500;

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
