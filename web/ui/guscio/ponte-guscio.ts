// What the browser extension's handler sees of the shell: the open Bunch, the
// pairing dialog with the four digits, the notices, and the save of typed
// credentials into the open Bunch.

import { salvaCredenziali, type GuscioPonte, type OrigineCredenziali } from "../../integrations";
import { inApp, invoca } from "../../engine/luoghi";
import type { Confronto } from "../../engine/verifiche";
import { apriDialogo, creaIcona, creaNodo, traduci } from "../kit";
import { gestoreCompleto, type GestoreVista } from "./contratti";
import { indiceLoginPerHost } from "./indice-host";

/**
 * Brings the window in front of the browser: the request comes from the
 * browser, so the window is usually behind it when the code must be checked.
 * A window that cannot come forward still shows the dialog.
 */
async function portaAvanti(): Promise<void> {
  if (!inApp()) return;
  await invoca("plugin:window|focus").catch(() => undefined);
}

/** The confirmation of a pairing: true only for "Collega". */
export async function dialogoAbbinamento(browser: string, codice: string): Promise<boolean> {
  const titolo = traduci("Collegare l'estensione di {0}?", browser);
  const scelta = await apriDialogo<boolean>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo", role: "alertdialog" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("extension")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "L'estensione di morvel nel browser chiede di collegarsi a questa app. Collega solo se l'hai chiesto tu e se il codice è lo stesso che vedi nell'estensione:",
          ),
        ),
        creaNodo("p", { class: "codice-abbinamento", dataset: { codice: codice } }, codice),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Collegata, l'estensione potrà proporre i login dei siti che visiti e riempirli quando li scegli, finché il Bunch è aperto. Si scollega dalle Impostazioni.",
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          // The safe choice has the focus: an Enter pressed by habit, or
          // typed into the window as it comes forward, never pairs.
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              autofocus: true,
              onclick: () => chiudi(false),
            },
            traduci("Non collegare"),
          ),
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi(true) },
            traduci("Collega"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
  return scelta === true;
}

/** What the save and the handler need of the shell. */
export interface ShellPonte {
  readonly gestore: GestoreVista;
  avviso(testo: string, azione?: { testo: string; fai: () => void }, durata?: number): void;
  ridisegna(): void;
}

/**
 * Saves typed or captured credentials into the open Bunch with the manager's
 * own save, then shows the notice with "Apri" for 10 seconds and redraws.
 */
export function salvaNelBunchAperto(
  shell: ShellPonte,
  confronto: Exclude<Confronto, { tipo: "uguale" }>,
  url: string,
  utente: string,
  password: string,
  origine: OrigineCredenziali,
): Promise<Record<string, unknown>> {
  const g = shell.gestore;
  if (!gestoreCompleto(g) || g.aperta === null) return Promise.resolve({ errore: "bloccato" });
  const aperta = g.aperta;
  return salvaCredenziali(
    {
      elenco: () => aperta.elenco(),
      corpo: (rec) => aperta.corpo(rec),
      // The same rule as the detail screen's: a login this user may only
      // read answers "sola-lettura", not the manager's refusal sentence.
      puoModificare: (rec) => aperta.puoModificare?.(rec) !== false,
      salva: (rec, testata, corpo) => g.salva(rec, testata, corpo),
    },
    confronto,
    url,
    utente,
    password,
    origine,
    (testo, nome, rec) => {
      shell.avviso(
        traduci(testo, nome),
        {
          testo: traduci("Apri"),
          fai: () => {
            location.hash = "#/login/" + encodeURIComponent(rec);
          },
        },
        10_000,
      );
      shell.ridisegna();
    },
  );
}

export function guscioPonte(shell: ShellPonte): GuscioPonte {
  const indice = indiceLoginPerHost();
  return {
    bunchAperto: () => {
      const g = shell.gestore;
      if (!gestoreCompleto(g) || g.aperta === null) {
        indice.dimentica();
        return null;
      }
      const aperta = g.aperta;
      const voce = g.registro.cassaforti().find((v) => v.id === aperta.id);
      return {
        etichetta: voce?.etichetta ?? "",
        login: () =>
          aperta.elenco().map((v) => ({
            rec: v.rec,
            testata: v.testata,
            corpo: () => aperta.corpo(v.rec),
          })),
        loginDiHost: (host) => indice.loginDi(aperta, host),
      };
    },
    confermaAbbinamento: (browser, codice) => {
      void portaAvanti();
      return dialogoAbbinamento(browser, codice);
    },
    avviso: (testo, valore) => shell.avviso(traduci(testo, valore)),
    salvaCredenziali: (url, utente, password, confronto, origine) =>
      salvaNelBunchAperto(shell, confronto, url, utente, password, origine),
  };
}
