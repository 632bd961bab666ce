// The floating synchronisation panel: the progress and outcome of the
// manager's running or last full sync, replica by replica, with each
// failure's cause and remedy in words. It decides by itself when an
// automatic sync is worth showing and when it goes away.

import { creaIcona, creaNodo, linguaAttuale, plurale, sostituisciFigli, traduci } from "../kit";
import type { GestoreVista } from "./contratti";
import {
  RESTA_DOPO_OK_MS,
  avanzamentoSync,
  causaERimedio,
  haCausa,
  visibile as decidi,
  causaVista,
  firmaSync,
  risultatoTenuto,
  type CopiaSync,
  type RecordSync,
} from "./regole-sync";

const TESTI_PASSO = {
  cerco: "Cerco le repliche…",
  controllo: "Controllo e annoto le repliche…",
} as const;

function oraMinuti(t: number): string {
  return new Date(t).toLocaleTimeString(linguaAttuale() === "en" ? "en-GB" : "it-IT", {
    hour: "2-digit",
    minute: "2-digit",
    hour12: false,
  });
}

function testoPasso(r: RecordSync): string {
  switch (r.passo) {
    case "elenchi":
      return plurale(
        r.totale,
        "Leggo gli elenchi dei file: {1} di {0} replica.",
        "Leggo gli elenchi dei file: {1} di {0} repliche.",
        r.fatto,
      );
    case "copio":
      return r.totale > 0
        ? traduci("Copio i file mancanti: {0} di {1}.", r.fatto, r.totale)
        : traduci("Nessun file da copiare.");
    case "fine":
      return "";
    default:
      return traduci(TESTI_PASSO[r.passo]);
  }
}

function testoFine(r: RecordSync): string {
  const finita = r.finita ?? r.iniziata;
  const durata = finita - r.iniziata;
  const quando =
    durata < 1000
      ? traduci("Finito alle {0}, in meno di un secondo.", oraMinuti(finita))
      : traduci(
          "Finito alle {0}, in {1} s.",
          oraMinuti(finita),
          (durata / 1000).toLocaleString(linguaAttuale() === "en" ? "en-GB" : "it-IT", {
            minimumFractionDigits: 1,
            maximumFractionDigits: 1,
          }),
        );
  const ricevuti = r.copie.reduce((s, c) => s + (c.ricevuti ?? 0), 0);
  const file =
    ricevuti > 0
      ? plurale(ricevuti, "{0} file copiato.", "{0} file copiati.")
      : r.esito === "ok"
        ? traduci("Nessun file da copiare: erano già allineate.")
        : "";
  return file ? `${quando} ${file}` : quando;
}

function rigaCopiaSync(c: CopiaSync, finito: boolean): HTMLElement {
  const causa = haCausa(c) ? causaERimedio(c) : null;
  const icona =
    c.stato === "allineata"
      ? "check"
      : c.stato === "attesa"
        ? finito
          ? "radio_button_unchecked"
          : "schedule"
        : c.causa === "non-trovata" && c.occasionale
          ? "usb"
          : "warning";
  const stato =
    c.stato === "allineata"
      ? c.ricevuti
        ? plurale(c.ricevuti, "allineata, {0} file ricevuto", "allineata, {0} file ricevuti")
        : traduci("allineata")
      : c.stato === "attesa"
        ? traduci(finito ? "non controllata" : "in attesa…")
        : traduci(causa!.testo);
  return creaNodo(
    "li",
    { class: `sync__copia sync__copia--${c.stato}` },
    creaIcona(icona, "piccola"),
    creaNodo(
      "div",
      null,
      creaNodo("div", null, creaNodo("strong", null, c.descrizione), " — ", stato),
      causa &&
        creaNodo(
          "p",
          { class: "sync__rimedio" },
          creaNodo("strong", null, traduci("Come rimediare: ")),
          traduci(causa.rimedio),
        ),
      causa &&
        causaVista(c) === "sconosciuta" &&
        c.errore &&
        creaNodo("p", { class: "sync__dettaglio" }, c.errore),
    ),
  );
}

export class PannelloSync {
  readonly el: HTMLElement;
  chiusoPer = 0;
  ultimaFirmaAuto = "";
  /** A result the user asked for, shown over the automatic retries that follow it. */
  tenuto: RecordSync | null = null;
  timer: ReturnType<typeof setTimeout> | null = null;
  forzato = false;

  constructor(
    readonly gestore: GestoreVista,
    readonly vai: (hash: string) => void,
    readonly conGesto: <T>(lavoro: () => Promise<T> | T) => Promise<T> = (l) =>
      Promise.resolve(l()),
  ) {
    this.el = creaNodo("section", {
      class: "pannello-sync",
      role: "status",
      "aria-live": "polite",
      hidden: true,
    });
    document.body.appendChild(this.el);
    gestore.addEventListener("cambio", () => this.disegna());
  }

  /** The record to show: the manager's, or the user's result it keeps over a retry. */
  private get record(): RecordSync | null {
    const r = (this.gestore.sincronizzazione as RecordSync | null) ?? null;
    if (r === null) return null;
    this.tenuto = risultatoTenuto(this.tenuto, r);
    if (r.origine === "utente" || this.tenuto === null) return r;
    // The retry's outcome is the user's one, seen: once the user closes the
    // result, the same outcome again does not show it back.
    if (r.passo === "fine") this.ultimaFirmaAuto = firmaSync(r);
    return this.tenuto;
  }

  mostra(): void {
    this.forzato = true;
    this.chiusoPer = 0;
    this.disegna();
  }

  chiudi(r: RecordSync): void {
    this.chiusoPer = r.iniziata;
    // A result closed is a result seen: a retry ending the same way stays hidden.
    if (r.passo === "fine") this.ultimaFirmaAuto = firmaSync(r);
    if (this.tenuto === r) this.tenuto = null;
    this.forzato = false;
    this.el.hidden = true;
  }

  visibile(r: RecordSync): boolean {
    const d = decidi(
      {
        forzato: this.forzato,
        chiusoPer: this.chiusoPer,
        ultimaFirmaAuto: this.ultimaFirmaAuto,
        mostrato: !this.el.hidden,
      },
      r,
      Date.now(),
    );
    if (d.firma !== undefined) this.ultimaFirmaAuto = d.firma;
    if (d.ridisegnaTra !== undefined) this.programma(d.ridisegnaTra);
    return d.mostra;
  }

  programma(ms: number): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.disegna();
    }, ms);
  }

  disegna(): void {
    const r = this.record;
    const esiste = r !== null && this.gestore.registro.voce(r.idBunch) !== undefined;
    if (r === null || !esiste || !this.visibile(r)) {
      if (!(this.forzato && esiste)) {
        this.el.hidden = true;
        return;
      }
    }
    const finito = r.passo === "fine";
    const esito = finito ? (r.esito ?? "errore") : "in-corso";
    this.el.hidden = false;
    this.el.dataset["esito"] = esito;
    if (finito && esito === "ok" && !this.forzato) this.programma(RESTA_DOPO_OK_MS);
    const nome = r.etichetta || "Bunch";
    const [titolo, icona] = !finito
      ? [traduci("Sincronizzo «{0}»", nome), "sync"]
      : esito === "ok"
        ? [traduci("«{0}»: tutte le repliche sono allineate", nome), "check_circle"]
        : esito === "parziale"
          ? [traduci("«{0}»: allineamento parziale", nome), "warning"]
          : [traduci("«{0}»: allineamento non riuscito", nome), "error"];
    const av = avanzamentoSync(r);
    const barra = creaNodo("progress", {
      class: "sync__barra",
      "aria-label": traduci("Avanzamento"),
    });
    if (av) {
      barra.max = av.totale;
      barra.value = av.fatto;
    }
    const conCausa = r.copie.some(haCausa);
    sostituisciFigli(
      this.el,
      creaNodo(
        "div",
        { class: "sync__testa" },
        creaIcona(icona, finito ? "" : "gira"),
        creaNodo("h2", { class: "sync__titolo" }, titolo),
        creaNodo(
          "button",
          {
            type: "button",
            class: "ib",
            "aria-label": traduci("Chiudi"),
            title: traduci("Chiudi"),
            onclick: () => this.chiudi(r),
          },
          creaIcona("close"),
        ),
      ),
      barra,
      creaNodo("p", { class: "sync__passo" }, finito ? testoFine(r) : testoPasso(r)),
      r.errore && creaNodo("p", { class: "sync__errore" }, r.errore),
      creaNodo(
        "ul",
        { class: "sync__copie" },
        r.copie.map((c) => rigaCopiaSync(c, finito)),
      ),
      finito &&
        conCausa &&
        creaNodo(
          "p",
          { class: "sync__nota" },
          traduci(
            "Le modifiche non si perdono: restano nelle repliche raggiunte e arrivano alle altre appena si possono raggiungere.",
          ),
        ),
      finito &&
        esito !== "ok" &&
        creaNodo(
          "div",
          { class: "sync__azioni" },
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                this.chiudi(r);
                this.vai("#/cassaforti");
              },
            },
            traduci("Vai alle repliche"),
          ),
          creaNodo(
            "button",
            { type: "button", class: "btn btn--tonale", onclick: () => this.riprova(r) },
            creaIcona("refresh", "piccola"),
            traduci("Riprova ora"),
          ),
        ),
    );
  }

  private riprova(r: RecordSync): void {
    this.forzato = false;
    const g = this.gestore as GestoreVista & { riallinea?: (id: string) => Promise<unknown> };
    if (typeof g.riallinea !== "function") return;
    const riallinea = g.riallinea.bind(g);
    void this.conGesto(() => riallinea(r.idBunch)).catch(() => undefined);
  }
}
