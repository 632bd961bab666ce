// Where a Bunch or a replica goes: the dialog of the place kinds this
// platform offers, and the flow of the chosen kind, which answers the place
// and the registry description of the replica (`luogoScelto`). The caller
// hands both to the manager. Nothing is written here: a new file comes into
// being with the first write of the engine call the caller makes.

import { Cassaforte } from "../../engine/cassaforte";
import {
  chiamaComando,
  FileDisco,
  FileReplica,
  haArchivioBrowser,
  inApp,
  inAppAndroid,
  inCartellaGoogleDrive,
  LuogoDisco,
  puoScegliereCartella,
  scegliCartellaDisco,
  scegliFileBunch,
  soloApriSalva,
  type Luogo,
} from "../../engine/luoghi";
import { driveDisponibile } from "../../integrations";
import type { Interfaccia } from "../guscio";
import { apriDialogo, chiediConferma, creaIcona, creaNodo, traduci } from "../kit";
import {
  nomeFileBunch,
  nomeFileLibero,
  nomePromessoCambiato,
  tipiDiLuogo,
  replicaNellaCartella,
  uniscePercorso,
  type Piattaforma,
} from "./nomi-file";
import {
  browserCheCancella,
  flussoApriSalva,
  flussoBrowser,
  flussoCartella,
  flussoVecchiaBrowser,
  type AiutiScelta,
} from "./scelta-browser";
import type { LuogoScelto, ModoLuogo } from "./luogo-scelto";
import { collegaViaDriveOnline, flussoDrive } from "./scelta-drive";

export { creaFileSuDrive } from "./scelta-drive";
export { driveDisponibile };

export type { LuogoScelto, ModoLuogo } from "./luogo-scelto";

/**
 * What this platform offers. Inside the native app the browser's pickers
 * and private storage are never asked about: the app keeps its Bunches on
 * disk, and its web view may well expose them.
 */
export function piattaformaAttuale(): Piattaforma {
  const app = inApp();
  return {
    app,
    telefono: inAppAndroid(),
    drive: driveDisponibile(),
    selettoreCartelle: !app && puoScegliereCartella(),
    archivioPrivato: !app && haArchivioBrowser(),
    selettoreFile: app || !soloApriSalva(),
  };
}

function vecchiaOfferta(ui: Interfaccia): boolean {
  return (
    !inAppAndroid() &&
    ui.gestore.registro
      .cassaforti()
      .some((v) => v.copie.some((c) => (c as { formato?: string }).formato !== "file"))
  );
}

interface Scelta {
  tipo: string;
  icona: string;
  titolo: string;
  riga: string;
}

function sceltaDi(tipo: string, modo: ModoLuogo): Scelta {
  const aggiungi = modo === "aggiungi";
  switch (tipo) {
    case "drive":
      return {
        tipo,
        icona: "cloud",
        titolo: traduci("Google Drive (online)"),
        riga: aggiungi
          ? traduci(
              "Incolla l'ID o il link della replica su Drive che ti hanno mandato (o che hai copiato da un altro dispositivo).",
            )
          : traduci(
              "La replica ponte consigliata: si raggiunge da tutti i dispositivi, anche dal telefono. morvel vede solo i file che crea lui.",
            ),
      };
    case "telefono":
      return {
        tipo,
        icona: "devices",
        titolo: traduci("Memoria di questo telefono"),
        riga: traduci(
          "Privata dell'app: nessun'altra app la legge e funziona senza rete. Per vederla anche dagli altri dispositivi serve una replica ponte, per esempio su Google Drive.",
        ),
      };
    case "cartella":
      return {
        tipo,
        icona: "folder_open",
        titolo: aggiungi ? traduci("File del computer…") : traduci("File sul computer…"),
        riga: traduci(
          "Scegli tu dove, ma NON nella cartella di Google Drive per il desktop (il browser non sa riconoscerla): per Google Drive usa «Google Drive (online)».",
        ),
      };
    case "browser":
      return {
        tipo,
        icona: "language",
        titolo: traduci("Archivio di questo browser"),
        riga: browserCheCancella()
          ? traduci(
              "Attenzione: questo browser (Safari, o qualunque browser su iPhone e iPad) cancella da solo i dati di un sito non aperto per qualche giorno. Non tenerci una replica.",
            )
          : traduci(
              "Una replica dentro questo browser: funziona anche senza rete. Si perde se cancelli i dati del sito; tienine sempre un'altra altrove.",
            ),
      };
    case "aprisalva":
      return {
        tipo,
        icona: "upload_file",
        titolo: aggiungi
          ? traduci("Apri un file (apri e salva)…")
          : traduci("File sul computer (apri e salva)"),
        riga: aggiungi
          ? traduci(
              "Questo browser non sa riscrivere un file del computer: morvel lo apre, ne tiene una copia di lavoro e, quando cambi qualcosa, ti fa scaricare il file aggiornato da mettere al posto del vecchio.",
            )
          : traduci(
              "Questo browser non sa scrivere sul computer: il file nasce qui e lo salvi scaricandolo («Scarica il file aggiornato»), poi lo tieni dove vuoi.",
            ),
      };
    case "vecchia":
      return {
        tipo,
        icona: "folder",
        titolo: traduci("Replica-cartella (formato vecchio)…"),
        riga: traduci(
          "Una cartella con dentro morvel.json, creata prima che il Bunch diventasse un solo file.",
        ),
      };
    default:
      return {
        tipo,
        icona: "folder_open",
        titolo: aggiungi ? traduci("File sul disco…") : traduci("Cartella sul disco…"),
        riga: aggiungi
          ? traduci("Il file .morvel, su questo computer, su una chiavetta o in rete.")
          : traduci(
              "Una cartella qualsiasi di questo computer, di una chiavetta o della rete: lì nasce il file.",
            ),
      };
  }
}

function titoloDialogo(modo: ModoLuogo): string {
  if (modo === "crea") return traduci("Dove metto il Bunch?");
  if (modo === "sorella") return traduci("Dove metto la replica?");
  return traduci("Dove si trova la replica?");
}

/** The kinds dialog: the chosen kind, or null. */
function scegliTipo(
  tipi: readonly string[],
  modo: ModoLuogo,
  nome: string,
): Promise<string | null> {
  const titolo = titoloDialogo(modo);
  const testo =
    modo !== "aggiungi"
      ? traduci(
          "L'app crea il file «{0}»: tutto il Bunch, cifrato, in un solo file.",
          nomeFileBunch(nome),
        )
      : // The old folder kind is named only where the dialog offers it.
        tipi.includes("vecchia")
        ? traduci(
            "Scegli il file del Bunch (.morvel). Le repliche-cartella di prima si aggiungono ancora con «Replica-cartella (formato vecchio)».",
          )
        : traduci("Scegli il file del Bunch (.morvel).");
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo("p", { class: "dialogo__testo" }, testo),
        creaNodo(
          "div",
          { class: "scelte" },
          tipi.map((t) => {
            const s = sceltaDi(t, modo);
            return creaNodo(
              "button",
              {
                type: "button",
                class: "scelta",
                dataset: { tipo: t },
                onclick: () => chiudi(t),
              },
              creaIcona(s.icona),
              creaNodo(
                "span",
                { class: "scelta__testi" },
                creaNodo("span", { class: "scelta__titolo" }, s.titolo),
                creaNodo("span", { class: "scelta__riga" }, s.riga),
              ),
            );
          }),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
        ),
      ),
    { etichetta: titolo },
  ).then((t) => t ?? null);
}

/** A file is taken when it holds a byte or more; any error counts as taken. */
export async function fileOccupato(percorso: string): Promise<boolean> {
  try {
    const dati = await new FileDisco(percorso).leggi();
    return dati !== null && dati.length > 0;
  } catch {
    return true;
  }
}

/** True when the place holds a Bunch header; an error counts as none. */
export async function haTestata(luogo: Luogo): Promise<boolean> {
  try {
    return (await Cassaforte.leggiTestata(luogo)) !== null;
  } catch {
    return false;
  }
}

/** One of the names: none → nothing; one → it, without asking; more → a dialog. */
async function scegliTraNomi(nomi: readonly string[], titolo: string): Promise<string | null> {
  if (nomi.length === 0) return null;
  if (nomi.length === 1) return nomi[0] ?? null;
  const scelto = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "div",
          { class: "scelte" },
          nomi.map((n) =>
            creaNodo(
              "button",
              { type: "button", class: "scelta", onclick: () => chiudi(n) },
              creaIcona("encrypted"),
              creaNodo("span", { class: "scelta__titolo" }, n),
            ),
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
  return scelto ?? null;
}

/** A place found inside Google Drive for desktop is used only through Drive online. */
async function collegaViaDrive(
  ui: Interfaccia,
  percorso: string,
  trovato: Luogo,
): Promise<LuogoScelto | null> {
  if (driveDisponibile()) return collegaViaDriveOnline(ui, percorso, trovato);
  ui.avviso(
    traduci(
      "Questo Bunch è nella cartella di Google Drive per il desktop: morvel lo usa solo via Google Drive online, che su questo dispositivo non è disponibile.",
    ),
    undefined,
    10_000,
  );
  return null;
}

async function flussoDisco(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  idBunch?: string,
): Promise<LuogoScelto | null> {
  if (modo === "aggiungi") {
    const percorso = await scegliFileBunch(traduci("File del Bunch"));
    if (percorso === null) return null;
    const luogo = new FileReplica(new FileDisco(percorso));
    if (!(await haTestata(luogo))) {
      ui.avviso(traduci("Questo file non contiene un Bunch morvel."));
      return null;
    }
    if (await inCartellaGoogleDrive(percorso)) return collegaViaDrive(ui, percorso, luogo);
    return {
      luogo,
      info: { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" },
    };
  }
  const cartella = await scegliCartellaDisco(traduci("Dove creare il Bunch"));
  if (cartella === null) return null;
  if (await inCartellaGoogleDrive(cartella)) {
    if (driveDisponibile()) {
      ui.avviso(
        traduci(
          "Cartella di Google Drive per il desktop: creo il file su Google Drive online (via API), così nessuna modifica si perde. Con lo stesso account comparirà comunque in quella cartella.",
        ),
        undefined,
        10_000,
      );
      return flussoDrive(ui, modo, nome);
    }
    ui.avviso(
      traduci(
        "Questa è una cartella di Google Drive per il desktop: qui morvel crea i Bunch solo su Google Drive online, che su questo dispositivo non è disponibile.",
      ),
      undefined,
      10_000,
    );
    return null;
  }
  // A second replica beside the first shares its disk and its fate: it
  // protects from nothing, and the user is told before it is made.
  const vicina =
    modo === "sorella" && idBunch !== undefined
      ? replicaNellaCartella(ui.gestore.registro.voce(idBunch)?.copie ?? [], cartella)
      : undefined;
  if (
    vicina !== undefined &&
    !(await chiediConferma(
      traduci("Accanto a un'altra replica"),
      traduci(
        "In questa cartella c'è già la replica «{0}» di questo Bunch. Una seconda replica accanto non protegge da nulla: se la cartella o il disco si perdono, si perdono tutte e due. Meglio un altro disco, una chiavetta o una cartella sincronizzata.",
        vicina.descrizione,
      ),
      traduci("Crea qui lo stesso"),
      false,
      "warning",
      traduci("Scegli un altro posto"),
    ))
  ) {
    return null;
  }
  const libero = await nomeFileLibero(nome, (n) => fileOccupato(uniscePercorso(cartella, n)));
  if (libero === null) return null;
  const promesso = nomePromessoCambiato(nome, libero);
  if (
    promesso !== null &&
    !(await chiediConferma(
      traduci("Il file ha un altro nome"),
      modo === "sorella"
        ? traduci(
            "In questa cartella c'è già «{0}»: la replica sarà creata nel file «{1}».",
            promesso,
            libero,
          )
        : traduci(
            "In questa cartella c'è già «{0}»: il Bunch sarà creato nel file «{1}».",
            promesso,
            libero,
          ),
      traduci("Crea «{0}»", libero),
      false,
      "info",
    ))
  ) {
    return null;
  }
  const percorso = uniscePercorso(cartella, libero);
  return {
    luogo: new FileReplica(new FileDisco(percorso)),
    info: { tipo: "disco", descrizione: percorso, rif: percorso, formato: "file" },
  };
}

async function flussoVecchia(ui: Interfaccia): Promise<LuogoScelto | null> {
  const cartella = await scegliCartellaDisco(traduci("Cartella del Bunch"));
  if (cartella === null) return null;
  const comeCartella = async (c: string): Promise<LuogoScelto | null> => {
    const luogo = new LuogoDisco(c);
    if (await inCartellaGoogleDrive(c)) return collegaViaDrive(ui, c, luogo);
    return { luogo, info: { tipo: "disco", descrizione: c, rif: c } };
  };
  if (await haTestata(new LuogoDisco(cartella))) return comeCartella(cartella);
  let nomi: string[] = [];
  try {
    nomi = await chiamaComando<string[]>("luogo_sottocartelle_morvel", { cartella });
  } catch {
    nomi = [];
  }
  const scelto = await scegliTraNomi(nomi, traduci("Bunch trovati in questa cartella"));
  if (scelto === null) {
    if (nomi.length === 0) ui.avviso(traduci("Nessun Bunch morvel in questa cartella."));
    return null;
  }
  return comeCartella(uniscePercorso(cartella, scelto));
}

const aiuti: AiutiScelta = { haTestata, scegliTraNomi };

/** The place for `modo`, or null when cancelled or refused. */
export async function scegliLuogo(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  idBunch?: string,
): Promise<LuogoScelto | null> {
  const tipi = tipiDiLuogo(piattaformaAttuale());
  if (modo === "aggiungi" && tipi.length > 0 && vecchiaOfferta(ui)) tipi.push("vecchia");
  if (tipi.length === 0) {
    ui.avviso(traduci("Questo browser non può salvare file: usa Chrome, Edge o l'app desktop."));
    return null;
  }
  const tipo = await scegliTipo(tipi, modo, nome);
  if (tipo === null) return null;
  // The hidden file input of open-and-save needs no permission scope.
  if (tipo === "aprisalva") return flussoApriSalva(ui, modo, nome, aiuti);
  return ui.conGesto(() => {
    if (tipo === "vecchia") return inApp() ? flussoVecchia(ui) : flussoVecchiaBrowser(ui, aiuti);
    if (tipo === "disco") return flussoDisco(ui, modo, nome, idBunch);
    if (tipo === "drive") return flussoDrive(ui, modo, nome);
    if (tipo === "cartella") return flussoCartella(ui, modo, nome, aiuti);
    if (tipo === "browser") return flussoBrowser(ui, modo, nome, aiuti);
    throw new Error(traduci("Questo tipo di luogo non è disponibile in questa versione."));
  });
}

/** `scegliLuogo`, with any error shown as a snackbar and answered as null. */
export async function scegliLuogoSicuro(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  idBunch?: string,
): Promise<LuogoScelto | null> {
  try {
    return await scegliLuogo(ui, modo, nome, idBunch);
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
    return null;
  }
}
