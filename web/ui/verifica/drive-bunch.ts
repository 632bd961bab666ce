// "Bunch su Drive…": every file morvel can see on Google Drive, each told
// for what it is and whether this device already uses it. Drive shows an
// app only the files it made or was handed, so the list says as much.

import { elencaFileDrive, clienteDrive, driveDisponibile, FileDrive } from "../../integrations";
import type { Interfaccia } from "../guscio";
import { apriDialogo, conAvanzamento, creaIcona, creaNodo, plurale, traduci } from "../kit";
import { riferimentiRepliche } from "./bersagli";
import { marcaTrovato, type TrovatoBunch } from "./cerca-bunch";
import { massimoLettura, testoTroppoGrande } from "./dialogo-esame";
import { esaminaFile, iconeVerdetto, type EsameFile } from "./esame-file";

/** A hit on Drive: the file's id stands where a path would. */
export interface TrovatoDrive extends TrovatoBunch {
  nome: string;
}

/**
 * Examines each visible file, named by its own name; an unreadable one is
 * left out. A file Drive says is over 1 GiB is listed as too large without
 * downloading it: the page would hold it whole.
 */
export async function esaminaFileDrive(
  file: readonly { id: string; name: string; size?: string }[],
  leggi: (id: string, nome: string) => Promise<Uint8Array | null>,
  passo: (testo: string) => void = () => {},
): Promise<TrovatoDrive[]> {
  const trovati: TrovatoDrive[] = [];
  for (const f of file) {
    passo(f.name);
    if (Number(f.size ?? 0) > massimoLettura) {
      trovati.push({ percorso: f.id, nome: f.name, esame: "troppo grande" });
      continue;
    }
    let dati: Uint8Array | null;
    try {
      dati = await leggi(f.id, f.name);
    } catch (e) {
      if (messaggio(e).includes(testoTroppoGrande))
        trovati.push({ percorso: f.id, nome: f.name, esame: "troppo grande" });
      continue;
    }
    if (dati === null) continue;
    trovati.push({ percorso: f.id, nome: f.name, esame: esaminaFile(dati, f.name) });
  }
  return trovati;
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The Drive search flow, from the check screens' menu. */
export async function bunchSuDrive(ui: Interfaccia): Promise<void> {
  if (!driveDisponibile()) {
    ui.avviso(traduci("Google Drive non è disponibile qui."));
    return;
  }
  const cliente = clienteDrive();
  const sempre = () => true;
  let trovati: TrovatoDrive[];
  try {
    trovati = await ui.conGesto(() =>
      conAvanzamento(traduci("Cerco i Bunch su Google Drive…"), async (passo) => {
        passo(traduci("Elenco i file che morvel può vedere."));
        const file = await elencaFileDrive(cliente, true);
        return esaminaFileDrive(
          file,
          (id, nome) => new FileDrive(cliente, id, nome, sempre, null).leggi(),
          passo,
        );
      }),
    );
  } catch (e) {
    ui.avviso(traduci("Ricerca non riuscita: {0}", messaggio(e)));
    return;
  }
  await dialogoDrive(ui, trovati);
}

const testiMarca = Object.freeze({
  "in uso": "replica già in uso",
  tuo: "Bunch tuo, ma questa copia non è fra le repliche",
  dimenticato: "dimenticato",
});

async function dialogoDrive(ui: Interfaccia, trovati: readonly TrovatoDrive[]): Promise<void> {
  const riferimenti = riferimentiRepliche(ui.gestore);
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo verifica verifica--larga" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("cloud")),
        creaNodo(
          "h2",
          null,
          plurale(trovati.length, "1 file su Google Drive", "{0} file su Google Drive"),
        ),
        creaNodo(
          "p",
          null,
          traduci(
            "morvel vede solo i file che ha creato o che gli hai fatto scegliere: gli altri file del tuo Drive restano invisibili.",
          ),
        ),
        creaNodo(
          "ul",
          { class: "verifica__righe" },
          trovati.map((t) => {
            const marca = marcaTrovato(t, riferimenti, ui.gestore.registro);
            const grande = t.esame === "troppo grande";
            return creaNodo(
              "li",
              { class: "verifica__riga" },
              creaIcona(grande ? "block" : iconeVerdetto[(t.esame as EsameFile).verdetto]),
              creaNodo(
                "span",
                null,
                creaNodo("strong", null, t.nome),
                " — ",
                grande ? "troppo grande" : (t.esame as EsameFile).sintesi,
                marca === null
                  ? null
                  : [
                      " · ",
                      marca === "dimenticato"
                        ? creaNodo("strong", null, testiMarca[marca])
                        : testiMarca[marca],
                    ],
                " ",
                creaNodo("span", { class: "mono" }, t.percorso),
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
    { pieno: true, etichetta: traduci("Cerca i Bunch") },
  );
}
