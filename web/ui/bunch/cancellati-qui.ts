// The Bunches deleted from this device: a closed list at the bottom of the
// panel, from which their tombstones are removed once every device has seen
// them, and their records forgotten.

import {
  gestoreCompleto,
  registroCancellati,
  type CancellatoVista,
  type EsitoCancellazioneVista,
  type Interfaccia,
} from "../guscio";
import {
  chiediConferma,
  creaIcona,
  creaNodo,
  dataOra,
  linguaAttuale,
  plurale,
  traduci,
} from "../kit";
import { avvisaErrore, esitoCancellazione } from "./cancella-bunch";
import { lapidiDaTogliere, testoDimentica, vecchiaVersione } from "./regole-cancellazione";

function pulsante(testo: string, icona: string, fai: () => void) {
  return creaNodo(
    "button",
    { type: "button", class: "btn btn--testo", onclick: fai },
    creaIcona(icona, "piccola"),
    testo,
  );
}

async function togliLapidi(ui: Interfaccia, c: CancellatoVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.togliLapidi) return;
  const togli = g.togliLapidi.bind(g);
  const si = await chiediConferma(
    traduci("Togliere le lapidi di «{0}»?", c.etichetta),
    traduci(
      "Fallo solo quando TUTTI i dispositivi che usavano questo Bunch hanno confermato la cancellazione. Un dispositivo che non ha ancora visto la lapide tiene le sue repliche e non saprà più che il Bunch è stato cancellato.",
    ),
    traduci("Togli le lapidi"),
    true,
    "delete",
  );
  if (!si) return;
  let esiti: readonly EsitoCancellazioneVista[];
  try {
    esiti = await ui.conGesto(() => togli(c.id));
  } catch (e) {
    avvisaErrore(ui, e);
    ui.ridisegna();
    return;
  }
  await esitoCancellazione(ui, traduci("Lapidi di «{0}»", c.etichetta), esiti);
}

/** Forgets deleted-Bunch records, warning when some still have tombstones to remove. */
export async function dimenticaCancellatiDialogo(
  ui: Interfaccia,
  record: readonly CancellatoVista[],
): Promise<void> {
  const r = ui.gestore.registro;
  if (!registroCancellati(r) || record.length === 0) return;
  const conLapidi = record.filter((c) => lapidiDaTogliere(c) > 0).length;
  const testo = testoDimentica(record)
    .map((r) => traduci(r.testo, ...r.valori))
    .join(" ");
  const si = await chiediConferma(
    record.length === 1
      ? traduci("Togliere «{0}» dall'elenco?", record[0]!.etichetta)
      : traduci("Togliere {0} Bunch cancellati dall'elenco?", record.length),
    conLapidi > 0
      ? `${testo} ${plurale(conLapidi, "Attenzione: {0} ha ancora lapidi da togliere; togliendolo dall'elenco non potrai più farlo da qui.", "Attenzione: {0} hanno ancora lapidi da togliere; togliendoli dall'elenco non potrai più farlo da qui.")}`
      : testo,
    traduci("Togli dall'elenco"),
    true,
    "delete_sweep",
  );
  if (!si) return;
  let tolti = 0;
  try {
    for (const c of record) {
      await r.dimenticaCancellato(c.id);
      tolti++;
    }
  } catch (e) {
    avvisaErrore(ui, e);
  }
  if (tolti > 0) {
    ui.avviso(
      plurale(tolti, "{0} Bunch tolto dall'elenco.", "{0} Bunch tolti dall'elenco."),
      undefined,
      6000,
    );
  }
  ui.ridisegna();
}

/**
 * The summary of the closed list: the Bunches deleted from here, and apart
 * the old versions that changes of password left, which are no deletion.
 */
function sommarioCancellati(tutti: readonly CancellatoVista[]): string {
  const vecchie = tutti.filter(vecchiaVersione).length;
  const cancellati = tutti.length - vecchie;
  const parti: string[] = [];
  if (cancellati > 0) {
    parti.push(plurale(cancellati, "{0} Bunch cancellato da qui", "{0} Bunch cancellati da qui"));
  }
  if (vecchie > 0) {
    parti.push(
      plurale(
        vecchie,
        "{0} vecchia versione (password cambiata)",
        "{0} vecchie versioni (password cambiata)",
      ),
    );
  }
  return parti.join(" · ");
}

/** The closed list of Bunches deleted from here; null when there are none. */
export function cancellatiQui(ui: Interfaccia): HTMLElement | null {
  const r = ui.gestore.registro;
  if (!registroCancellati(r)) return null;
  const tutti = r.cancellatiTutti();
  if (tutti.length === 0) return null;
  const g = ui.gestore;
  const puoTogliere = gestoreCompleto(g) && typeof g.togliLapidi === "function";
  const lingua = linguaAttuale();
  return creaNodo(
    "details",
    { class: "cancellati-qui" },
    creaNodo("summary", null, sommarioCancellati(tutti)),
    creaNodo(
      "ul",
      { class: "elenco-repliche" },
      tutti.map((c) => {
        const lapidi = lapidiDaTogliere(c);
        const vecchia = vecchiaVersione(c);
        return creaNodo(
          "li",
          { class: "riga-replica", dataset: { cancellato: c.id } },
          creaIcona(vecchia ? "lock_reset" : "delete_forever", "riga-replica__icona"),
          creaNodo(
            "div",
            { class: "riga-replica__corpo" },
            creaNodo("div", { class: "riga-replica__nome", title: c.etichetta }, c.etichetta),
            creaNodo(
              "div",
              { class: "chips riga-replica__chip" },
              vecchia &&
                creaNodo(
                  "span",
                  { class: "chip chip--piccolo" },
                  traduci("vecchia versione (password cambiata)"),
                ),
              creaNodo(
                "span",
                { class: "chip chip--piccolo" },
                vecchia
                  ? traduci("password cambiata il {0}", dataOra(c.quando, lingua))
                  : traduci("cancellato il {0}", dataOra(c.quando, lingua)),
              ),
              lapidi > 0 &&
                creaNodo(
                  "span",
                  { class: "chip chip--piccolo stato--attesa" },
                  plurale(lapidi, "{0} lapide da togliere", "{0} lapidi da togliere"),
                ),
            ),
            creaNodo(
              "div",
              { class: "card__azioni" },
              lapidi > 0 &&
                puoTogliere &&
                pulsante(traduci("Togli le lapidi…"), "delete", () => void togliLapidi(ui, c)),
              pulsante(
                traduci("Togli dall'elenco…"),
                "delete",
                () => void dimenticaCancellatiDialogo(ui, [c]),
              ),
            ),
          ),
        );
      }),
    ),
    tutti.length > 1 &&
      pulsante(
        traduci("Togli tutti dall'elenco…"),
        "delete_sweep",
        () => void dimenticaCancellatiDialogo(ui, tutti),
      ),
  );
}
