// What the work after an opening must tell the user: a step that failed
// (it would fail again, unseen, at every opening), or something a step
// found (a stranger's deposit key in the folder). The notice after the
// opening says it; its «Dettagli» lists each step with its message.

import { apriDialogo, creaIcona, creaNodo, plurale, traduci } from "../kit";

/** One thing to tell, as the notice and the dialog show it. */
export interface ProblemaMostrato {
  avviso: boolean;
  etichetta: string;
  /** The engine's own sentence, shown as it is. */
  messaggio: string;
}

function etichettaPasso(passo: unknown): string {
  switch (passo) {
    case "sincronizzazione":
      return traduci("Sincronizzazione delle repliche");
    case "utenti":
      return traduci("Controllo degli utenti");
    case "sorelle":
      return traduci("Collegamento delle repliche sorelle");
    case "chiave-deposito":
      return traduci("Chiave di deposito");
    case "depositi":
      return traduci("Applicazione dei depositi");
    default:
      return traduci("Lavoro dopo l'apertura");
  }
}

/** The manager's records, checked; malformed ones left out. */
export function problemiMostrati(grezzi: readonly unknown[]): ProblemaMostrato[] {
  return grezzi.flatMap((x) => {
    if (typeof x !== "object" || x === null) return [];
    const p = x as { passo?: unknown; genere?: unknown; messaggio?: unknown };
    if (typeof p.messaggio !== "string") return [];
    return [
      { avviso: p.genere === "avviso", etichetta: etichettaPasso(p.passo), messaggio: p.messaggio },
    ];
  });
}

/** The notice's text: what was found, as said, then which steps failed. */
export function testoProblemi(problemi: readonly ProblemaMostrato[]): string {
  const parti = problemi.filter((p) => p.avviso).map((p) => p.messaggio);
  const falliti = problemi.filter((p) => !p.avviso);
  if (falliti.length > 0)
    parti.push(
      plurale(
        falliti.length,
        "Dopo l'apertura un passo non è riuscito: {1}.",
        "Dopo l'apertura {0} passi non sono riusciti: {1}.",
        falliti.map((p) => p.etichetta).join(", "),
      ),
    );
  return parti.join(" ");
}

/**
 * The details: each step and its message, and the way to the received
 * deposits when the opening took some in or left some waiting.
 */
export async function mostraProblemi(
  problemi: readonly ProblemaMostrato[],
  vediDepositi: (() => void) | null,
): Promise<void> {
  const titolo = traduci("Dopo l'apertura");
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "ul",
          { class: "elenco-repliche" },
          problemi.map((p) =>
            creaNodo(
              "li",
              { class: "riga-replica", "data-problema": p.avviso ? "avviso" : "errore" },
              creaIcona(
                p.avviso ? "warning" : "error",
                "riga-replica__icona " + (p.avviso ? "stato--attesa" : "stato--errore"),
              ),
              creaNodo(
                "div",
                { class: "riga-replica__corpo" },
                creaNodo("div", null, p.etichetta),
                creaNodo("div", { class: "dialogo__testo" }, p.messaggio),
              ),
            ),
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          vediDepositi &&
            creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--testo",
                onclick: () => {
                  chiudi();
                  vediDepositi();
                },
              },
              traduci("Depositi ricevuti"),
            ),
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", autofocus: true, onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}
