// The place kinds of a browser: a file picked on the computer, the
// browser's private file system, the open-and-save mode and the folder
// replicas of the earlier format. None of these runs inside the native app.

import {
  archivioApriSalva,
  cartellaMorvel,
  chiaveApriSalva,
  chiediPersistenza,
  eApriSalva,
  eSafari,
  FileApriSalva,
  FileBrowser,
  fileBrowser,
  fileBrowserElenco,
  FileMemoria,
  FileReplica,
  inApp,
  LuogoCartellaBrowser,
  nomeCopiaBlocco,
  scegliCartella,
  stessaVoceDi,
  type Luogo,
  type ManigliaCartella,
  type ManigliaFile,
} from "../../engine/luoghi";
import type { Interfaccia } from "../guscio";
import { chiediConferma, leggiFileScelto, scegliFileLocale, traduci } from "../kit";
import { nomeFileBunch, nomeFileLibero } from "./nomi-file";
import type { LuogoScelto, ModoLuogo } from "./luogo-scelto";

/** What the place choice needs of the shell and of its own helpers. */
export interface AiutiScelta {
  haTestata(luogo: Luogo): Promise<boolean>;
  scegliTraNomi(nomi: readonly string[], titolo: string): Promise<string | null>;
}

const tipiPicker = [
  {
    description: "Bunch morvel",
    accept: { "application/octet-stream": [".morvel"] },
  },
];

interface FinestraPicker {
  showOpenFilePicker?: (o: unknown) => Promise<ManigliaFile[]>;
  showSaveFilePicker?: (o: unknown) => Promise<ManigliaFile>;
}

const finestra = () => globalThis as unknown as FinestraPicker;

/** A picker's abort is a cancel (null); any other error propagates. */
async function annullabile<T>(fn: () => Promise<T>): Promise<T | null> {
  try {
    return await fn();
  } catch (e) {
    if ((e as { name?: unknown } | null)?.name === "AbortError") return null;
    throw e;
  }
}

/**
 * Safari, and every browser on iPhone and iPad, deletes a site's data after
 * days without a visit. The desktop app's web view reads like Safari, so the
 * question is never asked there.
 */
export function browserCheCancella(): boolean {
  return !inApp() && eSafari();
}

/** The open-and-save description of a file name. */
function descrizioneApriSalva(nome: string): string {
  return traduci("File sul computer (apri e salva) · {0}", nome);
}

/**
 * True, after saying so, when the picked entry is already a replica here:
 * the same answer a registered path gets.
 */
async function giaRegistrata(
  ui: Interfaccia,
  h: ManigliaFile | ManigliaCartella,
): Promise<boolean> {
  for (const v of ui.gestore.registro.cassaforti()) {
    if (
      await stessaVoceDi(
        h,
        v.copie.map((c) => c.rif),
      )
    ) {
      ui.avviso(
        traduci(
          "Questo luogo è già una replica di «{0}»: non c'è nulla da aggiungere.",
          v.etichetta,
        ),
      );
      return true;
    }
  }
  return false;
}

export async function flussoCartella(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  aiuti: AiutiScelta,
): Promise<LuogoScelto | null> {
  const f = finestra();
  if (modo === "aggiungi") {
    const scelti = await annullabile(() =>
      f.showOpenFilePicker!({ id: "morvel", types: tipiPicker, multiple: false }),
    );
    const h = scelti?.[0];
    if (!h) return null;
    const luogo = new FileReplica(new FileBrowser("cartella", h, h.name));
    if (!(await aiuti.haTestata(luogo))) {
      ui.avviso(traduci("Questo file non contiene un Bunch morvel."));
      return null;
    }
    if (await giaRegistrata(ui, h)) return null;
    return { luogo, info: { tipo: "cartella", descrizione: h.name, rif: h, formato: "file" } };
  }
  const h = await annullabile(() =>
    f.showSaveFilePicker!({ id: "morvel", types: tipiPicker, suggestedName: nomeFileBunch(nome) }),
  );
  if (h === null) return null;
  const luogo = new FileReplica(new FileBrowser("cartella", h, h.name));
  const dimensione = (await h.getFile()).size;
  if (dimensione > 0 && (await aiuti.haTestata(luogo))) {
    ui.avviso(
      traduci("In quel file c'è già un Bunch: per usarlo scegli «Aggiungi una replica esistente»."),
    );
    return null;
  }
  return { luogo, info: { tipo: "cartella", descrizione: h.name, rif: h, formato: "file" } };
}

/** The file names of the private file system that a `browser` record already uses. */
function nomiUsati(ui: Interfaccia): Set<string> {
  return new Set(
    ui.gestore.registro
      .cassaforti()
      .flatMap((v) => v.copie)
      .filter((c) => c.tipo === "browser")
      .map((c) => String(c.rif)),
  );
}

export async function flussoBrowser(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  aiuti: AiutiScelta,
): Promise<LuogoScelto | null> {
  const descrizione = (n: string) => traduci("Archivio del browser · {0}", n);
  const luogoDi = async (n: string) => {
    const h = await fileBrowser(n, true);
    if (h === null) throw new Error("Archivio del browser non disponibile.");
    return new FileReplica(new FileBrowser("browser", h, descrizione(n)));
  };
  if (modo === "aggiungi") {
    const usati = nomiUsati(ui);
    const liberi = (await fileBrowserElenco()).filter((n) => !usati.has(n));
    if (liberi.length === 0) {
      ui.avviso(traduci("Nell'archivio del browser non ci sono altri Bunch."));
      return null;
    }
    const scelto = await aiuti.scegliTraNomi(liberi, traduci("Bunch nell'archivio del browser"));
    if (scelto === null) return null;
    const luogo = await luogoDi(scelto);
    if (!(await aiuti.haTestata(luogo))) {
      ui.avviso(traduci("Questo file non contiene un Bunch morvel."));
      return null;
    }
    return {
      luogo,
      info: { tipo: "browser", descrizione: descrizione(scelto), rif: scelto, formato: "file" },
    };
  }
  if (
    browserCheCancella() &&
    !(await chiediConferma(
      traduci("Questo browser può cancellare la replica"),
      traduci(
        "Safari, e ogni browser su iPhone e iPad, cancella da solo i dati di un sito che non apri per circa 7 giorni. Una replica qui può sparire senza avviso: usala solo se hai altre repliche, e preferisci Chrome o l'app desktop.",
      ),
      traduci("Crea lo stesso"),
      true,
    ))
  ) {
    return null;
  }
  if (!browserCheCancella() && !(await chiediPersistenza())) {
    ui.avviso(
      traduci(
        "Il browser non ha reso persistente questo archivio: se il disco si riempie potrebbe cancellarlo. Tieni sempre un'altra replica.",
      ),
      undefined,
      8000,
    );
  }
  const libero = await nomeFileLibero(nome, async (n) => {
    try {
      const h = await fileBrowser(n, false);
      return h !== null && (await h.getFile()).size > 0;
    } catch {
      return true;
    }
  });
  if (libero === null) return null;
  return {
    luogo: await luogoDi(libero),
    info: { tipo: "browser", descrizione: descrizione(libero), rif: libero, formato: "file" },
  };
}

/** The replica identity block of a Bunch file's bytes; null when it has none. */
async function identita(luogo: Luogo): Promise<string | null> {
  try {
    const dati = await luogo.leggi(nomeCopiaBlocco);
    return dati === null ? null : new TextDecoder().decode(dati);
  } catch {
    return null;
  }
}

export async function flussoApriSalva(
  ui: Interfaccia,
  modo: ModoLuogo,
  nome: string,
  aiuti: AiutiScelta,
): Promise<LuogoScelto | null> {
  const archivio = archivioApriSalva();
  if (modo !== "aggiungi") {
    const nomeFile = nomeFileBunch(nome);
    const rif = await archivio.registra(nomeFile, null);
    ui.avviso(
      traduci(
        "Il file «{0}» nasce in questo browser: quando cambi qualcosa premi «Scarica il file aggiornato» e tienilo sul computer.",
        nomeFile,
      ),
      undefined,
      10_000,
    );
    const descrizione = descrizioneApriSalva(nomeFile);
    return {
      luogo: new FileReplica(new FileApriSalva(chiaveApriSalva(rif), descrizione, archivio)),
      info: { tipo: "cartella", descrizione, rif, formato: "file" },
    };
  }
  const file = await scegliFileLocale(".morvel");
  if (file === null) return null;
  const dati = await leggiFileScelto(file);
  const letto = new FileReplica(new FileMemoria({ nome: file.name, dati }));
  if (!(await aiuti.haTestata(letto))) {
    ui.avviso(traduci("Questo file non contiene un Bunch morvel."));
    return null;
  }
  const sua = await identita(letto);
  if (sua !== null) {
    for (const c of ui.gestore.registro.cassaforti().flatMap((v) => v.copie)) {
      if (c.tipo !== "cartella" || !eApriSalva(c.rif)) continue;
      const chiave = chiaveApriSalva(c.rif);
      if ((await archivio.leggi(chiave)) === null) continue;
      const nota = new FileReplica(new FileApriSalva(chiave, c.descrizione, archivio));
      if ((await identita(nota)) !== sua) continue;
      await archivio.aggiorna(chiave, file.name, dati);
      return {
        luogo: new FileReplica(new FileApriSalva(chiave, c.descrizione, archivio)),
        info: { tipo: "cartella", descrizione: c.descrizione, rif: c.rif, formato: "file" },
      };
    }
  }
  const rif = await archivio.registra(file.name, dati);
  const descrizione = descrizioneApriSalva(file.name);
  return {
    luogo: new FileReplica(new FileApriSalva(chiaveApriSalva(rif), descrizione, archivio)),
    info: { tipo: "cartella", descrizione, rif, formato: "file" },
  };
}

/** Sub-folders of `cartella` holding "morvel.json"; [] on any error. */
async function sottocartelleConBunch(cartella: ManigliaCartella): Promise<string[]> {
  const nomi: string[] = [];
  try {
    for await (const voce of cartella.values()) {
      if (voce.kind !== "directory") continue;
      const sotto = await cartella.getDirectoryHandle(voce.name);
      try {
        await sotto.getFileHandle("morvel.json");
        nomi.push(voce.name);
      } catch {
        // not a replica folder
      }
    }
  } catch {
    return [];
  }
  return nomi.sort();
}

/** A folder replica of the earlier format, picked or in the private file system. */
export async function flussoVecchiaBrowser(
  ui: Interfaccia,
  aiuti: AiutiScelta,
): Promise<LuogoScelto | null> {
  const picker = typeof (globalThis as { showDirectoryPicker?: unknown }).showDirectoryPicker;
  const daPicker = picker === "function";
  const cartella = daPicker ? await scegliCartella() : await cartellaMorvel(false);
  if (cartella === null) {
    if (!daPicker) ui.avviso(traduci("Nessun Bunch morvel in questa cartella."));
    return null;
  }
  const tipo = daPicker ? "cartella" : "browser";
  if (daPicker && (await aiuti.haTestata(new LuogoCartellaBrowser("cartella", cartella, "")))) {
    if (await giaRegistrata(ui, cartella)) return null;
    const luogo = new LuogoCartellaBrowser("cartella", cartella, cartella.name);
    return { luogo, info: { tipo, descrizione: cartella.name, rif: cartella } };
  }
  const nomi = await sottocartelleConBunch(cartella);
  const scelto = await aiuti.scegliTraNomi(
    nomi,
    daPicker
      ? traduci("Bunch trovati in questa cartella")
      : traduci("Bunch nell'archivio del browser"),
  );
  if (scelto === null) {
    if (nomi.length === 0) ui.avviso(traduci("Nessun Bunch morvel in questa cartella."));
    return null;
  }
  const sotto = await cartella.getDirectoryHandle(scelto);
  if (daPicker) {
    const descrizione = `${cartella.name}/${scelto}`;
    return {
      luogo: new LuogoCartellaBrowser("cartella", sotto, descrizione),
      info: { tipo, descrizione, rif: sotto },
    };
  }
  const descrizione = traduci("Archivio del browser · {0}", scelto);
  return {
    luogo: new LuogoCartellaBrowser("browser", sotto, descrizione, {
      genitore: cartella,
      nome: scelto,
    }),
    info: { tipo, descrizione, rif: scelto },
  };
}
