// Deleting a whole Bunch from this device: the slow confirmation listing
// what happens to each replica, the manager's deletion, and the dialog of
// each replica's outcome.

import { ErroreCassaforte } from "../../engine/base";
import {
  gestoreCompleto,
  type EsitoCancellazioneVista,
  type Interfaccia,
  type VoceVista,
} from "../guscio";
import { apriDialogo, conAvanzamento, creaIcona, creaNodo, traduci } from "../kit";
import { agganci } from "./apertura";
import { confermaCancellazione } from "./conferma-cancellazione";
import { righeCancellaBunch, rigaEsito } from "./regole-cancellazione";
import { sorelleDi } from "./sorelle-aperte";

/** A manager's error for 10 s: a vault refusal as it is, anything else as a failure. */
export function avvisaErrore(ui: Interfaccia, e: unknown): void {
  ui.avviso(
    e instanceof ErroreCassaforte
      ? e.message
      : traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)),
    undefined,
    10_000,
  );
}

/** Shows what a deletion step did to each replica, then redraws. */
export async function esitoCancellazione(
  ui: Interfaccia,
  titolo: string,
  esiti: readonly EsitoCancellazioneVista[],
): Promise<void> {
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "ul",
          { class: "elenco-righe" },
          esiti.map((e) => {
            const r = rigaEsito(e);
            return creaNodo(
              "li",
              null,
              creaIcona(r.icona, "piccola"),
              creaNodo(
                "span",
                null,
                creaNodo("strong", null, e.descrizione),
                " — ",
                traduci(r.testo),
                r.errore !== null && ` (${r.errore})`,
              ),
            );
          }),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", autofocus: true, onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
  ui.ridisegna();
}

/** Deletes the Bunch from this device, after the slow confirmation with its password. */
export async function cancellaBunchDialogo(ui: Interfaccia, disegnata: VoceVista): Promise<void> {
  const g = ui.gestore;
  // The entry as it is now: the card may have been drawn before the
  // replicas got their identities.
  const v = g.registro.voce(disegnata.id) ?? disegnata;
  if (!gestoreCompleto(g) || !g.cancellaBunch) return;
  const cancella = g.cancellaBunch.bind(g);
  const sorte = g.sorteReplica?.bind(g) ?? (() => "lapide" as const);
  const aperto = g.aperta?.id === v.id;
  const righe = righeCancellaBunch(v, sorte, aperto, aperto ? sorelleDi(ui, v) : []).map((r) => ({
    icona: r.icona,
    testo: traduci(r.testo, ...r.valori),
  }));
  const password = await confermaCancellazione({
    titolo: traduci("Cancellare il Bunch «{0}»?", v.etichetta),
    testo: traduci(
      "Tutti i login di questo Bunch spariscono. Questo dispositivo può cancellare SOLO le repliche che raggiunge; per le altre lascia una lapide nelle repliche condivise (Google Drive, cartelle sincronizzate), e ogni altro dispositivo cancellerà le sue quando la vede e confermi lì con la password. Non si torna indietro: se ti serve una copia, annulla e usa prima «Esporta…».",
    ),
    righe,
    nome: v.etichetta,
    password: true,
    secondi: 5,
    siTesto: traduci("Cancella per sempre"),
    capito: traduci(
      "Ho capito: i login spariranno da tutti i dispositivi e nessuno potrà recuperarli.",
    ),
    ultima: traduci(
      "Cancellare adesso «{0}» e tutte le sue repliche raggiungibili? È l'ultima domanda.",
      v.etichetta,
    ),
  });
  if (password === null) return;
  let esiti: readonly EsitoCancellazioneVista[];
  try {
    esiti = await ui.conGesto(() =>
      conAvanzamento(traduci("Cancello «{0}»…", v.etichetta), (passo) => {
        passo(traduci("Verifico la password e preparo la lapide."));
        return cancella(v.id, password);
      }),
    );
  } catch (e) {
    avvisaErrore(ui, e);
    ui.ridisegna();
    return;
  }
  // Only once the Bunch is really gone: a refused password keeps the
  // stored one, which still opens it.
  void agganci.impronta?.dimenticaPassword([v.id]).catch(() => undefined);
  ui.vai("#/cassaforti");
  await esitoCancellazione(ui, traduci("«{0}» cancellato", v.etichetta), esiti);
}
