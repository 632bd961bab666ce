// The detail pane of one login, current or one of its past versions: head,
// banners, actions, elements with reveal, copy and one-time codes,
// attributes and dates. A past version is read-only: only restoring it
// writes, and it writes a new version.

import { elementoInUso, msDaHlc, ordinaElementi, type Elemento } from "../../engine/formato";
import { hashDi, type CassaforteVista, type Interfaccia, type VoceLogin } from "../guscio";
import {
  coloreDi,
  creaIcona,
  creaNodo,
  dataOra,
  dataRelativa,
  inizialeDi,
  linguaAttuale,
  pezziDaSpezzare,
  plurale,
  apriMenu,
  pulsanteIcona,
  sostituisciFigli,
  traduci,
  type VoceMenu,
} from "../kit";
import { duplicaLogin, eliminaLogin, obsoletoLogin } from "./azioni-login";
import { cronologia, ripristinaVersione, tieniQuesta } from "./cronologia-login";
import { pulsanteAggiungiAttributo, rigaAttributo } from "./attributo-login";
import { linkSicuro, titoloLogin } from "./filtro-login";
import { vociMenuElemento } from "./operazioni-elemento";
import { chiaviDaAggiungere, chiaviMostrate } from "./regole-attributo";
import { riquadroTotp } from "./riquadro-totp";

const MASCHERA = "••••••••";

// A value with a break opportunity at each point where an address may
// break, so a long e-mail in a narrow column wraps after its "@" or before
// a dot instead of between two letters.
/**
 * An origin as the interface language says it. The stored origin keeps its
 * Italian word ("importazione: …", "deposito: …"), which other devices and
 * the deposits read; only its showing is translated.
 */
export function origineMostrata(origine: string): string {
  const m = /^(importazione|deposito): (.*)$/s.exec(origine);
  if (m === null) return origine;
  // A deposit made from a file carries the file's origin inside its own.
  const resto = origineMostrata(m[2] ?? "");
  return m[1] === "importazione"
    ? traduci("importazione: {0}", resto)
    : traduci("deposito: {0}", resto);
}

function testoSpezzabile(testo: string): Array<string | HTMLElement> {
  return pezziDaSpezzare(testo).flatMap((p, i) => (i === 0 ? [p] : [creaNodo("wbr"), p]));
}

function rigaElemento(ui: Interfaccia, e: Elemento, menu?: () => readonly VoceMenu[]): HTMLElement {
  const nascosto = e.segreto || ui.imp.riservata;
  const valore = creaNodo(
    "span",
    { class: "elemento__valore mono" },
    nascosto ? MASCHERA : testoSpezzabile(e.valore),
  );
  let mostrato = !nascosto;
  return creaNodo(
    "div",
    { class: "elemento", role: "listitem", dataset: { etichetta: e.etichetta } },
    creaNodo(
      "span",
      { class: "elemento__etichetta" },
      e.etichetta,
      e.modo === "mnemonico" &&
        creaNodo(
          "span",
          {
            class: "elemento__segno",
            title: traduci("Questo valore è un promemoria, non il valore vero."),
          },
          traduci("mnemonico"),
        ),
      !elementoInUso(e) &&
        creaNodo(
          "span",
          { class: "elemento__segno" },
          traduci("obsoleto dal {0}", dataOra(e.obsoletoDal, linguaAttuale())),
        ),
      e.origine?.startsWith("deposito") === true &&
        creaNodo(
          "span",
          { title: origineMostrata(e.origine) },
          creaIcona("move_to_inbox", "piccola"),
        ),
    ),
    valore,
    creaNodo(
      "span",
      { class: "elemento__azioni" },
      nascosto &&
        pulsanteIcona("visibility", traduci("Mostra"), (ev) => {
          mostrato = !mostrato;
          sostituisciFigli(valore, mostrato ? testoSpezzabile(e.valore) : MASCHERA);
          const b = ev.currentTarget as HTMLElement;
          b.replaceChildren(creaIcona(mostrato ? "visibility_off" : "visibility"));
          b.setAttribute("aria-pressed", String(mostrato));
        }),
      e.valore !== "" &&
        pulsanteIcona(
          "content_copy",
          traduci("Copia {0}", e.etichetta),
          () => void ui.copia(e.valore, e.segreto),
          { title: traduci("Copia") },
        ),
      menu !== undefined &&
        pulsanteIcona("more_vert", traduci("Azioni su {0}", e.etichetta), (ev) =>
          apriMenu(ev.currentTarget as HTMLElement, menu()),
        ),
    ),
    elementoInUso(e) && riquadroTotp(ui, e),
    e.nota !== "" && creaNodo("span", { class: "elemento__nota" }, e.nota),
    e.inserito !== "" &&
      creaNodo(
        "span",
        { class: "elemento__nota", title: dataOra(e.inserito, linguaAttuale()) },
        traduci("inserito {0}", dataRelativa(e.inserito, linguaAttuale())),
      ),
  );
}

/**
 * The detail's sections served by screens that sit above the login screens:
 * they fill these in when they load, and the detail shows one only then.
 */
export const agganciDettaglio: {
  /** Who sees the login, in a Bunch shared among users. */
  chiLoVede: ((ui: Interfaccia, rec: string) => HTMLElement | null) | null;
} = { chiLoVede: null };

export function dettaglioLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  op?: string,
): HTMLElement {
  const voce = c.elenco(true).find((v) => v.rec === rec);
  if (voce === undefined) return creaNodo("p", null, traduci("Login non trovato."));
  let corpo;
  let t;
  try {
    t = op === undefined ? voce.testata : (c.testataLogin?.(rec, op) ?? null);
    corpo = c.corpo(rec, op);
  } catch (e) {
    return creaNodo(
      "div",
      { class: "banner banner--errore" },
      traduci(
        "Questo login non si riesce a decifrare: {0}",
        e instanceof Error ? e.message : String(e),
      ),
    );
  }
  if (corpo === null || t === null)
    return creaNodo("p", null, traduci("Versione non disponibile."));
  const titolo = titoloLogin({ ...voce, testata: t });
  const modificabile = op === undefined && !voce.eliminato && c.puoModificare?.(rec) !== false;
  const storia = c.versioni !== undefined;
  // Whoever may only read a login still opens its site and its history;
  // everything that writes stays with whoever may write it.
  const consultabile = op === undefined && !voce.eliminato;
  const altreAzioni = [
    ...(storia
      ? [{ icona: "history", testo: traduci("Cronologia"), fai: () => cronologia(ui, c, rec) }]
      : []),
    ...(modificabile
      ? [
          {
            icona: "content_copy",
            testo: traduci("Duplica"),
            fai: () => void duplicaLogin(ui, c, rec, titolo),
          },
          t.obsoleto !== undefined
            ? {
                icona: "unarchive",
                testo: traduci("Di nuovo in uso (non più obsoleto)"),
                fai: () => void obsoletoLogin(ui, c, rec, titolo, false),
              }
            : {
                icona: "history",
                testo: traduci("Dichiara il login obsoleto…"),
                fai: () => void obsoletoLogin(ui, c, rec, titolo, true),
              },
          {
            icona: "delete",
            testo: traduci("Elimina il login"),
            fai: () => void eliminaLogin(ui, rec, titolo),
            pericolo: true,
            separatore: true,
          },
        ]
      : []),
  ];
  const lingua = linguaAttuale();
  const inUso = corpo.elementi.filter(elementoInUso);
  // The description is already the title; an editable login shows it to edit it.
  const menuDi = (e: Elemento, usato: boolean) =>
    modificabile ? () => vociMenuElemento(ui, c, rec, corpo, e, usato) : undefined;
  const mostrati = chiaviMostrate(t, modificabile);
  const daAggiungere = chiaviDaAggiungere(t, mostrati);
  const listaAttributi = creaNodo(
    "dl",
    { class: "attributi__lista" },
    mostrati.map((k) =>
      rigaAttributo(ui, c, k, t.attr[k].v, t.attr[k].t, modificabile ? rec : undefined),
    ),
  );
  const obsoleti = ordinaElementi(corpo.elementi).filter((e) => !elementoInUso(e));
  return creaNodo(
    "article",
    { class: "dettaglio" },
    creaNodo(
      "a",
      { class: "btn btn--testo indietro", href: "#/login" },
      creaIcona("arrow_back"),
      traduci("Torna all'elenco"),
    ),
    creaNodo(
      "div",
      { class: "dettaglio__testa" },
      creaNodo(
        "span",
        { class: "avatar", style: { background: coloreDi(titolo) } },
        inizialeDi(titolo),
      ),
      creaNodo(
        "div",
        null,
        creaNodo("h2", { class: "dettaglio__titolo", title: titolo }, titolo),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          creaNodo("span", { class: "mono", title: traduci("codice") }, t.codice),
          t.attr.tipo.v !== "" && " · " + t.attr.tipo.v,
          t.obsoleto !== undefined &&
            " · " +
              (t.obsoleto.dal
                ? traduci("obsoleto dal {0}", dataOra(t.obsoleto.dal, lingua))
                : traduci("obsoleto")),
        ),
      ),
      consultabile &&
        creaNodo(
          "div",
          { class: "dettaglio__azioni" },
          modificabile &&
            creaNodo(
              "a",
              {
                class: "btn btn--tonale",
                href: hashDi({ vista: "login", rec, modo: "modifica" }),
              },
              creaIcona("edit", "piccola"),
              traduci("Modifica"),
            ),
          t.attr.urlAccesso.v.trim() !== "" &&
            creaNodo(
              "a",
              {
                class: "btn btn--testo",
                href: linkSicuro(t.attr.urlAccesso.v),
                target: "_blank",
                rel: "noopener noreferrer",
              },
              creaIcona("open_in_new", "piccola"),
              traduci("Apri il sito"),
            ),
          altreAzioni.length > 0 &&
            pulsanteIcona("more_vert", traduci("Altre azioni"), (ev) =>
              apriMenu(ev.currentTarget as HTMLElement, altreAzioni),
            ),
        ),
    ),
    bannerDi(ui, c, voce, op),
    op === undefined && agganciDettaglio.chiLoVede?.(ui, rec),
    op === undefined &&
      voce.codiceDoppio &&
      creaNodo(
        "div",
        { class: "banner banner--attenzione" },
        traduci(
          "Un altro login, scritto in contemporanea su un'altra replica, ha lo stesso codice «{0}». Cambia il codice di uno dei due.",
          t.codice,
        ),
      ),
    creaNodo("h3", { class: "titolo-sezione" }, traduci("elementi")),
    inUso.length === 0
      ? creaNodo("p", { class: "sottotitolo" }, traduci("Nessun elemento in uso."))
      : creaNodo(
          "div",
          { class: "elementi", role: "list", "aria-label": traduci("elementi") },
          inUso.map((e) => rigaElemento(ui, e, menuDi(e, true))),
        ),
    obsoleti.length > 0 &&
      creaNodo(
        "details",
        { class: "dettaglio__obsoleti" },
        creaNodo(
          "summary",
          null,
          plurale(obsoleti.length, "{0} elemento obsoleto", "{0} elementi obsoleti"),
        ),
        creaNodo(
          "div",
          { class: "elementi", role: "list" },
          obsoleti.map((e) => rigaElemento(ui, e, menuDi(e, false))),
        ),
      ),
    creaNodo("h3", { class: "titolo-sezione" }, traduci("attributi del login")),
    mostrati.length === 0 && !modificabile
      ? creaNodo("p", { class: "sottotitolo" }, traduci("Nessun attributo compilato."))
      : listaAttributi,
    modificabile &&
      daAggiungere.length > 0 &&
      pulsanteAggiungiAttributo(ui, c, rec, daAggiungere, listaAttributi),
    creaNodo(
      "p",
      { class: "sottotitolo" },
      traduci("data di creazione: {0}", dataOra(t.creato, lingua)),
      " · ",
      traduci("ultima variazione: {0}", dataOra(t.modificato, lingua)),
      t.origine !== undefined &&
        t.origine !== "" &&
        " · " + traduci("origine: {0}", origineMostrata(t.origine)),
    ),
  );
}

/** The first banner that applies: past version, deleted, or conflicting versions. */
function bannerDi(
  ui: Interfaccia,
  c: CassaforteVista,
  voce: VoceLogin,
  op: string | undefined,
): HTMLElement | null {
  const rec = voce.rec;
  const pulsante = (testo: string, fai: () => void, classe = "btn btn--tonale") =>
    creaNodo("button", { type: "button", class: classe, onclick: fai }, testo);
  // A login she may only read offers no restore or choice: the save would be refused.
  const scrive = c.puoModificare?.(rec) !== false;
  if (op !== undefined) {
    const v = c.versioni?.(rec).find((x) => x.op === op);
    return creaNodo(
      "div",
      { class: "banner" },
      creaNodo(
        "span",
        null,
        traduci(
          "Stai guardando una versione passata ({0}).",
          v === undefined ? "?" : dataOra(new Date(msDaHlc(v.hlc)).toISOString(), linguaAttuale()),
        ),
      ),
      scrive &&
        pulsante(
          traduci("Ripristina questa versione"),
          () => void ripristinaVersione(ui, c, rec, op),
        ),
      creaNodo(
        "a",
        { class: "btn btn--testo", href: hashDi({ vista: "login", rec }) },
        traduci("Torna alla corrente"),
      ),
    );
  }
  if (voce.eliminato)
    return creaNodo(
      "div",
      { class: "banner banner--errore" },
      creaNodo("span", null, traduci("Questo login è stato eliminato.")),
      scrive && pulsante(traduci("Ripristina"), () => void ripristinaVersione(ui, c, rec)),
    );
  if (voce.conflitti > 0)
    return creaNodo(
      "div",
      { class: "banner banner--attenzione" },
      creaNodo(
        "span",
        null,
        voce.conflitti === 1
          ? traduci("C'è {0} versione scritta in contemporanea da un altro dispositivo.", 1)
          : traduci(
              "Ci sono {0} versioni scritte in contemporanea da altri dispositivi.",
              voce.conflitti,
            ),
      ),
      c.versioni !== undefined &&
        pulsante(traduci("Confronta le versioni"), () => cronologia(ui, c, rec)),
      scrive &&
        pulsante(traduci("Tieni questa"), () => void tieniQuesta(ui, c, rec), "btn btn--testo"),
    );
  return null;
}
