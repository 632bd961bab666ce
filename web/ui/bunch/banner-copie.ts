// The card's banners about copies of its replicas: two records holding one
// identity (one file reached two ways, or a file copied by hand), blocks
// brought back from a conflict copy or an overwritten version, and a folder
// replica kept by Google Drive for desktop, with the switch to a replica on
// Drive online.

import {
  gestoreCompleto,
  type CopiaVista,
  type GruppoDuplicatiVista,
  type Interfaccia,
  type VoceVista,
} from "../guscio";
import { chiediConferma, conAvanzamento, creaIcona, creaNodo, plurale, traduci } from "../kit";
import { nomeFileBunch, sembraDriveDesktop } from "./nomi-file";
import {
  candidatoIdentita,
  copieDriveDesktop,
  nuovaAllineata,
  origineConflitto,
} from "./regole-copie";
import { lapideDellaVoce } from "./regole-cancellazione";
import { togliDallElenco } from "./righe-repliche";
import { creaFileSuDrive, driveDisponibile } from "./scelta-luogo";

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

function pulsante(testo: string, icona: string, fai: () => void): HTMLElement {
  return creaNodo(
    "button",
    // A replica's description may be a long path: the button wraps it.
    { type: "button", class: "btn btn--tonale btn--a-capo", onclick: fai },
    creaIcona(icona, "piccola"),
    creaNodo("span", null, testo),
  );
}

/** The record in use of the open Bunch `v`, or null. */
function idInUso(ui: Interfaccia, v: VoceVista): string | null {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta?.id !== v.id) return null;
  return g.copiaAttuale?.id ?? null;
}

/** Gives the candidate of a copied group a new identity, then says so and redraws. */
async function nuovaIdentita(ui: Interfaccia, v: VoceVista, c: CopiaVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.nuovaIdentita) return;
  const fai = g.nuovaIdentita.bind(g);
  try {
    await ui.conGesto(() => fai(v.id, c.id));
    ui.avviso(traduci("«{0}» è ora una replica a sé, con identità nuova.", c.descrizione));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

/** One banner for one group of records that hold one replica identity. */
export function bannerDuplicati(
  ui: Interfaccia,
  v: VoceVista,
  d: GruppoDuplicatiVista,
): HTMLElement {
  if (d.genere === "stessa-via") {
    const [a, b] = d.repliche;
    const cartella = d.repliche.find((c) => c.tipo === "disco");
    return creaNodo(
      "div",
      { class: "banner", dataset: { duplicati: d.genere } },
      creaIcona("info"),
      creaNodo(
        "span",
        null,
        traduci(
          "«{0}» e «{1}» sono lo stesso file, raggiunto in due modi (Google Drive online e la cartella di Google Drive per il desktop). Basta una delle due.",
          a?.descrizione ?? "",
          b?.descrizione ?? "",
        ),
      ),
      cartella &&
        pulsante(
          traduci("Togli la cartella dall'elenco"),
          "delete",
          () => void togliDallElenco(ui, v, cartella),
        ),
    );
  }
  const candidato = candidatoIdentita(d.repliche, idInUso(ui, v));
  const g = ui.gestore;
  const puo = gestoreCompleto(g) && typeof g.nuovaIdentita === "function";
  return creaNodo(
    "div",
    { class: "banner banner--attenzione", dataset: { duplicati: d.genere } },
    creaIcona("content_copy"),
    creaNodo(
      "span",
      null,
      traduci(
        "Le repliche {0} hanno la stessa identità: una è stata probabilmente copiata a mano (Finder, Esplora risorse). Due repliche diverse che si credono la stessa confondono «chi l'ha vista e quando». I dati sono al sicuro: basta dare a una delle due un'identità nuova.",
        d.repliche.map((c) => traduci("«{0}»", c.descrizione)).join(", "),
      ),
    ),
    candidato !== null &&
      puo &&
      pulsante(
        traduci("Identità nuova per «{0}»", candidato.descrizione),
        "fingerprint",
        () => void nuovaIdentita(ui, v, candidato),
      ),
  );
}

/** The banners of the duplicate groups among this Bunch's records. */
export function bannerCopieDuplicate(ui: Interfaccia, v: VoceVista): HTMLElement[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || typeof g.duplicati !== "function") return [];
  return g.duplicati(v.id).map((d) => bannerDuplicati(ui, v, d));
}

/** One compact banner per replica that got blocks back from a copy or an old version. */
export function bannerConflitti(ui: Interfaccia, v: VoceVista): HTMLElement[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || typeof g.conflittiRipresi !== "function") return [];
  return g
    .conflittiRipresi(v.id)
    .map((c) =>
      creaNodo(
        "div",
        { class: "banner banner--compatto", dataset: { conflitto: c.idCopia } },
        creaIcona("call_merge"),
        creaNodo(
          "span",
          null,
          origineConflitto(c) === "sovrascritta"
            ? plurale(
                c.ripresi,
                "Su Google Drive una modifica era stata sovrascritta da un altro dispositivo (Google tiene solo l'ultima versione). morvel l'ha ritrovata fra le revisioni e l'ha ripresa ({0} blocco): non manca nulla.",
                "Su Google Drive una modifica era stata sovrascritta da un altro dispositivo (Google tiene solo l'ultima versione). morvel l'ha ritrovata fra le revisioni e l'ha ripresa ({0} blocchi): non manca nulla.",
              )
            : traduci(
                "Trovata una copia in conflitto accanto alla replica: «{0}» (la crea il servizio di sincronizzazione quando riceve due versioni insieme). Il suo contenuto è stato ripreso ({1} blocchi): il Bunch è completo anche senza, puoi cancellarla tu.",
                c.file,
                c.ripresi,
              ),
        ),
      ),
    );
}

/**
 * One compact banner per folder replica kept by Google Drive for desktop,
 * while Drive online can be reached from here; none for a Bunch deleted
 * elsewhere, of which no replica is to be made.
 */
export function bannerDriveDesktop(ui: Interfaccia, v: VoceVista): HTMLElement[] {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.creaSorella || !driveDisponibile()) return [];
  if (lapideDellaVoce(v) !== null) return [];
  return copieDriveDesktop(v, sembraDriveDesktop).map((c) =>
    creaNodo(
      "div",
      { class: "banner banner--compatto", dataset: { driveDesktop: c.id } },
      creaIcona("cloud"),
      creaNodo(
        "span",
        null,
        traduci(
          "«{0}» è nella cartella di Google Drive per il desktop: se due computer scrivono quasi insieme, Google tiene solo l'ultima versione. Conviene una replica su Google Drive online, che morvel scrive con il segnale di occupato e la verifica.",
          c.descrizione,
        ),
      ),
      pulsante(traduci("Passa a Drive online…"), "cloud_upload", () => {
        void passaADriveOnline(ui, v, c);
      }),
    ),
  );
}

/**
 * Makes a replica of the Bunch on Drive online, brings it in line, and only
 * then stops using the folder replica here; its file is never touched.
 */
export async function passaADriveOnline(
  ui: Interfaccia,
  v: VoceVista,
  cartella: CopiaVista,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.creaSorella) return;
  const creaSorella = g.creaSorella.bind(g);
  const nome = v.etichetta + "-online";
  const si = await chiediConferma(
    traduci("Passare a Google Drive online?"),
    traduci(
      "Creo una replica nuova su Google Drive online («{0}»), la allineo, e solo se è allineata smetto di usare su questo computer la replica nella cartella. Il file nella cartella resta: quando anche gli altri computer useranno quella online, cancellalo con «Cancella questa replica…».",
      nomeFileBunch(nome),
    ),
    traduci("Passa a Drive online"),
    false,
    "cloud_upload",
  );
  if (!si) return;
  try {
    const riuscito = await conAvanzamento(
      traduci("Passo a Google Drive online…"),
      async (passo) => {
        passo(traduci("Creo il file su Google Drive."));
        const nuovo = await ui.conGesto(() => creaFileSuDrive(nome));
        passo(traduci("Allineo le repliche."));
        const prima = new Set((g.registro.voce(v.id)?.copie ?? []).map((c) => c.id));
        const esito = await ui.conGesto(() => creaSorella(v.id, nuovo.luogo, nuovo.info));
        const nuova = nuovaAllineata(prima, g.registro.voce(v.id)?.copie ?? [], esito);
        if (nuova === null) return false;
        if (g.dissocia) await g.dissocia(v.id, cartella.id);
        else return false;
        return true;
      },
    );
    ui.avviso(
      riuscito
        ? traduci(
            "Fatto: il Bunch è ora anche su Google Drive online; la replica nella cartella è dissociata qui (non cancellata).",
          )
        : traduci(
            "La replica online è stata creata ma non risulta ancora allineata: la cartella resta in uso. Riprova con «Sincronizza ora».",
          ),
      undefined,
      10_000,
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)), undefined, 10_000);
  }
  ui.ridisegna();
}
