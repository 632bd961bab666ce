// The login editor: a form over a working copy of a login, saved as one
// new version through the manager. Saved elements are read-only: a new
// value replaces them (the old one stays, obsolete) and nothing reaches the
// Bunch before "Salva".

import {
  chiaviAttributi,
  dichiaraObsoleto,
  elementoInUso,
  normalizzaEtichetta,
  nuovoElemento,
  ordinaElementi,
  paroleFrequenti,
  rimettiInUso,
  sostituisciElemento,
  valoriFrequenti,
  type ChiaveAttributo,
  type Elemento,
} from "../../engine/formato";
import { hashDi, type GestoreCompleto, type Interfaccia } from "../guscio";
import {
  apriDialogo,
  apriMenu,
  campo,
  nuovoId,
  chiediConferma,
  creaCombo,
  creaIcona,
  creaNodo,
  dataOra,
  dataRelativa,
  linguaAttuale,
  plurale,
  pulsanteIcona,
  sostituisciFigli,
  tieniFuocoSopraBarra,
  traduci,
  type VoceMenu,
} from "../kit";
import { dialogoGeneratore } from "./dialogo-generatore";
import { attributi } from "./filtro-login";
import {
  aggiungiPerEtichetta,
  altroConEtichetta,
  assestaEtichetta,
  elemento,
  elementiInUso,
  inserisci,
  nuovoLavoro,
  preparaSalvataggio,
  togli,
  type EsitoAggiunta,
} from "./lavoro-login";
import { campoObsoletoDal, daCampoData, perCampoData } from "./campo-obsoleto-dal";
import { etichettePerFrequenza, giudicaCodice } from "./regole-editor";
import { segnaInizioSalvataggio, segnaSalvato } from "./segni-salvataggio";

export function editorLogin(ui: Interfaccia, g: GestoreCompleto, rec: string | null): HTMLElement {
  const c = g.aperta;
  if (c === null) return creaNodo("div");
  const voci = c.elenco(false);
  const voce = rec === null ? undefined : voci.find((v) => v.rec === rec);
  if (rec !== null && voce === undefined) return creaNodo("p", null, traduci("Login non trovato."));
  const corpoSalvato = rec === null ? null : c.corpo(rec);
  if (rec !== null && corpoSalvato === null)
    return creaNodo("p", null, traduci("Versione non disponibile."));
  const altri = new Set(voci.filter((v) => v.rec !== rec).map((v) => v.testata.codice));
  const l = nuovoLavoro(voce?.testata ?? null, corpoSalvato, altri);
  const testate = voci.map((v) => v.testata);
  const etichetteNote = etichettePerFrequenza(testate);
  let preferite = new Set(g.preferite());
  const inAttesa = new Set<string>();
  const noteAperte = new Set<string>();
  let cambiato = false;
  const segna = () => {
    cambiato = true;
  };
  ui.impostaGuardia(() => cambiato, {
    testo: () => {
      const titolo = l.testata.attr.descrizione.v.trim();
      if (rec !== null)
        return traduci("Le modifiche a «{0}» non sono ancora salvate.", titolo || l.testata.codice);
      return titolo === ""
        ? traduci("Il login nuovo non è ancora salvato.")
        : traduci("Il login nuovo «{0}» non è ancora salvato.", titolo);
    },
    salva: () => salvaLogin(),
  });
  const lingua = linguaAttuale();
  const indietro = rec === null ? "#/login" : hashDi({ vista: "login", rec });

  const sezioneElementi = creaNodo("div", { class: "editor__elementi" });
  const fuocoValore = (id: string) =>
    requestAnimationFrame(() =>
      sezioneElementi
        .querySelector<HTMLInputElement>(`[data-id="${id}"] .elemento__valore-input`)
        ?.focus(),
    );
  const fuocoEtichetta = (id: string) =>
    requestAnimationFrame(() => {
      const i = sezioneElementi.querySelector<HTMLInputElement>(
        `[data-id="${id}"] .elemento__etichetta-input`,
      );
      i?.focus();
      i?.select();
    });

  async function dopoAggiunta(r: EsitoAggiunta, chiede?: string): Promise<void> {
    if (r.esito === "vuoto-trovato" || r.esito === "nuovo") {
      segna();
      disegnaElementi();
      fuocoValore(r.id);
      return;
    }
    if (r.esito !== "chiedi") return;
    const trovato = r.trovato;
    if (chiede !== undefined) inAttesa.add(chiede);
    const si = await chiediConferma(
      traduci("«{0}» c'è già", trovato.etichetta),
      traduci(
        "C'è già un elemento «{0}» in uso. Renderlo obsoleto e scriverne uno nuovo? Il vecchio resta fra gli elementi obsoleti, con la sua data, e si può rimettere in uso.",
        trovato.etichetta,
      ),
      traduci("Sì, sostituisci"),
      false,
      "find_replace",
      traduci("No"),
    );
    if (chiede !== undefined) inAttesa.delete(chiede);
    if (!si) {
      disegnaElementi();
      if (chiede !== undefined && elemento(l, chiede)) fuocoEtichetta(chiede);
      return;
    }
    if (chiede !== undefined) togli(l, chiede);
    const adesso = new Date().toISOString();
    const nuovo = sostituisciElemento(l.corpo, trovato.id, adesso, "", adesso);
    segna();
    disegnaElementi();
    fuocoValore(nuovo.id);
    ui.avviso(traduci("«{0}» c'era già: il valore precedente è ora obsoleto.", trovato.etichetta), {
      testo: traduci("Annulla"),
      fai: () => {
        togli(l, nuovo.id);
        delete trovato.obsoletoDal;
        delete trovato.dichiarato;
        disegnaElementi();
      },
    });
  }

  function assesta(id: string, input: HTMLInputElement): void {
    const r = assestaEtichetta(l, id, inAttesa);
    if (r.azione === "fermo") return;
    const e = elemento(l, id);
    if (e) input.value = e.etichetta;
    if (r.azione === "unisci") void dopoAggiunta(r.esito, id);
    else if (r.azione === "segreto") {
      disegnaElementi();
      fuocoValore(id);
    } else fuocoValore(id);
  }

  function menuElemento(e: Elemento, ancora: HTMLElement): void {
    const salvato = l.salvati.has(e.id);
    const voci: VoceMenu[] = [];
    if (!salvato) {
      voci.push(
        {
          icona: e.segreto ? "visibility" : "visibility_off",
          testo: e.segreto ? traduci("Non è un segreto") : traduci("È un segreto (nascondilo)"),
          fai: () => {
            e.segreto = !e.segreto;
            segna();
            disegnaElementi();
          },
        },
        {
          icona: "lightbulb",
          testo:
            e.modo === "mnemonico" ? traduci("È il valore vero") : traduci("È solo un mnemonico"),
          fai: () => {
            e.modo = e.modo === "mnemonico" ? "chiaro" : "mnemonico";
            segna();
            disegnaElementi();
          },
        },
      );
    }
    if (e.nota === "" && !noteAperte.has(e.id)) {
      voci.push({
        icona: "notes",
        testo: traduci("Aggiungi una nota"),
        fai: () => {
          noteAperte.add(e.id);
          disegnaElementi();
          requestAnimationFrame(() =>
            sezioneElementi
              .querySelector<HTMLInputElement>(`[data-id="${e.id}"] .elemento__nota-input`)
              ?.focus(),
          );
        },
      });
    }
    if (salvato) {
      voci.push(
        {
          icona: "find_replace",
          separatore: true,
          testo: traduci("Sostituisci (il valore attuale diventa obsoleto)"),
          fai: () => {
            const adesso = new Date().toISOString();
            const n = sostituisciElemento(l.corpo, e.id, adesso, "", adesso);
            segna();
            disegnaElementi();
            fuocoValore(n.id);
          },
        },
        {
          icona: "history",
          testo: traduci("Dichiara obsoleto…"),
          fai: () => void dichiaraObsoletoDialogo(e),
        },
      );
    } else {
      voci.push({
        icona: "delete",
        separatore: true,
        pericolo: true,
        testo: traduci("Togli (non ancora salvato)"),
        fai: () => {
          togli(l, e.id);
          segna();
          disegnaElementi();
        },
      });
    }
    apriMenu(ancora, voci);
  }

  async function dichiaraObsoletoDialogo(e: Elemento): Promise<void> {
    const titolo = traduci("«{0}» obsoleto", e.etichetta);
    const data = campoObsoletoDal(nuovoId("obsoleto-dal"), new Date().toISOString(), false);
    const dal = await apriDialogo<string>(
      (chiudi) =>
        creaNodo(
          "form",
          {
            class: "dialogo",
            onsubmit: (ev: Event) => {
              ev.preventDefault();
              chiudi(data.valore());
            },
          },
          creaNodo("h2", null, titolo),
          data.nodo,
          creaNodo(
            "div",
            { class: "dialogo__azioni" },
            creaNodo(
              "button",
              { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
              traduci("Annulla"),
            ),
            creaNodo(
              "button",
              { type: "submit", class: "btn btn--pieno" },
              traduci("Dichiara obsoleto"),
            ),
          ),
        ),
      { etichetta: titolo },
    );
    if (dal === undefined) return;
    dichiaraObsoleto(e, dal, new Date().toISOString());
    segna();
    disegnaElementi();
  }

  function editorElemento(e: Elemento): HTMLElement {
    const salvato = l.salvati.has(e.id);
    const etichetta = creaNodo("input", {
      class: "elemento__etichetta-input",
      value: e.etichetta,
      placeholder: traduci("etichetta"),
      "aria-label": traduci("Etichetta dell'elemento"),
      readOnly: salvato,
      spellcheck: false,
    });
    const nascosto = e.segreto || ui.imp.riservata;
    const valore = creaNodo("input", {
      class: "elemento__valore-input mono",
      type: nascosto ? "password" : "text",
      value: e.valore,
      readOnly: salvato,
      autocomplete: "off",
      spellcheck: false,
      "aria-label": traduci("Valore di «{0}»", e.etichetta || traduci("Elemento nuovo")),
      title: salvato
        ? traduci(
            "Gli elementi salvati non si modificano: per un valore nuovo usa Sostituisci (menu ⋮)",
          )
        : null,
    });
    const doppio = creaNodo("p", { class: "campo__aiuto", hidden: true });
    const gruppo = creaNodo("div", {
      class: "editor__elemento",
      role: "group",
      "aria-label": e.etichetta || traduci("Elemento nuovo"),
      dataset: { id: e.id },
    });
    const controllaDoppio = () => {
      const altro = altroConEtichetta(l, e.etichetta, e.id);
      doppio.hidden = altro === undefined;
      if (altro) gruppo.dataset["errore"] = "1";
      else delete gruppo.dataset["errore"];
      sostituisciFigli(
        doppio,
        altro && [
          traduci("C'è già un elemento «{0}» in uso.", e.etichetta),
          " ",
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo btn--piccolo",
              onclick: () => {
                const adesso = new Date().toISOString();
                dichiaraObsoleto(altro, adesso, adesso);
                segna();
                disegnaElementi();
                fuocoValore(e.id);
              },
            },
            traduci("Rendi obsoleto quello vecchio"),
          ),
        ],
      );
    };
    etichetta.addEventListener("input", () => {
      e.etichetta = normalizzaEtichetta(etichetta.value);
      segna();
      controllaDoppio();
    });
    etichetta.addEventListener("change", () => assesta(e.id, etichetta));
    etichetta.addEventListener("keydown", (ev) => {
      if (
        (ev.key === "Tab" || ev.key === "Enter") &&
        !ev.shiftKey &&
        !ev.ctrlKey &&
        !ev.altKey &&
        !ev.metaKey
      ) {
        if (salvato) return;
        ev.preventDefault();
        assesta(e.id, etichetta);
      }
    });
    valore.addEventListener("input", () => {
      e.valore = valore.value;
      segna();
    });
    const nota =
      e.nota !== "" || noteAperte.has(e.id)
        ? creaNodo("input", {
            class: "elemento__nota-input",
            value: e.nota,
            placeholder: traduci("nota"),
            "aria-label": traduci("Nota dell'elemento"),
            oninput: (ev: Event) => {
              e.nota = (ev.target as HTMLInputElement).value;
              segna();
            },
          })
        : null;
    const menu: HTMLButtonElement = pulsanteIcona(
      "more_vert",
      traduci("Opzioni dell'elemento {0}", e.etichetta),
      () => menuElemento(e, menu),
    );
    controllaDoppio();
    gruppo.append(
      creaNodo(
        "div",
        { class: "editor__riga" },
        salvato
          ? etichetta
          : creaCombo(etichetta, {
              valori: () => etichetteNote,
              tabCompleta: true,
              scelto: () => assesta(e.id, etichetta),
              stella: {
                attiva: (v) => preferite.has(v),
                cambia: (v) => void cambiaPreferita(v),
              },
            }),
        valore,
        (e.segreto || ui.imp.riservata) &&
          pulsanteIcona(
            "visibility",
            traduci("Mostra"),
            (ev) => {
              const mostra = valore.type === "password";
              valore.type = mostra ? "text" : "password";
              const b = ev.currentTarget as HTMLElement;
              b.setAttribute("aria-pressed", String(mostra));
              b.replaceChildren(creaIcona(mostra ? "visibility_off" : "visibility"));
            },
            { "aria-pressed": "false" },
          ),
        !salvato &&
          e.segreto &&
          pulsanteIcona("casino", traduci("Genera una password"), () => {
            void dialogoGeneratore().then((p) => {
              if (p === undefined) return;
              e.valore = p;
              valore.value = p;
              segna();
            });
          }),
        menu,
      ),
      creaNodo(
        "div",
        { class: "editor__segni" },
        e.segreto && creaNodo("span", { class: "chip chip--piccolo" }, traduci("segreto")),
        e.modo === "mnemonico" &&
          creaNodo("span", { class: "chip chip--piccolo" }, traduci("mnemonico")),
        salvato &&
          creaNodo(
            "span",
            { class: "sottotitolo", title: dataOra(e.inserito, lingua) },
            dataRelativa(e.inserito, lingua),
          ),
      ),
      nota ?? "",
      doppio,
    );
    return gruppo;
  }

  /** A small text button of an obsolete row, its tooltip saying what it leaves behind. */
  function pulsanteObsoleto(
    icona: string,
    testo: string,
    spiegazione: string,
    fai: () => void,
  ): HTMLButtonElement {
    return creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--testo btn--piccolo",
        title: traduci(spiegazione),
        onclick: fai,
      },
      creaIcona(icona, "piccola"),
      traduci(testo),
    );
  }

  function rigaObsoleta(e: Elemento): HTMLElement {
    const fisso = l.salvatiObsoleti.has(e.id);
    return creaNodo(
      "div",
      { class: "editor__obsoleto", dataset: { id: e.id } },
      creaNodo("span", { class: "elemento__etichetta" }, e.etichetta),
      creaNodo("span", { class: "mono" }, e.segreto ? "••••••••" : e.valore),
      creaNodo(
        "span",
        { class: "sottotitolo" },
        traduci("obsoleto dal"),
        " ",
        fisso
          ? creaNodo(
              "span",
              { title: traduci("Immutabile: la data d'obsolescenza salvata non si cambia") },
              dataOra(e.obsoletoDal, lingua),
            )
          : creaNodo("input", {
              type: "datetime-local",
              step: 60,
              value: perCampoData(e.obsoletoDal),
              onchange: (ev: Event) => {
                e.obsoletoDal =
                  daCampoData((ev.target as HTMLInputElement).value) || new Date().toISOString();
                segna();
              },
            }),
      ),
      fisso
        ? pulsanteObsoleto(
            "unarchive",
            "Rimetti in uso",
            "Crea un elemento nuovo, in uso, con lo stesso valore; questo resta obsoleto",
            () => {
              const n = rimettiInUso(l.corpo, e.id);
              segna();
              disegnaElementi();
              fuocoValore(n.id);
            },
          )
        : pulsanteObsoleto(
            "refresh",
            "Annulla l'obsolescenza",
            "Non ancora salvato: torna in uso com'era",
            () => {
              delete e.obsoletoDal;
              delete e.dichiarato;
              segna();
              disegnaElementi();
            },
          ),
      e.nota !== "" && creaNodo("span", { class: "elemento__nota" }, e.nota),
    );
  }

  async function cambiaPreferita(v: string): Promise<void> {
    const si = !preferite.has(v);
    if (si) preferite.add(v);
    else preferite.delete(v);
    try {
      await g.preferenza(v, si);
      preferite = new Set(g.preferite());
    } catch (e) {
      ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
    }
    disegnaChips();
  }

  const chips = creaNodo("div", {
    class: "chips",
    role: "group",
    "aria-label": traduci("Etichette preferite"),
  });
  function disegnaChips(): void {
    const lista = [...preferite].sort(new Intl.Collator("it").compare);
    const chip = (t: string, icona: string) =>
      creaNodo(
        "button",
        {
          type: "button",
          class: "chip chip--filtro",
          onclick: () => void dopoAggiunta(aggiungiPerEtichetta(l, t)),
        },
        creaIcona(icona, "piccola"),
        t,
      );
    sostituisciFigli(
      chips,
      lista.length > 0
        ? lista.map((t) => chip(t, "star_piena"))
        : [
            ["username", "password", "email", "pin"].map((t) => chip(t, "add")),
            creaNodo(
              "span",
              { class: "sottotitolo" },
              traduci("Spunta la stellina nel menu delle etichette per averle qui."),
            ),
          ],
    );
  }

  function disegnaElementi(): void {
    const obsoleti = ordinaElementi(l.corpo.elementi).filter((e) => !elementoInUso(e));
    sostituisciFigli(
      sezioneElementi,
      elementiInUso(l).map(editorElemento),
      creaNodo(
        "button",
        {
          type: "button",
          class: "btn btn--testo",
          onclick: () => {
            const n = inserisci(l, nuovoElemento(""));
            segna();
            disegnaElementi();
            fuocoEtichetta(n.id);
          },
        },
        creaIcona("add", "piccola"),
        traduci("Aggiungi un elemento"),
      ),
      chips,
      creaNodo(
        "details",
        { class: "editor__obsoleti", hidden: obsoleti.length === 0 },
        creaNodo(
          "summary",
          null,
          plurale(obsoleti.length, "{0} elemento obsoleto", "{0} elementi obsoleti"),
        ),
        obsoleti.map(rigaObsoleta),
      ),
    );
  }

  // Attributes.
  const campoAttributo = (k: ChiaveAttributo): HTMLElement => {
    const a = attributi[k];
    const multi = k === "istruzioni" || k === "note";
    const url = k === "urlAccesso" || k === "urlDocumentazione";
    const input = multi
      ? creaNodo("textarea", { rows: 2, name: k, value: l.testata.attr[k].v })
      : creaNodo("input", {
          type: url ? "url" : "text",
          name: k,
          value: l.testata.attr[k].v,
          spellcheck: url ? false : null,
          autofocus: k === "descrizione" && rec === null,
        });
    input.addEventListener("input", () => {
      l.testata.attr[k].v = input.value;
      segna();
    });
    const salvatoIl =
      rec !== null && voce && voce.testata.attr[k].v !== "" ? voce.testata.attr[k].t : "";
    const g2 = campo(traduci(a.titolo), input, {
      icona: a.icona,
      aiuto: salvatoIl ? traduci("inserito il {0}", dataOra(salvatoIl, lingua)) : " ",
    });
    if (!multi && input instanceof HTMLInputElement) {
      const valori = k === "paroleChiave" ? paroleFrequenti(testate) : valoriFrequenti(testate, k);
      const riga = g2.nodo.querySelector(".campo__riga");
      riga?.replaceChildren(
        creaCombo(input, { valori: () => valori, parola: k === "paroleChiave" }),
      );
    }
    if (k === "descrizione" || k === "note") g2.nodo.classList.add("campo--largo");
    return g2.nodo;
  };

  const codice = creaNodo("input", {
    name: "codice",
    class: "mono",
    value: l.testata.codice,
    spellcheck: false,
  });
  const gCodice = campo(traduci("codice (unico)"), codice, { icona: "key", stato: true });
  const aggiornaCodice = (): boolean => {
    const giudizio = giudicaCodice(codice.value, altri);
    l.testata.codice = giudizio.normalizzato;
    gCodice.aiuto.textContent = traduci(giudizio.testo, giudizio.argomento);
    if (giudizio.errore) gCodice.nodo.dataset["errore"] = "1";
    else delete gCodice.nodo.dataset["errore"];
    return !giudizio.errore;
  };
  codice.addEventListener("input", () => {
    segna();
    aggiornaCodice();
  });
  aggiornaCodice();

  const obsoleto = creaNodo("input", {
    type: "checkbox",
    checked: l.testata.obsoleto !== undefined,
  });
  // Obsolete without a date starts empty; a login not yet obsolete starts from now.
  const gDataObsoleto = campoObsoletoDal(
    nuovoId("obsoleto-dal"),
    l.testata.obsoleto !== undefined ? l.testata.obsoleto.dal : new Date().toISOString(),
    true,
  );
  gDataObsoleto.nodo.hidden = !obsoleto.checked;
  obsoleto.addEventListener("change", () => {
    gDataObsoleto.nodo.hidden = !obsoleto.checked;
    segna();
  });
  gDataObsoleto.input.addEventListener("input", segna);

  const salva = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno" },
    creaIcona("check", "piccola"),
    traduci("Salva"),
  );
  const modulo: HTMLFormElement = creaNodo("form", {
    class: "modulo modulo--login",
    novalidate: true,
    onsubmit: (e: Event) => {
      e.preventDefault();
      void salvaLogin();
    },
    onkeydown: (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && (e.key === "s" || e.key === "S")) {
        e.preventDefault();
        void salvaLogin();
      }
    },
  });

  /** Saves the form; answers whether it was saved. */
  async function salvaLogin(): Promise<boolean> {
    if (salva.disabled) return false;
    const r = preparaSalvataggio(l, {
      spuntato: obsoleto.checked,
      dal: gDataObsoleto.valore(),
    });
    if ("errore" in r && r.errore === "descrizione") {
      ui.avviso(traduci("Scrivi la descrizione del login."));
      modulo.querySelector<HTMLElement>('[name="descrizione"]')?.focus();
      return false;
    }
    if (!aggiornaCodice()) {
      codice.focus();
      return false;
    }
    if ("errore" in r) {
      ui.avviso(
        traduci("Due elementi in uso hanno la stessa etichetta: rendi obsoleto quello vecchio."),
      );
      disegnaElementi();
      return false;
    }
    salva.disabled = true;
    try {
      segnaInizioSalvataggio();
      const nuovoRec = await g.salva(rec, r.testata, r.corpo);
      segnaSalvato();
      cambiato = false;
      ui.impostaGuardia(null);
      ui.avviso(rec === null ? traduci("Login creato.") : traduci("Salvato."));
      ui.vai(hashDi({ vista: "login", rec: nuovoRec }));
      return true;
    } catch (e) {
      salva.disabled = false;
      ui.avviso(
        traduci("Salvataggio non riuscito: {0}", e instanceof Error ? e.message : String(e)),
      );
      return false;
    }
  }

  disegnaChips();
  disegnaElementi();
  const barra = creaNodo(
    "div",
    { class: "editor__barra" },
    creaNodo("a", { class: "btn btn--testo", href: indietro }, traduci("Annulla")),
    salva,
  );
  const colonne: ChiaveAttributo[] = [
    "organizzazione",
    "utente",
    "entita",
    "tipo",
    "urlAccesso",
    "urlDocumentazione",
  ];
  modulo.append(
    creaNodo(
      "div",
      { class: "editor__testa" },
      creaNodo(
        "a",
        {
          class: "ib",
          href: indietro,
          "aria-label": traduci("Indietro"),
          title: traduci("Indietro"),
        },
        creaIcona("arrow_back"),
      ),
      creaNodo("h2", null, rec === null ? traduci("Nuovo login") : traduci("Modifica login")),
    ),
    creaNodo(
      "section",
      { class: "editor__sezione", "aria-label": traduci("elementi") },
      creaNodo("h3", { class: "titolo-sezione" }, traduci("elementi")),
      sezioneElementi,
    ),
    creaNodo(
      "fieldset",
      { class: "editor__attributi" },
      creaNodo("legend", { class: "titolo-sezione" }, traduci("attributi del login")),
      campoAttributo("descrizione"),
      gCodice.nodo,
      creaNodo("div", { class: "editor__colonne" }, colonne.map(campoAttributo)),
      chiaviAttributi
        .filter((k) => !colonne.includes(k) && k !== "descrizione")
        .map(campoAttributo),
      creaNodo(
        "label",
        { class: "spunta" },
        obsoleto,
        creaNodo("span", null, traduci("login obsoleto (non più in uso, resta per memoria)")),
      ),
      gDataObsoleto.nodo,
    ),
    barra,
  );
  // The save bar sticks over the bottom of the window: a field reached by
  // Tab is brought above it, under the top bar.
  tieniFuocoSopraBarra(modulo, {
    barra: () => barra,
    cima: () => document.querySelector(".top")?.getBoundingClientRect().bottom ?? 0,
    fondo: () => window.innerHeight,
    scorri: (dy) => window.scrollBy(0, dy),
  });
  return modulo;
}
