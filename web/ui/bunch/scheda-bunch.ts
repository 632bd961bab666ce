// The card of one Bunch: its state, its replicas and the sisters known
// elsewhere, the small replica map, the warnings, and the card's menu.
// Everything is drawn anew from the registry and the manager's cached state
// on each redraw, so a card never waits on a replica.

import { discoDiPercorso, inApp, inAppAndroid } from "../../engine/luoghi";
import { gestoreCompleto, registroRepliche, type Interfaccia, type VoceVista } from "../guscio";
import {
  apriDialogo,
  apriMenu,
  campo,
  creaIcona,
  creaNodo,
  linguaAttuale,
  plurale,
  pulsanteIcona,
  traduci,
  type VoceMenu,
} from "../kit";
import { agganci, apriBunchDialogo, rigaImpronta } from "./apertura";
import { altezzaStimata } from "./altezza-scheda";
import { valoreChip } from "./date-chip";
import { figuraMappa } from "./disegno-mappa";
import { mappaPigra } from "./mappa-pigra";
import { modelloMappa, type DatiMappa } from "./modello-mappa";
import {
  contestoScheda,
  disegnaChip,
  evidenziaReplica,
  rigaReplica,
  testoSorelle,
} from "./righe-repliche";
import { bannerLapide } from "./banner-lapide";
import { rigaSorella } from "./riga-sorella";
import { driveDisponibile, scegliLuogoSicuro } from "./scelta-luogo";
import { sorelleDi } from "./sorelle-aperte";
import { cancellaBunchDialogo } from "./cancella-bunch";
import { sistemaRepliche } from "./sistema-repliche";
import { bannerFamiglia } from "./banner-famiglia";
import { bannerConflitti, bannerCopieDuplicate, bannerDriveDesktop } from "./banner-copie";
import { bannerIndietro } from "./banner-indietro";
import { fileDiTrasferimentoDialogo, puoFareTrasferimento } from "./file-trasferimento";
import { attivaUtentiDialogo, puoAttivareUtenti, utentiGiaAttivi } from "./attiva-utenti";

export { sorelleDi };
import {
  chipScheda,
  comandiScheda,
  testoReplicaUnica,
  valoriScheda,
  vociScheda,
  type Capacita,
  type VoceScheda,
} from "./valori-scheda";

/**
 * The card's entries served by screens that sit above the Bunch screens:
 * they fill these in when they load, and a card shows an entry only then.
 */
export const agganciScheda: {
  verifica: {
    puo: (ui: Interfaccia) => boolean;
    apri: (ui: Interfaccia, v: VoceVista) => void;
  } | null;
  /** The users line and menu items of the open Bunch, and the panel's join request. */
  utenti: {
    riga: (ui: Interfaccia, v: VoceVista) => HTMLElement | null;
    voci: (ui: Interfaccia, v: VoceVista) => VoceMenu[];
    richiesta: (ui: Interfaccia) => void;
  } | null;
  /** The open Bunch's safety items; null for one the manager cannot serve. */
  sicurezza:
    | ((
        ui: Interfaccia,
        v: VoceVista,
        voce: "controllo-login" | "chiave-recupero" | "cambia-password",
      ) => VoceMenu | null)
    | null;
  depositi: ((ui: Interfaccia) => void) | null;
  deposita: {
    puo: (ui: Interfaccia) => boolean;
    apri: (ui: Interfaccia, v: VoceVista) => void;
  } | null;
  /** The panel's buttons of the file check and the searches, in their order. */
  ricerche: ((ui: Interfaccia) => PulsantePannello[]) | null;
  /** The export choice, given the card's export of the whole encrypted Bunch. */
  esporta: ((ui: Interfaccia, v: VoceVista, esportaBunch?: () => Promise<void>) => void) | null;
} = {
  verifica: null,
  utenti: null,
  sicurezza: null,
  depositi: null,
  deposita: null,
  ricerche: null,
  esporta: null,
};

/** A button of the panel's row that a screen above the Bunch screens serves. */
export interface PulsantePannello {
  testo: string;
  icona: string;
  titolo: string;
  fai: () => void;
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The map's input for one Bunch. */
export function datiMappa(ui: Interfaccia, v: VoceVista): DatiMappa {
  const g = ui.gestore;
  const aperta = g.aperta?.id === v.id;
  const attive = v.copie.filter((c) => !c.dissociata && !c.lapide);
  const ctx = contestoScheda(ui, v);
  return {
    copie: v.copie,
    sorelle: aperta ? sorelleDi(ui, v) : [],
    aperta,
    dispositivo: g.registro.dispositivo,
    nomeDispositivo: g.registro.nomeDispositivo,
    generePiattaforma: inAppAndroid() ? "telefono" : inApp() ? "computer" : "browser",
    ...(aperta && ctx.copiaAttuale ? { copiaInUso: ctx.copiaAttuale } : {}),
    ...(attive.length > 1 && v.copiaPreferita ? { copiaPreferita: v.copiaPreferita } : {}),
  };
}

/** The map full screen; choosing a replica closes it, then highlights. */
export function dialogoMappa(
  ui: Interfaccia,
  v: VoceVista,
  scegli?: (idCopia: string) => void,
): Promise<unknown> {
  let scelta: string | null = null;
  return apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo dialogo--mappa" },
        creaNodo("h2", null, traduci("Repliche di «{0}»", v.etichetta)),
        figuraMappa(
          modelloMappa(datiMappa(ui, v)),
          scegli &&
            ((id) => {
              scelta = id;
              chiudi();
            }),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { pieno: true, etichetta: traduci("Mappa delle repliche") },
  ).then(() => {
    if (scelta !== null) scegli?.(scelta);
  });
}

function pulsante(testo: string, icona: string, fai: () => void, classe = "btn btn--tonale") {
  return creaNodo(
    "button",
    { type: "button", class: classe, onclick: fai },
    creaIcona(icona, "piccola"),
    testo,
  );
}

/** Renames the Bunch on this device only. */
export async function rinominaDialogo(ui: Interfaccia, v: VoceVista): Promise<void> {
  const r = ui.gestore.registro;
  if (!registroRepliche(r)) return;
  const input = creaNodo("input", {
    type: "text",
    value: v.etichetta,
    maxLength: 60,
    autocomplete: "off",
  });
  const nome = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (e: Event) => {
            e.preventDefault();
            chiudi(input.value);
          },
        },
        creaNodo("h2", null, traduci("Rinomina")),
        campo(traduci("Nome su questo dispositivo"), input, {
          aiuto: traduci("Cambia solo il nome mostrato qui; i file non cambiano."),
        }).nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Salva")),
        ),
      ),
    { etichetta: traduci("Rinomina") },
  );
  if (nome === undefined) return;
  try {
    await r.rinomina(v.id, nome);
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

/** A full synchronisation started by the user; the sync panel shows its progress. */
export async function sincronizzaOra(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.riallinea) return;
  const riallinea = g.riallinea.bind(g);
  try {
    const esito = await ui.conGesto(() => riallinea(v.id));
    const ricevuti = (esito?.copie ?? []).reduce((s, c) => s + (c.ricevuti ?? 0), 0);
    ui.avviso(
      esito?.completo
        ? traduci("Tutte le repliche sono allineate ({0} file copiati).", ricevuti)
        : traduci("Allineamento parziale: alcune repliche non rispondono."),
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

/** A new replica of the Bunch in a place the user chooses, synchronised at once. */
export async function nuovaReplica(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.creaSorella) return;
  const creaSorella = g.creaSorella.bind(g);
  const scelto = await scegliLuogoSicuro(ui, "sorella", v.etichetta, v.id);
  if (scelto === null) return;
  try {
    const esito = await ui.conGesto(() => creaSorella(v.id, scelto.luogo, scelto.info));
    ui.avviso(
      esito?.completo
        ? traduci("Replica creata e allineata.")
        : traduci("Replica creata; alcune repliche non sono raggiungibili."),
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

agganci.nuovaReplica = (ui, v) => void nuovaReplica(ui, v);

function capacita(ui: Interfaccia): Capacita {
  const g = ui.gestore;
  return {
    rinomina: registroRepliche(g.registro),
    sincronizza: gestoreCompleto(g) && typeof g.riallinea === "function",
    // The flows below come with the manager members they call.
    creaReplica: gestoreCompleto(g) && typeof g.creaSorella === "function",
    deposita: agganciScheda.deposita?.puo(ui) === true,
    esporta: agganciScheda.esporta !== null,
    sistema: gestoreCompleto(g),
    depositi: agganciScheda.depositi !== null,
    attivaUtenti: puoAttivareUtenti(g),
    utentiAttivi: utentiGiaAttivi(g),
    verifica: agganciScheda.verifica?.puo(ui) === true,
    controlli: agganciScheda.sicurezza !== null,
    cancella: gestoreCompleto(g) && typeof g.cancellaBunch === "function",
  };
}

function voceMenu(ui: Interfaccia, v: VoceVista, voce: VoceScheda): VoceMenu | null {
  switch (voce) {
    case "rinomina":
      return { icona: "edit", testo: traduci("Rinomina"), fai: () => void rinominaDialogo(ui, v) };
    case "sincronizza":
      return {
        icona: "sync",
        testo: traduci("Sincronizza ora"),
        fai: () => void sincronizzaOra(ui, v),
      };
    case "crea-replica":
      return {
        icona: "add_link",
        testo: traduci("Crea una replica"),
        fai: () => void nuovaReplica(ui, v),
      };
    case "verifica":
      return {
        icona: "healing",
        testo: traduci("Verifica e ripara…"),
        fai: () => agganciScheda.verifica?.apri(ui, v),
      };
    case "controllo-login":
    case "chiave-recupero":
    case "cambia-password":
      return agganciScheda.sicurezza?.(ui, v, voce) ?? null;
    case "cancella":
      return {
        icona: "delete_forever",
        testo: traduci("Cancella il Bunch…"),
        pericolo: true,
        separatore: true,
        fai: () => void cancellaBunchDialogo(ui, v),
      };
    case "deposita":
      return {
        icona: "outbox",
        testo: traduci("Deposita un file senza aprire…"),
        separatore: true,
        fai: () => agganciScheda.deposita?.apri(ui, v),
      };
    case "depositi":
      return {
        icona: "move_to_inbox",
        testo: traduci("Depositi ricevuti"),
        fai: () => agganciScheda.depositi?.(ui),
      };
    case "esporta":
      return {
        icona: "ios_share",
        testo: traduci("Esporta…"),
        fai: () =>
          agganciScheda.esporta?.(
            ui,
            v,
            puoFareTrasferimento(ui.gestore) ? () => fileDiTrasferimentoDialogo(ui, v) : undefined,
          ),
      };
    case "sistema":
      return {
        icona: "account_tree",
        testo: traduci("Sistema le repliche…"),
        fai: () => void sistemaRepliche(ui, v),
      };
    case "attiva-utenti":
      return {
        icona: "fingerprint",
        testo: traduci("Attiva gli utenti (prova)…"),
        fai: () => void attivaUtentiDialogo(ui, v),
      };
    default:
      return null;
  }
}

const dopoUtenti: ReadonlySet<VoceScheda> = new Set<VoceScheda>([
  "verifica",
  "controllo-login",
  "chiave-recupero",
  "cambia-password",
  "cancella",
]);

/** The card of one Bunch. */
export function schedaBunch(ui: Interfaccia, v: VoceVista): HTMLElement {
  const ctx = contestoScheda(ui, v);
  const x = valoriScheda(v, ctx);
  const cmd = comandiScheda(x, v);
  const chip = chipScheda(x);
  // The users items come right after "Attiva gli utenti (prova)…", before the check.
  const elenco = vociScheda(x, capacita(ui));
  const taglio = elenco.findIndex((voce) => dopoUtenti.has(voce));
  const menu = (parte: VoceScheda[]) =>
    parte.map((voce) => voceMenu(ui, v, voce)).filter((m): m is VoceMenu => m !== null);
  const voci = [
    ...menu(taglio < 0 ? elenco : elenco.slice(0, taglio)),
    ...(agganciScheda.utenti?.voci(ui, v) ?? []),
    ...menu(taglio < 0 ? [] : elenco.slice(taglio)),
  ];
  // Sisters elsewhere: those no record here carries the identity of, dead ones included.
  const identita = new Set(v.copie.map((c) => c.idGlobale).filter(Boolean));
  const altrove = x.aperto ? sorelleDi(ui, v).filter((s) => !identita.has(s.id)) : [];
  let scheda: HTMLElement | null = null;
  const evidenzia = (id: string) => {
    if (scheda) evidenziaReplica(scheda, id);
  };
  const unica = cmd.unica ? x.attive[0] : undefined;
  const puoCreare = capacita(ui).creaReplica;
  scheda = creaNodo(
    "article",
    {
      class: "card card--bunch",
      dataset: { bunch: v.id },
      style: { containIntrinsicSize: `auto ${altezzaStimata(v.copie, cmd)}px` },
    },
    creaNodo(
      "div",
      { class: "card__testa" },
      creaNodo("span", { class: "avatar" }, creaIcona(x.aperto ? "lock_open" : "lock")),
      creaNodo(
        "div",
        { class: "card__nomi" },
        creaNodo("h3", { class: "card__titolo", title: v.etichetta }, v.etichetta),
        rigaImpronta(v.id),
      ),
      creaNodo(
        "div",
        { class: "card__comandi" },
        cmd.mappa &&
          pulsanteIcona("hub", traduci("Mappa delle repliche"), () => {
            void dialogoMappa(ui, v, evidenzia);
          }),
        voci.length > 0 &&
          pulsanteIcona("more_vert", traduci("Altre azioni per {0}", v.etichetta), (e) =>
            apriMenu(e.currentTarget as HTMLElement, voci),
          ),
      ),
    ),
    creaNodo(
      "div",
      { class: "riga-stato" },
      disegnaChip(chip, false, "chip stato"),
      creaNodo(
        "span",
        { class: "chip" },
        plurale(x.attive.length, "{0} replica attiva", "{0} repliche attive"),
      ),
      v.ultimaApertura &&
        creaNodo(
          "span",
          { class: "chip" },
          traduci("aperto {0}", valoreChip(v.ultimaApertura, false, linguaAttuale())),
        ),
    ),
    agganciScheda.utenti?.riga(ui, v),
    cmd.apri &&
      creaNodo(
        "div",
        { class: "card__azioni" },
        pulsante(
          traduci("Apri"),
          "lock_open",
          () => void apriBunchDialogo(ui, v),
          "btn btn--pieno",
        ),
      ),
    creaNodo(
      "div",
      { class: "card__corpo" },
      creaNodo(
        "div",
        { class: "card__repliche" },
        creaNodo("h4", { class: "card__sottotitolo" }, traduci("Repliche")),
        creaNodo(
          "ul",
          { class: "elenco-repliche" },
          v.copie.map((c) => rigaReplica(ui, v, c)),
        ),
        altrove.length > 0 &&
          creaNodo(
            "details",
            { class: "sorelle" },
            creaNodo("summary", null, testoSorelle(altrove.length)),
            creaNodo(
              "p",
              { class: "sorelle__nota" },
              traduci(
                "Il Bunch ricorda anche le repliche che questo dispositivo non raggiunge: ecco dove sono state viste.",
              ),
            ),
            creaNodo(
              "ul",
              { class: "elenco-repliche" },
              altrove.map((s) => rigaSorella(ui, v, s, ctx.ora)),
            ),
          ),
      ),
      cmd.mappa &&
        creaNodo("div", { class: "card__mappa" }, mappaPigra(datiMappa(ui, v), evidenzia)),
    ),
    bannerLapide(ui, v),
    bannerFamiglia(ui, v),
    bannerIndietro(ui, v.id),
    bannerCopieDuplicate(ui, v),
    bannerConflitti(ui, v),
    bannerDriveDesktop(ui, v),
    unica &&
      creaNodo(
        "div",
        { class: "banner banner--attenzione" },
        creaIcona("warning"),
        creaNodo(
          "span",
          null,
          traduci(testoReplicaUnica(unica, discoDiPercorso, driveDisponibile())),
        ),
        puoCreare &&
          pulsante(traduci("Crea una replica"), "add_link", () => void nuovaReplica(ui, v)),
      ),
    (cmd.vaiBlocca || (cmd.nuovaReplica && puoCreare)) &&
      creaNodo(
        "div",
        { class: "card__azioni" },
        cmd.vaiBlocca && pulsante(traduci("Vai ai login"), "key", () => ui.vai("#/login")),
        cmd.vaiBlocca &&
          pulsante(traduci("Blocca"), "lock", () => {
            ui.gestore.chiudi();
            ui.ridisegna();
          }),
        cmd.nuovaReplica &&
          puoCreare &&
          pulsante(traduci("Nuova replica"), "add_link", () => void nuovaReplica(ui, v)),
      ),
  );
  return scheda;
}
