// The settings card "Estensione del browser": installs and removes the
// browsers' registration of the bridge host, shows where it is installed,
// and lists the paired extensions, each with its own "Scollega". Only in the
// desktop application.

import { inApp, inAppAndroid, invoca } from "../../engine/luoghi";
import {
  ambientePonteDellaPagina,
  estensioniAbbinate,
  nomeMostrabile,
  salvaEstensioniAbbinate,
} from "../../integrations";
import { rottaSezione } from "../help";
import { creaIcona, creaNodo, linguaAttuale, traduci, type Figlio } from "../kit";
import type { Interfaccia } from "./interfaccia";

function nomi(valore: unknown): string[] {
  return Array.isArray(valore) ? valore.filter((x): x is string => typeof x === "string") : [];
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The manual's section on the extension, in the interface's language. */
const sezioneEstensione = (): string => rottaSezione("4.19", linguaAttuale());

export function schedaBrowser(
  ui: Interfaccia,
  riga: (titolo: string, descrizione: Figlio, controllo: HTMLElement) => HTMLElement,
): HTMLElement | null {
  if (!inApp() || inAppAndroid()) return null;
  const archivio = ambientePonteDellaPagina().archivio;
  const stato = creaNodo("p", { class: "sottotitolo", dataset: { stato: "browser" } });
  const elenco = creaNodo("div", { class: "abbinati" });

  const aggiorna = (): void => {
    void invoca("browser_collegati").then(
      (v) => mostraStato(nomi(v)),
      () => mostraStato([]),
    );
    elenco.replaceChildren(
      ...estensioniAbbinate(archivio).map((e) =>
        creaNodo(
          "div",
          { class: "abbinato" },
          creaIcona("extension", "piccola"),
          creaNodo("span", null, nomeMostrabile(e.browser)),
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                salvaEstensioniAbbinate(
                  archivio,
                  estensioniAbbinate(archivio).filter((x) => x.id !== e.id),
                );
                ui.avviso(traduci("Estensione di {0} scollegata.", nomeMostrabile(e.browser)));
                ui.ridisegna();
              },
            },
            traduci("Scollega"),
          ),
        ),
      ),
    );
  };
  const mostraStato = (browser: string[]): void => {
    stato.textContent =
      browser.length > 0
        ? traduci("Collegamento installato in: {0}.", browser.join(", "))
        : traduci("Collegamento non ancora installato.");
  };

  const pulsanti = creaNodo(
    "div",
    { class: "riga-pulsanti" },
    creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--tonale",
        onclick: () =>
          void invoca("browser_collega")
            .then(
              (v) => {
                const scritti = nomi(v);
                if (scritti.length === 0) {
                  ui.avviso(
                    traduci("Nessun browser compatibile trovato (Chrome, Chromium, Edge, Brave)."),
                    undefined,
                    10_000,
                  );
                  return;
                }
                ui.avviso(
                  traduci(
                    "Collegamento installato in: {0}. Ora installa l'estensione: il manuale dice come.",
                    scritti.join(", "),
                  ),
                  { testo: traduci("Apri il manuale"), fai: () => ui.vai(sezioneEstensione()) },
                  10_000,
                );
              },
              (e: unknown) => ui.avviso(traduci("Errore: {0}", messaggio(e))),
            )
            .then(aggiorna),
      },
      creaIcona("extension", "piccola"),
      traduci("Collega i browser"),
    ),
    creaNodo(
      "button",
      {
        type: "button",
        class: "btn btn--testo",
        onclick: () =>
          void invoca("browser_scollega")
            .catch(() => undefined)
            .then(() => {
              salvaEstensioniAbbinate(archivio, []);
              ui.avviso(traduci("Browser scollegati."));
              ui.ridisegna();
            }),
      },
      traduci("Scollega tutto"),
    ),
  );
  aggiorna();
  return riga(
    traduci("Estensione del browser"),
    [
      traduci(
        "Con l'estensione di morvel per Chrome, Edge o Brave, i siti propongono i tuoi login e offrono di salvarne di nuovi. «Collega i browser» installa il collegamento tra browser e app.",
      ),
      " ",
      creaNodo("a", { href: sezioneEstensione() }, traduci("Come si fa, nel manuale")),
    ],
    creaNodo("div", { class: "impostazione__colonna" }, pulsanti, stato, elenco),
  );
}
