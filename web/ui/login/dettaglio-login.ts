// The detail pane of one login, in its plain form: head, elements with
// reveal and copy, attributes and dates, and the way to its editor. The
// history, versions and inline editing of values join it later.

import { chiaviAttributi, elementoInUso, type Elemento } from "../../engine/formato";
import { hashDi, type CassaforteVista, type Interfaccia } from "../guscio";
import {
  coloreDi,
  creaIcona,
  creaNodo,
  dataOra,
  inizialeDi,
  linguaAttuale,
  nomeHost,
  pulsanteIcona,
  traduci,
} from "../kit";
import { attributi, linkSicuro, titoloLogin } from "./filtro-login";
import { riquadroTotp } from "./riquadro-totp";

const MASCHERA = "••••••••";

function rigaElemento(ui: Interfaccia, e: Elemento): HTMLElement {
  const nascosto = e.segreto || ui.imp.riservata;
  const valore = creaNodo(
    "span",
    { class: "elemento__valore mono" },
    nascosto ? MASCHERA : e.valore,
  );
  let mostrato = !nascosto;
  return creaNodo(
    "div",
    { class: "elemento", dataset: { etichetta: e.etichetta } },
    creaNodo("span", { class: "elemento__etichetta" }, e.etichetta),
    valore,
    creaNodo(
      "span",
      { class: "elemento__azioni" },
      nascosto &&
        pulsanteIcona("visibility", traduci("Mostra"), (ev) => {
          mostrato = !mostrato;
          valore.textContent = mostrato ? e.valore : MASCHERA;
          const b = ev.currentTarget as HTMLElement;
          b.replaceChildren(creaIcona(mostrato ? "visibility_off" : "visibility"));
          b.setAttribute("aria-pressed", String(mostrato));
        }),
      pulsanteIcona("content_copy", traduci("Copia"), () => void ui.copia(e.valore, e.segreto)),
    ),
    elementoInUso(e) && riquadroTotp(ui, e),
    e.nota !== "" && creaNodo("span", { class: "elemento__nota" }, e.nota),
  );
}

export function dettaglioLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  _op?: string,
): HTMLElement {
  const voce = c.elenco(true).find((v) => v.rec === rec);
  if (voce === undefined) return creaNodo("p", null, traduci("Login non trovato."));
  let corpo;
  try {
    corpo = c.corpo(rec);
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
  if (corpo === null) return creaNodo("p", null, traduci("Versione non disponibile."));
  const t = voce.testata;
  const titolo = titoloLogin(voce);
  const lingua = linguaAttuale();
  const inUso = corpo.elementi.filter(elementoInUso);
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
        ),
      ),
      creaNodo(
        "a",
        {
          class: "btn btn--tonale",
          href: hashDi({ vista: "login", rec, modo: "modifica" }),
        },
        creaIcona("edit", "piccola"),
        traduci("Modifica"),
      ),
    ),
    voce.eliminato &&
      creaNodo(
        "div",
        { class: "banner banner--errore" },
        traduci("Questo login è stato eliminato."),
      ),
    creaNodo("h3", { class: "titolo-sezione" }, traduci("elementi")),
    inUso.length === 0
      ? creaNodo("p", { class: "sottotitolo" }, traduci("Nessun elemento."))
      : creaNodo(
          "div",
          { class: "elementi" },
          inUso.map((e) => rigaElemento(ui, e)),
        ),
    creaNodo("h3", { class: "titolo-sezione" }, traduci("attributi del login")),
    creaNodo(
      "dl",
      { class: "attributi__lista" },
      chiaviAttributi
        .filter((k) => k !== "descrizione" && t.attr[k].v !== "")
        .map((k) => {
          const v = t.attr[k].v;
          const link = k === "urlAccesso" || k === "urlDocumentazione";
          return creaNodo(
            "div",
            { class: "attributo" },
            creaNodo(
              "dt",
              null,
              creaIcona(attributi[k].icona, "piccola"),
              traduci(attributi[k].titolo),
            ),
            creaNodo(
              "dd",
              null,
              link
                ? creaNodo(
                    "a",
                    { href: linkSicuro(v), target: "_blank", rel: "noopener noreferrer" },
                    nomeHost(v),
                  )
                : v,
            ),
          );
        }),
    ),
    creaNodo(
      "p",
      { class: "sottotitolo" },
      traduci(
        "Creato {0} · ultima variazione {1}",
        dataOra(t.creato, lingua),
        dataOra(t.modificato, lingua),
      ),
    ),
  );
}
