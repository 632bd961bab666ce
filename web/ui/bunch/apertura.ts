// The three ways a Bunch becomes usable on this device: the open dialog,
// the new-Bunch form followed by the place choice, and the adding of a
// replica that already exists somewhere.

import { ErroreAltriAccessi, ErroreCassaforte } from "../../engine/base";
import { robustezza } from "../../engine/cripto";
import { inApp } from "../../engine/luoghi";
import { TESTO_LAPIDI_APRI } from "../../engine/sincronia";
import {
  bunchConImpronta,
  conservaPassword,
  dimenticaPassword,
  leggiPassword,
  nomeBiometria,
  statoBiometria,
} from "../../integrations";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import {
  apriDialogo,
  avvisoPassword,
  campo,
  chiediConferma,
  conAvanzamento,
  creaIcona,
  creaNodo,
  pulsanteIcona,
  mostraPassword,
  plurale,
  pulsanteMostraPassword,
  segnaErrore,
  traduci,
} from "../kit";
import { fraseCasuale } from "../login";
import { consiglioTradotto } from "./consigli-password";
import { improntaDi } from "./impronte";
import { indietroDi, testoIndietro } from "./banner-indietro";
import { testoCreazioneFallita } from "./errore-creazione";
import { scegliLuogoSicuro } from "./scelta-luogo";
import { mostraProblemi, problemiMostrati, testoProblemi } from "./problemi-apertura";
import { arrivatoDaFuori, fotoElenco, ridisegnoNecessario } from "./ridisegno-apertura";
import { SEGNO_APERTO, SEGNO_INVIO, segnaFase } from "./segni-sblocco";

/**
 * The biometric unlock glue: the password kept in the system's secret store,
 * handed back after the system verifies the user. Tests put their own here;
 * without it the open dialog offers only the typed password.
 */
export interface GancioImpronta {
  statoBiometria(): Promise<{ disponibile: boolean; tipo?: string }>;
  bunchConImpronta(): readonly string[];
  leggiPassword(id: string, motivo: string): Promise<string | null>;
  conservaPassword(id: string, password: string, motivo: string): Promise<void>;
  dimenticaPassword(ids?: readonly string[]): Promise<void>;
  nomeBiometria(tipo?: string): string;
}

const gancioBiometria: GancioImpronta = {
  statoBiometria,
  bunchConImpronta,
  leggiPassword,
  conservaPassword,
  dimenticaPassword,
  nomeBiometria,
};

export const agganci: {
  impronta: GancioImpronta | null;
  /** The recovery-key opening; answers true when the Bunch opened. */
  recupero: ((ui: Interfaccia, voce: VoceVista) => Promise<boolean>) | null;
  /** The new-replica flow, offered by the snackbar after a creation. */
  nuovaReplica: ((ui: Interfaccia, voce: VoceVista) => void) | null;
  /** The received-deposits dialog, offered by the notice after an opening. */
  depositiRicevuti: ((ui: Interfaccia, esiti: readonly unknown[]) => void) | null;
  /** The replica procedure, opened once after an opening when the family needs it. */
  procedura: ((ui: Interfaccia) => void) | null;
} = {
  impronta: gancioBiometria,
  recupero: null,
  nuovaReplica: null,
  depositiRicevuti: null,
  procedura: null,
};

/** How long an opening waits before its progress bar starts moving. */
const RITARDO_BARRA_MS = 600;

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

function gestore(ui: Interfaccia): GestoreCompleto {
  if (!gestoreCompleto(ui.gestore)) throw new Error(traduci("Il motore non è pronto."));
  return ui.gestore;
}

/**
 * Settles once the screen asked for now has been drawn and painted: the
 * route's change comes in a task of its own, and a timer queued from the
 * next frame's callback runs after that frame's paint. A hidden window
 * paints no frame: after a second the work starts anyway, so that it never
 * waits for the window to be shown again.
 */
function dopoIlPrimoQuadro(): Promise<void> {
  return new Promise((ok) => {
    setTimeout(ok, 1000);
    setTimeout(() => {
      if (typeof requestAnimationFrame !== "function") ok();
      else requestAnimationFrame(() => setTimeout(ok, 0));
    }, 0);
  });
}

/** The fingerprint line of a Bunch: the same on two devices means the same Bunch. */
export function rigaImpronta(id: string): HTMLElement {
  return creaNodo(
    "p",
    {
      class: "impronta mono",
      title: traduci(
        "Impronta del Bunch: se è uguale su due dispositivi, è lo stesso Bunch. Non è segreta.",
      ),
    },
    creaIcona("fingerprint", "piccola"),
    improntaDi(id),
  );
}

/** Opens a registered Bunch with its password; on success the route becomes the logins. */
export async function apriBunchDialogo(ui: Interfaccia, voce: VoceVista): Promise<void> {
  const g = gestore(ui);
  const titolo = traduci("Apri «{0}»", voce.etichetta);
  const impronta = ui.imp.biometria ? agganci.impronta : null;
  const input = creaNodo("input", {
    type: "password",
    name: "password",
    autocomplete: "current-password",
    required: true,
    autofocus: true,
    spellcheck: false,
  });
  const { nodo: gruppo, aiuto } = campo(traduci("Password del Bunch"), input, {
    stato: true,
    accanto: pulsanteMostraPassword(input),
  });
  const barra = creaNodo("div", { class: "avanzamento", hidden: true, role: "progressbar" });
  const pulsanteApri = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno" },
    traduci("Apri"),
  );
  const pulsanteImpronta = creaNodo(
    "button",
    { type: "button", class: "btn btn--tonale", hidden: true },
    creaIcona("fingerprint"),
    creaNodo("span", null, traduci("Usa l'impronta")),
  );
  let daImpronta = false;
  let digitata: string | null = null;
  // Past the likeliest groups of access blocks the engine stops and says how
  // many are left: trying them all is the user's choice, as it takes time.
  let tuttiGliAccessi = false;
  const pulsanteTutti = creaNodo(
    "button",
    { type: "button", class: "btn btn--tonale", hidden: true },
    traduci("Prova tutti"),
  );
  // "Annulla" while the password is checked abandons the opening: the
  // manager wipes the derived key and opens nothing.
  const annulla = new AbortController();
  // While the password is typed, the key derivation gets ready, so that it
  // runs warm once the password is sent; the memory it takes goes back when
  // the dialog closes without an opening.
  const fineAttesa = g.preparaApertura?.(voce.id);
  // The work after the opening (the replicas' synchronisation, the deposits)
  // waits for the list's first frame: the Bunch shows without sharing the
  // page's thread with it.
  let avviaSottofondo = (): void => undefined;
  const avvio = new Promise<void>((ok) => (avviaSottofondo = ok));
  // The list as the screen first drew it, and the count of what had come
  // from the replicas: the work after the opening draws the list again only
  // if something came and changed it.
  let foto: string | null = null;
  let arrivati: number | undefined;
  // The bar takes its place at once but moves only once the wait has lasted:
  // most openings end before, and where the window is painted in software its
  // animation slows the very derivation it waits for, and the list's first
  // frame after it.
  let timerBarra: ReturnType<typeof setTimeout> | undefined;
  const aperto = await apriDialogo<boolean>(
    (chiudi, d) => {
      const modulo: HTMLFormElement = creaNodo("form", {
        class: "dialogo",
        novalidate: true,
        onsubmit: (e: Event) => {
          e.preventDefault();
          void invia();
        },
      });
      const occupato = (si: boolean) => {
        if (si) d.dataset["occupato"] = "1";
        else delete d.dataset["occupato"];
        input.disabled = si;
        pulsanteApri.disabled = si;
        barra.hidden = !si;
        clearTimeout(timerBarra);
        barra.dataset["attesa"] = "1";
        if (si) timerBarra = setTimeout(() => delete barra.dataset["attesa"], RITARDO_BARRA_MS);
      };
      const invia = async () => {
        if (input.value === "" || pulsanteApri.disabled) return;
        occupato(true);
        segnaErrore(gruppo, false);
        aiuto.textContent = traduci("Verifico la password…");
        const password = input.value;
        segnaFase(SEGNO_INVIO);
        try {
          await ui.conGesto(() =>
            g.apri(voce.id, password, null, {
              sottofondo: true,
              // In the web app a gesture's work waits for the background jobs
              // (they may still ask for a sign-in): held back until the
              // dialog closes, they would hold up the dialog itself.
              ...(inApp() ? { avvio } : {}),
              confermaFondatore: confermaFondatore,
              tuttiGliAccessi,
              segnale: annulla.signal,
              dopo: () => avvisiDopoApertura(ui, foto, arrivati),
            }),
          );
          segnaFase(SEGNO_APERTO);
          digitata = daImpronta ? null : password;
          input.value = "";
          chiudi(true);
        } catch (e) {
          if (annulla.signal.aborted) return;
          // Tombstones stand where the Bunch was and nothing reached holds
          // it: no password opens it. The card now shows the tombstone, its
          // check and the removal from the list; the dialog makes way.
          if (e instanceof ErroreCassaforte && e.message === TESTO_LAPIDI_APRI) {
            input.value = "";
            chiudi(false);
            ui.avviso(e.message, undefined, 10_000);
            ui.ridisegna();
            return;
          }
          segnaErrore(gruppo, true);
          aiuto.textContent =
            e instanceof ErroreCassaforte ? e.message : traduci("Errore: {0}", messaggio(e));
          pulsanteTutti.hidden = !(e instanceof ErroreAltriAccessi);
          if (daImpronta && impronta) {
            daImpronta = false;
            input.value = "";
            pulsanteImpronta.hidden = true;
            await impronta.dimenticaPassword([voce.id]).catch(() => undefined);
            aiuto.textContent = traduci(
              "La password conservata per l'impronta non apre più il Bunch (cambiata altrove?): scrivi quella attuale.",
            );
          }
          occupato(false);
          input.select();
          input.focus();
        }
      };
      pulsanteTutti.addEventListener("click", () => {
        tuttiGliAccessi = true;
        pulsanteTutti.hidden = true;
        void invia();
      });
      input.addEventListener("keyup", (e) => {
        const attivo = e.getModifierState?.("CapsLock") === true;
        const avviso = traduci("Attenzione: il blocco maiuscole è attivo.");
        if (attivo) aiuto.textContent = avviso;
        else if (aiuto.textContent === avviso) aiuto.textContent = " ";
      });
      if (impronta && impronta.bunchConImpronta().includes(voce.id)) {
        const tenta = async () => {
          try {
            const p = await impronta.leggiPassword(voce.id, traduci("Apri «{0}»", voce.etichetta));
            if (p === null) {
              input.focus();
              return;
            }
            input.value = p;
            daImpronta = true;
            void invia();
          } catch (e) {
            pulsanteImpronta.hidden = true;
            const t = messaggio(e);
            aiuto.textContent = t.includes("manca")
              ? traduci(
                  "La password conservata per l'impronta non c'è più: scrivila; la riconservo.",
                )
              : traduci("Impronta non disponibile: {0}", t);
          }
        };
        pulsanteImpronta.addEventListener("click", () => void tenta());
        void impronta.statoBiometria().then((s) => {
          if (!s.disponibile) return;
          const nome = impronta.nomeBiometria(s.tipo);
          pulsanteImpronta.hidden = false;
          if (nome !== "")
            pulsanteImpronta.lastElementChild!.textContent = traduci("Usa {0}", traduci(nome));
          setTimeout(() => void tenta(), 150);
        });
      }
      const recupero = agganci.recupero;
      modulo.append(
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("lock")),
        creaNodo("h2", null, titolo),
        rigaImpronta(voce.id),
        gruppo,
        creaNodo("p", null, pulsanteTutti),
        creaNodo("p", null, pulsanteImpronta),
        avvisoPassword(),
        barra,
        recupero === null
          ? ""
          : creaNodo(
              "button",
              {
                type: "button",
                class: "btn btn--testo",
                onclick: () => {
                  chiudi(false);
                  void recupero(ui, voce).then((ok) => {
                    if (ok) ui.vai("#/login");
                  });
                },
              },
              creaIcona("key"),
              traduci("Ho dimenticato la password: chiave di recupero"),
            ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                annulla.abort();
                chiudi(false);
              },
            },
            traduci("Annulla"),
          ),
          pulsanteApri,
        ),
      );
      return modulo;
    },
    { etichetta: titolo },
  );
  clearTimeout(timerBarra);
  fineAttesa?.(aperto === true);
  if (aperto !== true) {
    avviaSottofondo();
    annulla.abort();
    return;
  }
  ui.vai("#/login");
  void dopoIlPrimoQuadro().then(() => {
    foto = fotoElenco(g.aperta);
    arrivati = g.segmentiArrivati;
    avviaSottofondo();
  });
  if (digitata !== null) await ricordaPerImpronta(ui, voce, digitata);
}

/** After an opening with a typed password: keeps it for biometric unlock when wanted and possible. */
export async function ricordaPerImpronta(
  ui: Interfaccia,
  voce: VoceVista,
  password: string,
): Promise<void> {
  const impronta = agganci.impronta;
  if (!ui.imp.biometria || impronta === null) return;
  if (impronta.bunchConImpronta().includes(voce.id)) return;
  try {
    const s = await impronta.statoBiometria();
    if (!s.disponibile) return;
    await impronta.conservaPassword(
      voce.id,
      password,
      traduci("Conferma per aprire «{0}» con l'impronta", voce.etichetta),
    );
    const nome = impronta.nomeBiometria(s.tipo);
    ui.avviso(
      nome === ""
        ? traduci("Da ora «{0}» si apre con l'impronta.", voce.etichetta)
        : traduci("Da ora «{0}» si apre con {1}.", voce.etichetta, traduci(nome)),
    );
  } catch (e) {
    ui.avviso(traduci("Password non conservata per l'impronta: {0}", messaggio(e)));
  }
}

/**
 * Called when the background work after an opening has ended; `foto` is the
 * open Bunch's list as the screens were drawn from it, if known, and
 * `arrivati` the manager's count of segments come from the replicas then.
 */
export function avvisiDopoApertura(
  ui: Interfaccia,
  foto: string | null = null,
  arrivati?: number,
): void {
  if (!gestoreCompleto(ui.gestore)) return;
  const g = ui.gestore;
  const indietro = g.aperta ? indietroDi(ui, g.aperta.id) : null;
  const depositi = g.ultimiDepositi as ReadonlyArray<{
    creati?: unknown[];
    aggiornati?: unknown[];
  }>;
  // Deposits that would change logins already there are never applied
  // unasked: the notice says how many wait for the owner's word.
  const attesa = g.depositiDaConfermare ?? [];
  const altri = g.altriDepositiInAttesa ?? 0;
  const problemi = problemiMostrati(g.problemiDopoApertura ?? []);
  const parti: string[] = [];
  if (problemi.length > 0) parti.push(testoProblemi(problemi));
  if (depositi.length > 0) {
    const creati = depositi.reduce((s, d) => s + (d.creati?.length ?? 0), 0);
    const aggiornati = depositi.reduce((s, d) => s + (d.aggiornati?.length ?? 0), 0);
    parti.push(
      plurale(
        depositi.length,
        "Applicato {0} deposito: {1}, {2}.",
        "Applicati {0} depositi: {1}, {2}.",
        plurale(creati, "1 login creato", "{0} login creati"),
        plurale(aggiornati, "{0} aggiornato", "{0} aggiornati"),
      ),
    );
  }
  if (attesa.length > 0)
    parti.push(
      plurale(
        attesa.length,
        "{0} deposito aspetta la tua conferma: cambierebbe login che ci sono già.",
        "{0} depositi aspettano la tua conferma: cambierebbero login che ci sono già.",
      ),
    );
  if (altri > 0)
    parti.push(
      plurale(
        altri,
        "Un altro deposito aspetta nella cartella.",
        "Altri {0} depositi aspettano nella cartella.",
      ),
    );
  const mostra = agganci.depositiRicevuti;
  const vediDepositi =
    mostra !== null && (depositi.length > 0 || attesa.length > 0 || altri > 0)
      ? () => mostra(ui, depositi)
      : null;
  const dettagli =
    problemi.length > 0
      ? { testo: traduci("Dettagli"), fai: () => void mostraProblemi(problemi, vediDepositi) }
      : vediDepositi && { testo: traduci("Dettagli"), fai: vediDepositi };
  if (indietro !== null) {
    // A Bunch found put back in time comes first: what was lost, and what
    // this device gave back. The Bunch's card keeps saying it until read;
    // the deposits have their own screen.
    ui.avviso(testoIndietro(indietro), undefined, 20_000);
  } else if (parti.length > 0) {
    // What failed is read with more care than what arrived: it stays longer.
    ui.avviso(parti.join(" "), dettagli ?? undefined, problemi.length > 0 ? 20_000 : 10_000);
  } else if (g.ultimoAllineamento && g.ultimoAllineamento.completo === false) {
    ui.avviso(traduci("Aperto. Alcune repliche non sono raggiungibili: riproverò da solo."));
  }
  const annunciato = parti.length > 0;
  const arrivato = arrivatoDaFuori(arrivati, g.segmentiArrivati);
  if (ridisegnoNecessario(foto, g.aperta, annunciato, arrivato)) ui.ridisegna();
  agganci.procedura?.(ui);
}

interface DatiNuovoBunch {
  etichetta: string;
  password: string;
}

/** What a failed creation gives back to the form: the user's input and what failed. */
interface RitornoNuovoBunch extends DatiNuovoBunch {
  errore: string;
}

/**
 * The new-Bunch form: the name and the password twice, behind the strength
 * gate. After a failed creation it comes back filled as the user left it,
 * with the failure on top.
 */
function moduloNuovoBunch(
  ui: Interfaccia,
  ritorno?: RitornoNuovoBunch,
): Promise<DatiNuovoBunch | undefined> {
  const titolo = traduci("Nuovo Bunch");
  const iniziale = traduci(
    "Almeno 12 caratteri. Una frase lunga e insolita è facile da ricordare e difficile da indovinare.",
  );
  const nome = creaNodo("input", {
    type: "text",
    name: "nome",
    maxLength: 60,
    autofocus: true,
    autocomplete: "off",
    value:
      ritorno?.etichetta ??
      (ui.gestore.registro.cassaforti().length === 0 ? traduci("Personale") : ""),
  });
  const password = creaNodo("input", {
    type: "password",
    name: "password",
    autocomplete: "new-password",
    spellcheck: false,
    value: ritorno?.password ?? "",
  });
  const ripeti = creaNodo("input", {
    type: "password",
    name: "ripeti",
    autocomplete: "new-password",
    spellcheck: false,
    value: ritorno?.password ?? "",
  });
  const capito = creaNodo("input", {
    type: "checkbox",
    name: "capito",
    checked: ritorno !== undefined,
  });
  const occhio = pulsanteMostraPassword(password);
  const misuratore = creaNodo(
    "div",
    { class: "misuratore", dataset: { livello: 0, vuoto: 1 }, "aria-hidden": "true" },
    [0, 1, 2, 3, 4].map(() => creaNodo("span")),
  );
  const avanti = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Avanti"),
  );
  const gNome = campo(traduci("Nome"), nome, {
    aiuto: traduci(
      "Il nome si vede anche senza password (è scritto in chiaro nel file morvel.json).",
    ),
  });
  const gPassword = campo(traduci("Password del Bunch"), password, {
    aiuto: iniziale,
    stato: true,
    accanto: [
      occhio,
      pulsanteIcona("casino", traduci("Suggerisci una password"), () => {
        const proposta = fraseCasuale();
        password.value = proposta;
        ripeti.value = proposta;
        mostraPassword(password, occhio, true);
        aggiorna();
        gPassword.aiuto.textContent = traduci(
          "Proposta: {0} bit. Scrivila subito su carta e conservala in un posto sicuro.",
          robustezza(proposta).bit,
        );
      }),
    ],
  });
  gPassword.nodo.insertBefore(misuratore, gPassword.aiuto);
  const gRipeti = campo(traduci("Ripeti la password"), ripeti, { stato: true });
  function aggiorna(): void {
    const p = password.value;
    const r = robustezza(p);
    misuratore.dataset["livello"] = String(p === "" ? 0 : r.livello);
    if (p === "") misuratore.dataset["vuoto"] = "1";
    else delete misuratore.dataset["vuoto"];
    gPassword.aiuto.textContent =
      p === ""
        ? iniziale
        : r.forte
          ? traduci("Robusta ({0} bit stimati).", r.bit)
          : plurale(
              r.bit,
              "Ancora debole (1 bit): {1}",
              "Ancora debole ({0} bit): {1}",
              r.consigli.map(consiglioTradotto).join(" "),
            );
    const diverse = ripeti.value !== "" && ripeti.value !== p;
    gRipeti.aiuto.textContent = diverse ? traduci("Le due password non coincidono.") : " ";
    segnaErrore(gRipeti.nodo, diverse);
    avanti.disabled = !(
      r.forte &&
      p === ripeti.value &&
      capito.checked &&
      nome.value.trim() !== ""
    );
  }
  for (const i of [nome, password, ripeti]) i.addEventListener("input", aggiorna);
  capito.addEventListener("change", aggiorna);
  if (ritorno !== undefined) aggiorna();
  return apriDialogo<DatiNuovoBunch>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo modulo",
          novalidate: true,
          onsubmit: (e: Event) => {
            e.preventDefault();
            if (avanti.disabled) return;
            chiudi({ etichetta: nome.value.trim(), password: password.value });
          },
        },
        creaNodo("h2", null, titolo),
        ritorno !== undefined &&
          creaNodo("p", { class: "banner banner--errore", role: "alert" }, ritorno.errore),
        gNome.nodo,
        gPassword.nodo,
        gRipeti.nodo,
        avvisoPassword(),
        creaNodo(
          "label",
          { class: "spunta" },
          capito,
          creaNodo(
            "span",
            null,
            traduci(
              "Ho capito: se dimentico questa password nessuno — neanche l'app — potrà recuperare i dati.",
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
          avanti,
        ),
      ),
    { etichetta: titolo, pieno: true },
  );
}

/** Creates a Bunch: the form, the place choice, then the creation; the new Bunch is left open. */
export async function nuovoBunch(ui: Interfaccia): Promise<void> {
  const g = gestore(ui);
  let ritorno: RitornoNuovoBunch | undefined;
  // A failed creation (a folder the user cannot write, a full disk) brings
  // the form back as it was, so that nothing typed is lost.
  for (;;) {
    const dati = await moduloNuovoBunch(ui, ritorno);
    ritorno = undefined;
    if (dati === undefined) return;
    const scelto = await scegliLuogoSicuro(ui, "crea", dati.etichetta);
    if (scelto === null) return;
    try {
      const voce = await conAvanzamento(
        traduci("Creo il Bunch «{0}»…", dati.etichetta),
        (passo) => {
          passo(
            scelto.info.tipo === "drive"
              ? traduci("Cifro e scrivo il Bunch su Google Drive: può volerci qualche secondo.")
              : traduci("Cifro e scrivo il Bunch."),
          );
          return g.crea(scelto.luogo, scelto.info, dati.etichetta, dati.password);
        },
      );
      dati.password = "";
      const nuova = agganci.nuovaReplica;
      ui.avviso(
        traduci("Bunch «{0}» creato e aperto.", voce.etichetta),
        nuova ? { testo: traduci("Nuova replica"), fai: () => nuova(ui, voce) } : undefined,
        8000,
      );
      ui.vai("#/login");
      return;
    } catch (e) {
      ritorno = {
        ...dati,
        errore: testoCreazioneFallita(messaggio(e), scelto.info.descrizione),
      };
      dati.password = "";
    }
  }
}

/** Adds a replica found in a place: a new Bunch here, or a sister of a known one. */
export async function aggiungiReplicaEsistente(ui: Interfaccia): Promise<void> {
  const g = gestore(ui);
  const scelto = await scegliLuogoSicuro(ui, "aggiungi", "");
  if (scelto === null) return;
  try {
    const r = await ui.conGesto(() => g.aggiungiEsistente(scelto.luogo, scelto.info));
    if (r.esito === "lapide") {
      ui.avviso(
        traduci(
          "Questa replica di «{0}» è già nota qui e contiene la lapide del Bunch: è stato cancellato, non la riaggiungo.",
          r.voce.etichetta,
        ),
        undefined,
        10_000,
      );
    } else if (r.esito === "dissociata") {
      ui.avviso(
        traduci(
          "Questa replica di «{0}» è già nota qui, ma dissociata: riassociala dal suo Bunch.",
          r.voce.etichetta,
        ),
        undefined,
        10_000,
      );
    } else if (r.esito === "presente") {
      ui.avviso(
        traduci(
          "Questo luogo è già una replica di «{0}»: non c'è nulla da aggiungere.",
          r.voce.etichetta,
        ),
        undefined,
        10_000,
      );
    } else if (r.sorella) {
      ui.avviso(
        traduci("Aggiunta come replica di «{0}» e allineata.", r.voce.etichetta),
        undefined,
        10_000,
      );
    } else {
      ui.avviso(
        traduci(
          "Bunch «{0}» aggiunto (impronta {1}): aprilo con la sua password.",
          r.voce.etichetta,
          improntaDi(r.voce.id),
        ),
        undefined,
        10_000,
      );
    }
    ui.ridisegna();
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
}

/**
 * The first opening of a shared Bunch on this device: the user compares the
 * founder's fingerprint, read aloud by who invited them, with this one.
 */
export function confermaFondatore(impronta: string): Promise<boolean> {
  return chiediConferma(
    traduci("Primo ingresso: controlla il fondatore"),
    traduci(
      "Chiedi a chi ti ha invitato di leggerti a voce l'impronta del fondatore (la vede fra gli utenti del Bunch). Deve essere IDENTICA a questa: {0}. Se è diversa non aprire: qualcuno potrebbe aver sostituito il tuo accesso.",
      impronta,
    ),
    traduci("È identica: apri"),
    false,
    "fingerprint",
  );
}
