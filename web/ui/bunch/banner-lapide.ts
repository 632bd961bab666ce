// The banners of deletions: a tombstone found in place of a replica (the
// Bunch was deleted on another device), with its verification by password
// before anything is deleted here; and the deletions from this device still
// waiting for replicas it could not reach.

import {
  gestoreCompleto,
  registroCancellati,
  type EsitoCancellazioneVista,
  type Interfaccia,
  type LapideVista,
  type VoceVista,
} from "../guscio";
import {
  apriDialogo,
  campo,
  chiediConferma,
  conAvanzamento,
  creaIcona,
  creaNodo,
  dataOra,
  linguaAttuale,
  plurale,
  traduci,
} from "../kit";
import { avvisaErrore, esitoCancellazione } from "./cancella-bunch";
import { copieDaCancellare, lapideDellaVoce, vecchiaVersione } from "./regole-cancellazione";

function pulsante(testo: string, icona: string, fai: () => void) {
  return creaNodo(
    "button",
    { type: "button", class: "btn btn--tonale", onclick: fai },
    creaIcona(icona, "piccola"),
    testo,
  );
}

/** The banner of a tombstone found in place of a replica; null when no record carries one. */
export function bannerLapide(ui: Interfaccia, v: VoceVista): HTMLElement | null {
  const l = lapideDellaVoce(v);
  if (l === null) return null;
  const valori = [
    l.copia.descrizione,
    l.segno.nomeDispositivo ?? "?",
    dataOra(l.segno.quando, linguaAttuale()),
  ];
  const g = ui.gestore;
  const bottone = l.tutte
    ? gestoreCompleto(g) &&
      g.togliSoloLapidi &&
      pulsante(traduci("Togli dall'elenco…"), "delete", () => void togliSoloLapidi(ui, v))
    : gestoreCompleto(g) &&
      g.verificaLapideCon &&
      g.cancellaDaLapide &&
      pulsante(
        traduci("Verifica e cancella qui…"),
        "verified_user",
        () => void verificaLapideDialogo(ui, v),
      );
  return creaNodo(
    "div",
    { class: "banner banner--attenzione banner--lapide" },
    creaIcona("delete_forever"),
    creaNodo(
      "span",
      null,
      l.tutte
        ? traduci(
            "Al posto della replica «{0}» c'è una lapide: il Bunch risulta cancellato da «{1}» il {2}. Su questo dispositivo non resta nessun'altra replica, quindi nessun dato da cancellare.",
            ...valori,
          )
        : traduci(
            "Al posto della replica «{0}» c'è una lapide: il Bunch risulta cancellato da «{1}» il {2}. Quella replica non si usa più; le altre continuano. Se l'hai cancellato davvero tu, conferma con la password e cancello anche le repliche di questo dispositivo.",
            ...valori,
          ),
    ),
    bottone,
  );
}

async function togliSoloLapidi(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.togliSoloLapidi) return;
  const si = await chiediConferma(
    traduci("Togliere «{0}» dall'elenco?", v.etichetta),
    traduci(
      "Su questo dispositivo restano solo lapidi: qui non c'è nessun dato da cancellare. Il Bunch esce dall'elenco e il dispositivo ricorda che è stato cancellato.",
    ),
    traduci("Togli dall'elenco"),
    true,
    "delete",
  );
  if (!si) return;
  try {
    await g.togliSoloLapidi(v.id);
  } catch (e) {
    ui.avviso(e instanceof Error ? e.message : String(e));
  }
  ui.ridisegna();
}

/** The password, asked in a form that submits only with one; null when cancelled. */
function chiediPassword(v: VoceVista): Promise<string | undefined> {
  const input = creaNodo("input", { type: "password", autocomplete: "current-password" });
  const titolo = traduci("Verifica la lapide");
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (e: Event) => {
            e.preventDefault();
            if (input.value !== "") chiudi(input.value);
          },
        },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Con la password controllo che la lapide sia stata scritta davvero da chi conosce la password di «{0}», e non da qualcun altro.",
            v.etichetta,
          ),
        ),
        campo(traduci("Password del Bunch"), input).nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Verifica")),
        ),
      ),
    { etichetta: titolo },
  ).finally(() => {
    input.value = "";
  });
}

/** Verifies the tombstone with the password, then deletes this device's replicas when asked. */
export async function verificaLapideDialogo(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.verificaLapideCon || !g.cancellaDaLapide) return;
  const verifica = g.verificaLapideCon.bind(g);
  const cancella = g.cancellaDaLapide.bind(g);
  let password = await chiediPassword(v);
  if (password === undefined) return;
  let lapide: LapideVista | null;
  try {
    const data = password;
    lapide = await ui.conGesto(() =>
      conAvanzamento(traduci("Verifico la lapide…"), () => verifica(v.id, data)),
    );
  } catch (e) {
    avvisaErrore(ui, e);
    ui.ridisegna();
    return;
  } finally {
    password = undefined;
  }
  if (lapide === null) {
    ui.avviso(
      traduci(
        "La lapide NON è autentica (non è stata scritta con la chiave di questo Bunch da chi lo amministra): la ignoro. Quella replica resta esclusa; le altre continuano normalmente.",
      ),
      undefined,
      12_000,
    );
    return;
  }
  const trovata = lapide;
  const si = await chiediConferma(
    traduci("Lapide autentica"),
    traduci(
      "«{0}» l'ha cancellato il {1}. Cancello anche {2} di questo dispositivo? Se qui hai fatto modifiche dopo quella data e ti servono, annulla e usa prima «Esporta…».",
      trovata.nomeDispositivo,
      dataOra(trovata.quando, linguaAttuale()),
      plurale(copieDaCancellare(g.registro.voce(v.id) ?? v), "{0} replica", "{0} repliche"),
    ),
    traduci("Cancella anche qui"),
    true,
    "delete_forever",
  );
  if (!si) return;
  let esiti: readonly EsitoCancellazioneVista[];
  try {
    esiti = await ui.conGesto(() =>
      conAvanzamento(traduci("Cancello «{0}»…", v.etichetta), () => cancella(v.id, trovata)),
    );
  } catch (e) {
    avvisaErrore(ui, e);
    ui.ridisegna();
    return;
  }
  await esitoCancellazione(ui, traduci("«{0}» cancellato anche qui", v.etichetta), esiti);
}

/** One banner per Bunch deleted from here whose replicas still wait for their fate. */
export function bannerCancellazioniInCorso(ui: Interfaccia): HTMLElement[] {
  const g = ui.gestore;
  const r = g.registro;
  if (!registroCancellati(r)) return [];
  const prosegui = gestoreCompleto(g) ? g.proseguiCancellazione?.bind(g) : undefined;
  return r.cancellatiConLavoro().map((c) =>
    creaNodo(
      "div",
      { class: "banner banner--attenzione" },
      creaIcona("schedule"),
      creaNodo(
        "span",
        null,
        plurale(
          c.restano?.length ?? 0,
          vecchiaVersione(c)
            ? "La vecchia versione di «{1}» (password cambiata) aspetta ancora {0} replica che da qui non si raggiunge: diventerà una lapide appena raggiungibile; ci riprovo da solo."
            : "«{1}» è cancellato, ma {0} replica da qui non si raggiunge ancora: ci riprovo da solo.",
          vecchiaVersione(c)
            ? "La vecchia versione di «{1}» (password cambiata) aspetta ancora {0} repliche che da qui non si raggiungono: diventeranno lapidi appena raggiungibili; ci riprovo da solo."
            : "«{1}» è cancellato, ma {0} repliche da qui non si raggiungono ancora: ci riprovo da solo.",
          c.etichetta,
        ),
      ),
      prosegui &&
        pulsante(traduci("Riprova ora"), "refresh", () => {
          void (async () => {
            let esiti: readonly EsitoCancellazioneVista[] = [];
            try {
              esiti = await ui.conGesto(() => prosegui(c.id));
            } catch {
              // A failed retry reports nothing: the timer comes back to it.
            }
            if (esiti.length > 0) {
              await esitoCancellazione(
                ui,
                traduci("«{0}»: cancellazione ripresa", c.etichetta),
                esiti,
              );
            } else ui.ridisegna();
          })();
        }),
    ),
  );
}
