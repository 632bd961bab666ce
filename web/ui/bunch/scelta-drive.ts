// The Google Drive flow of the place choice: which account, then a new Drive
// file for a new Bunch or replica, or an existing replica by its id or link;
// and the way a Bunch found in a Google Drive for desktop folder is used
// through Drive online instead.

import { Cassaforte } from "../../engine/cassaforte";
import { FileReplica, fileTrasferimento, type Luogo } from "../../engine/luoghi";
import { leggiContenitore } from "../../engine/formato";
import {
  cercaFileDrive,
  clienteDrive,
  creaFileDrive,
  FileDrive,
  idDaLinkDrive,
  LuogoDrive,
  ultimoAccount,
} from "../../integrations";
import type { InfoLuogo, Interfaccia } from "../guscio";
import { apriDialogo, campo, conAvanzamento, creaIcona, creaNodo, traduci } from "../kit";
import { nomeFileBunch } from "./nomi-file";

export type ModoDrive = "crea" | "sorella" | "aggiungi";

export interface LuogoSceltoDrive {
  luogo: Luogo;
  info: InfoLuogo;
}

// Places made here may always ask for a sign-in: the user is choosing them.
const sempre = () => true;

/** "Google Drive (account) · name", or "Google Drive · name" without an account. */
function descrizioneDrive(account: string | null, nome: string): string {
  return account !== null
    ? traduci("Google Drive ({0}) · {1}", account, nome)
    : traduci("Google Drive · {0}", nome);
}

function fileSuDrive(id: string, descrizione: string, account: string | null): FileReplica {
  return new FileReplica(new FileDrive(clienteDrive(), id, descrizione, sempre, account));
}

function infoDrive(
  descrizione: string,
  id: string,
  account: string | null,
  formato?: "file",
): InfoLuogo {
  const info: InfoLuogo = { tipo: "drive", descrizione, rif: id };
  if (formato !== undefined) info.formato = formato;
  if (account !== null) info.account = account;
  return info;
}

/** The accounts of the registry's Drive replicas and of the cached tokens, sorted. */
function accountNoti(ui: Interfaccia): string[] {
  const insieme = new Set<string>();
  for (const v of ui.gestore.registro.cassaforti()) {
    for (const c of v.copie) {
      const a = (c as { account?: unknown }).account;
      if (typeof a === "string" && a !== "") insieme.add(a);
    }
  }
  for (const a of clienteDrive().permessi.accountNoti()) insieme.add(a);
  return [...insieme].sort();
}

/**
 * The Google account to use: asked when several are known, else a sign-in
 * picks it. Answers the account (null when none was learned), or undefined
 * when the user cancelled.
 */
export async function scegliAccountGoogle(ui: Interfaccia): Promise<string | null | undefined> {
  const noti = accountNoti(ui);
  const permessi = clienteDrive().permessi;
  if (noti.length === 0) {
    await permessi.tokenDrive(true);
    return ultimoAccount();
  }
  const titolo = traduci("In quale account Google?");
  const scelto = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("cloud")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Ogni replica su Google Drive sta nel Drive di un account. morvel ricorda l'account di ogni replica e, quando serve, chiede l'accesso proprio a quello.",
          ),
        ),
        creaNodo(
          "div",
          { class: "scelte" },
          noti.map((a) =>
            creaNodo(
              "button",
              {
                type: "button",
                class: "scelta",
                dataset: { account: a },
                onclick: () => chiudi(a),
              },
              creaIcona("account_circle"),
              creaNodo("span", { class: "scelta__titolo" }, a),
            ),
          ),
          creaNodo(
            "button",
            {
              type: "button",
              class: "scelta",
              dataset: { account: "" },
              onclick: () => chiudi(""),
            },
            creaIcona("person_add"),
            creaNodo("span", { class: "scelta__titolo" }, traduci("Un altro account Google…")),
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
  if (scelto === undefined) return undefined;
  if (scelto !== "") {
    await permessi.tokenDrive({ puo: true, account: scelto });
    return scelto;
  }
  await permessi.tokenDrive(true, { scegliAccount: true });
  return ultimoAccount();
}

/** The id or link of an existing Drive replica, asked in a form; null when cancelled or empty. */
function chiediIdDrive(): Promise<string | null> {
  const titolo = traduci("Replica su Google Drive");
  const input = creaNodo("input", {
    type: "text",
    name: "id-drive",
    class: "mono",
    autocomplete: "off",
    spellcheck: false,
    autofocus: true,
    placeholder: traduci("ID o link del file su Drive"),
  });
  const { nodo } = campo(traduci("ID o link"), input);
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo modulo",
          novalidate: true,
          onsubmit: (e: Event) => {
            e.preventDefault();
            chiudi(input.value.trim());
          },
        },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Incolla l'ID della replica (lo mostra il pannello Bunch dell'altro dispositivo, con «Copia ID» o «Condividi») oppure il link del file.",
          ),
        ),
        nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Apri")),
        ),
      ),
    { etichetta: titolo },
  ).then((v) => (v === undefined || v === "" ? null : v));
}

async function testataDi(luogo: Luogo) {
  try {
    return await Cassaforte.leggiTestata(luogo);
  } catch {
    return null;
  }
}

/** An existing Drive replica by its id or link: a file first, else a folder of the earlier format. */
async function aggiungiDaDrive(
  ui: Interfaccia,
  account: string | null,
): Promise<LuogoSceltoDrive | null> {
  const testo = await chiediIdDrive();
  if (testo === null) return null;
  const id = idDaLinkDrive(testo);
  if (id === null) {
    ui.avviso(traduci("Questo non sembra un ID o un link di Google Drive."));
    return null;
  }
  const provvisoria = descrizioneDrive(account, id.slice(0, 8) + "…");
  const comeFile = fileSuDrive(id, provvisoria, account);
  const testataFile = await testataDi(comeFile);
  if (testataFile !== null) {
    const descrizione = descrizioneDrive(account, testataFile.etichetta);
    return {
      luogo: fileSuDrive(id, descrizione, account),
      info: infoDrive(descrizione, id, account, "file"),
    };
  }
  const comeCartella = new LuogoDrive(clienteDrive(), id, provvisoria, sempre, account);
  const testataCartella = await testataDi(comeCartella);
  if (testataCartella === null) {
    ui.avviso(
      traduci(
        "Con quell'ID su Drive non c'è un Bunch morvel (o morvel non ha accesso a quel file).",
      ),
    );
    return null;
  }
  const descrizione = descrizioneDrive(account, testataCartella.etichetta);
  return {
    luogo: new LuogoDrive(clienteDrive(), id, descrizione, sempre, account),
    info: infoDrive(descrizione, id, account),
  };
}

/** The `drive` flow of the place choice, inside the user's gesture. */
export async function flussoDrive(
  ui: Interfaccia,
  modo: ModoDrive,
  nome: string,
): Promise<LuogoSceltoDrive | null> {
  const account = await scegliAccountGoogle(ui);
  if (account === undefined) return null;
  if (modo === "aggiungi") return aggiungiDaDrive(ui, account);
  const nomeFile = nomeFileBunch(nome);
  return conAvanzamento(traduci("Creo il file su Google Drive…"), async (passo) => {
    passo(traduci("Preparo «{0}» su Google Drive.", nomeFile));
    const id = await creaFileDrive(clienteDrive(), nomeFile, undefined, {
      puo: true,
      account,
    });
    const descrizione = descrizioneDrive(account, nomeFile);
    return {
      luogo: fileSuDrive(id, descrizione, account),
      info: infoDrive(descrizione, id, account, "file"),
    };
  });
}

/** A new Drive file named after the Bunch, without asking which account. */
export async function creaFileSuDrive(nome: string): Promise<LuogoSceltoDrive> {
  const nomeFile = nomeFileBunch(nome);
  const id = await creaFileDrive(clienteDrive(), nomeFile);
  const descrizione = descrizioneDrive(null, nomeFile);
  return {
    luogo: fileSuDrive(id, descrizione, null),
    info: infoDrive(descrizione, id, null, "file"),
  };
}

/**
 * A Bunch found in a Google Drive for desktop folder, used through Drive
 * online: the same file on Drive when one has the same Bunch id, else a new
 * Drive copy made from it. The folder's file is never written.
 */
export async function collegaViaDriveOnline(
  ui: Interfaccia,
  percorso: string,
  trovato: Luogo,
): Promise<LuogoSceltoDrive | null> {
  const testata = await testataDi(trovato);
  if (testata === null) {
    ui.avviso(traduci("Questo file non contiene un Bunch morvel."));
    return null;
  }
  const nomeFile = percorso.split(/[\\/]/).pop() ?? "";
  return conAvanzamento(traduci("Collego via Google Drive online…"), async (passo) => {
    passo(traduci("Cerco lo stesso file su Google Drive."));
    if (nomeFile.toLowerCase().endsWith(".morvel")) {
      for (const id of await cercaFileDrive(clienteDrive(), nomeFile)) {
        const descrizione = descrizioneDrive(null, nomeFile);
        const luogo = fileSuDrive(id, descrizione, null);
        if ((await testataDi(luogo))?.id === testata.id) {
          ui.avviso(
            traduci(
              "È lo stesso file di una replica su Google Drive online: morvel lo usa via API, non attraverso la cartella.",
            ),
            undefined,
            8000,
          );
          return { luogo, info: infoDrive(descrizione, id, null, "file") };
        }
      }
    }
    passo(traduci("Il file è nato fuori da morvel: ne faccio una copia su Google Drive online."));
    const nuovo = await creaFileSuDrive(testata.etichetta + "-online");
    const blocchi = leggiContenitore(await fileTrasferimento(trovato)).blocchi;
    await (nuovo.luogo as FileReplica).scriviMolti(blocchi);
    ui.avviso(
      traduci(
        "Il Bunch era nella cartella di Google Drive per il desktop, in un file non creato da morvel: ne ho fatto una copia su Google Drive online («{0}») e uso quella. Il file nella cartella non l'ho toccato: cancellalo tu quando non serve più.",
        nuovo.info.descrizione,
      ),
      undefined,
      12_000,
    );
    return nuovo;
  });
}
