// "Cerca i Bunch…": every Bunch file under a folder of the computer, each
// told for what it is and whether this device already uses it. A file too
// large to read whole is listed as such rather than left out; files and
// folders whose names are not text are named once, apart.

import { cercaBunch, FileDisco, inApp, scegliCartellaDisco } from "../../engine/luoghi";
import type { Interfaccia, RegistroVista } from "../guscio";
import { apriDialogo, conAvanzamento, creaIcona, creaNodo, plurale, traduci } from "../kit";
import { riferimentiRepliche } from "./bersagli";
import { apriEUnBunch, testoTroppoGrande } from "./dialogo-esame";
import { esaminaFile, iconeVerdetto, type EsameFile } from "./esame-file";

/** One hit of a search: its verdict, or that it is too large to read. */
export interface TrovatoBunch {
  percorso: string;
  esame: EsameFile | "troppo grande";
}

export type MarcaTrovato = "in uso" | "tuo" | "dimenticato" | null;

/** Whether a hit is a replica in use, a copy of a known Bunch, or forgotten. */
export function marcaTrovato(
  t: TrovatoBunch,
  riferimenti: ReadonlySet<string>,
  registro: Pick<RegistroVista, "voce">,
): MarcaTrovato {
  if (riferimenti.has(t.percorso)) return "in uso";
  if (t.esame === "troppo grande" || t.esame.testata === undefined) return null;
  return registro.voce(t.esame.testata.id) !== undefined ? "tuo" : "dimenticato";
}

const testiMarca: Readonly<Record<Exclude<MarcaTrovato, null>, string>> = Object.freeze({
  "in uso": "replica già in uso",
  tuo: "Bunch tuo, ma questa copia non è fra le repliche",
  dimenticato: "dimenticato",
});

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Reads and examines each path in turn; an unreadable file is left out. */
export async function esaminaTrovati(
  percorsi: readonly string[],
  leggi: (percorso: string) => Promise<Uint8Array | null>,
  passo: (testo: string) => void = () => {},
): Promise<TrovatoBunch[]> {
  const trovati: TrovatoBunch[] = [];
  for (const percorso of percorsi) {
    passo(percorso);
    let dati: Uint8Array | null;
    try {
      dati = await leggi(percorso);
    } catch (e) {
      if (messaggio(e).includes(testoTroppoGrande))
        trovati.push({ percorso, esame: "troppo grande" });
      continue;
    }
    if (dati === null) continue;
    const nome = percorso.split(/[\\/]/).pop() ?? percorso;
    trovati.push({ percorso, esame: esaminaFile(dati, nome) });
  }
  return trovati;
}

/** The search flow; outside the desktop app, "È un Bunch?" instead. */
export async function apriCercaBunch(ui: Interfaccia): Promise<void> {
  if (!inApp()) {
    await apriEUnBunch(ui);
    return;
  }
  const cartella = await scegliCartellaDisco(traduci("Dove cerco i Bunch?"));
  if (cartella === null) return;
  let trovati: TrovatoBunch[];
  let saltati: string[] = [];
  try {
    trovati = await conAvanzamento(traduci("Cerco i Bunch in {0}…", cartella), async (passo) => {
      passo(traduci("Guardo l'inizio di ogni file (la firma di morvel)."));
      const risposta = await cercaBunch(cartella, 6);
      saltati = risposta.saltati;
      return esaminaTrovati(risposta.trovati, (p) => new FileDisco(p).leggi(), passo);
    });
  } catch (e) {
    ui.avviso(traduci("Ricerca non riuscita: {0}", messaggio(e)));
    return;
  }
  await dialogoTrovati(ui, cartella, trovati, saltati);
}

/**
 * The line naming, once each, the files and folders the search left out
 * because their names are not UTF-8 text; null when there are none.
 */
export function rigaSaltati(saltati: readonly string[]): string | null {
  if (saltati.length === 0) return null;
  return traduci(
    "Lasciati fuori perché il nome non è testo UTF-8 (rinominali per usarli): {0}.",
    saltati.map((s) => "«" + s + "»").join(", "),
  );
}

async function dialogoTrovati(
  ui: Interfaccia,
  cartella: string,
  trovati: readonly TrovatoBunch[],
  saltati: readonly string[],
): Promise<void> {
  const etichetta = traduci("Cerca i Bunch");
  const riferimenti = riferimentiRepliche(ui.gestore);
  const fuori = rigaSaltati(saltati);
  const titolo =
    trovati.length > 0
      ? plurale(trovati.length, "1 file di morvel in {1}", "{0} file di morvel in {1}", cartella)
      : traduci("Nessun Bunch in {0}", cartella);
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo verifica verifica--larga" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("manage_search")),
        creaNodo("h2", null, titolo),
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
                creaNodo("span", { class: "mono" }, t.percorso),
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
              ),
            );
          }),
        ),
        fuori === null ? null : creaNodo("p", { class: "dialogo__testo" }, fuori),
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
    { pieno: true, etichetta },
  );
}
