// The sortable table of logins: its columns and the section that draws it
// under the search box.

import { chiaviAttributi, type ChiaveAttributo } from "../../engine/formato";
import type { CassaforteVista, Interfaccia, VoceLogin } from "../guscio";
import { creaNodo, dataOra, linguaAttuale, nomeHost, sostituisciFigli, traduci } from "../kit";
import { casellaRicerca } from "./casella-ricerca";
import { attributi, CHIAVE_TABELLA, linkSicuro, salvaVista, statoRicerca } from "./filtro-login";
import { filtraLogin, letturaCorpi, rifiltraLogin, type FiltroLogin } from "./filtro-vista";
import { termineCampo } from "./lingua-ricerca";
import { nomeVoce } from "./riga-login";
import { tabellaDati, type Colonna, type ComandiTabella } from "./tabella-dati";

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
    // A redraw replaces every row. The login whose row had the focus keeps
    // it (a keyboard user who went down the table while bodies were still
    // read would otherwise be left on the page itself); one no longer shown
    // hands the focus back to the search box.
    const attivo = document.activeElement;
    const rigaAttiva =
      attivo instanceof HTMLElement && posto.contains(attivo)
        ? attivo.closest<HTMLElement>("tr[data-indice]")
        : null;
    const inFuoco =
      rigaAttiva !== null ? comandi?.riga(Number(rigaAttiva.dataset["indice"])) : undefined;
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
      if (inFuoco !== undefined) casella.campo.focus();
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
    // Set again by the table just built (the assignment is in its callback).
    const nuovi = comandi as ComandiTabella<VoceLogin> | null;
    if (inFuoco !== undefined && nuovi?.fuocoSu(inFuoco.rec) !== true) casella.campo.focus();
  }
  rendi();
  return creaNodo(
    "section",
    { class: "main__largo tabella-login", "aria-label": traduci("Tabella dei login") },
    casella.nodo,
    posto,
  );
}
