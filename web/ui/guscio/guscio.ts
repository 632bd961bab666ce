// The app shell: the one object that holds the page together. It owns the
// frame (top bar, navigation, main area, action button, snackbar), the
// routes, auto-lock, the clipboard, the user-gesture scope, the keyboard
// shortcuts and the exit handshake with the native host. It draws the help
// and the settings itself; every other route is drawn by the screens it is
// given at boot (`Schermi`), which get it, as `Interfaccia`, as their first
// argument.

import { inApp, inAppAndroid } from "../../engine/luoghi";
import {
  aggiornaAutofill,
  ascoltaBrowser,
  importaDaAutofill,
  prorogaAutofill,
} from "../../integrations";
import { ancoreDi, disegnaManuale, idDi, manualeDi, trovaAncora } from "../help";
import {
  apriMenu,
  avanzamentoInCorso,
  chiudiMenu,
  chiediConferma,
  creaIcona,
  creaNodo,
  impostaLingua,
  linguaAttuale,
  menuAperto,
  plurale,
  pulsanteIcona,
  sostituisciFigli,
  traduci,
  type Figlio,
  type VoceMenu,
} from "../kit";
import { appuntiDelBrowser, svuotaSeAncora, type Appunti } from "./appunti";
import { prendiAvvisoDopoBlocco, rinnovaDopoBlocco, rinnovaNellOspite } from "./rinnovo-blocco";
import type { FabbricaVista, GestoreVista, VoceVista } from "./contratti";
import {
  leggiImpostazioni,
  salvaImpostazioni,
  testoBloccoInattivo,
  type Impostazioni,
} from "./impostazioni";
import type {
  AzioneAvviso,
  Interfaccia,
  ModuloInSospeso,
  Schermi,
  SchermoRotta,
  VoceMenuSchermi,
} from "./interfaccia";
import { comandoEsci, suRichiestaChiusura } from "./ospite";
import {
  frammentoLeggibile,
  hashDi,
  rottaCambiata,
  rottaDi,
  type Rotta,
  type Vista,
} from "./rotte";
import { PannelloSync } from "./pannello-sync";
import { collocaAvviso } from "./posto-avviso";
import { guscioTelefono } from "./telefono-guscio";
import { guscioPonte } from "./ponte-guscio";
import { apertaDi, editorNegato } from "./editor-negato";
import { vistaImpostazioni } from "./vista-impostazioni";
import { chiediUscita } from "./dialogo-uscita";
import { pulsanteSincronia, vociNavigazione } from "./cornice";
import { campoDiTesto, mostraScorciatoie } from "./scorciatoie";

/** Checks for auto-lock run this often, for the life of the page. */
export const INTERVALLO_BLOCCO_MS = 15_000;

function archivioLocale(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export class Guscio implements Interfaccia {
  imp: Impostazioni = leggiImpostazioni();
  rotta: Rotta = { vista: "cassaforti" };
  guardia: (() => boolean) | null = null;
  /** The form behind `guardia`, when it can name and save its work. */
  private moduloInSospeso: ModuloInSospeso | null = null;
  ultimoMovimento = Date.now();
  /** The floating synchronisation panel, made at start. */
  pannelloSync: PannelloSync | null = null;
  uscitaRichiesta = false;
  /** True while a close runs the pending synchronisation before deciding. */
  private chiusuraInCorso = false;
  /** A shortcut asked for the search box: it gets the focus after the next route's redraw. */
  private ricercaDopoRotta = false;
  readonly elTop = creaNodo("header", { class: "top" });
  /** What the top bar and the navigation were last drawn from. */
  private statoTop = "";
  private statoNav = "";
  readonly elNav = creaNodo("nav", {
    class: "nav",
    "aria-label": traduci("Navigazione principale"),
  });
  readonly elMain = creaNodo("main", { class: "main", id: "contenuto", tabIndex: -1 });
  readonly elFab = creaNodo("div");
  elSnack: HTMLElement | null = null;
  gestiAperti = 0;
  private schermoAttuale = new AbortController();
  /** Where copied values go; the desktop app may plug in a host-side clipboard. */
  appunti: Appunti = appuntiDelBrowser;
  /** Copied secrets not cleared yet: a lock clears them at once. */
  private readonly segretiCopiati = new Set<string>();
  /** The clearing a lock started; it settles once every copied secret was handled. */
  svuotamentoAlBlocco: Promise<void> = Promise.resolve();
  /** Stops the wait for the page's reload after the last lock. */
  private fermaRinnovo: (() => void) | null = null;

  constructor(
    readonly gestore: GestoreVista,
    readonly fabbrica: FabbricaVista,
    private readonly schermi: readonly Schermi[] = [],
  ) {}

  larga(): boolean {
    return window.innerWidth >= 840;
  }

  get vitaSchermo(): AbortSignal {
    return this.schermoAttuale.signal;
  }

  /** Ends the life of the screen in the main area: its listeners and timers go with it. */
  private congedaSchermo(): void {
    this.schermoAttuale.abort();
    this.schermoAttuale = new AbortController();
  }

  /** The screen given for a view, if any folder of screens draws it. */
  private schermoDi(vista: Vista): SchermoRotta | undefined {
    for (const s of this.schermi) {
      const schermo = s.rotte[vista];
      if (schermo !== undefined) return schermo;
    }
    return undefined;
  }

  avvia(radice: HTMLElement): void {
    this.applicaTema();
    impostaLingua(this.imp.lingua);
    const salta = creaNodo(
      "a",
      {
        class: "salta",
        href: "#contenuto",
        onclick: (e: Event) => {
          e.preventDefault();
          this.elMain.focus();
        },
      },
      traduci("Salta al contenuto"),
    );
    sostituisciFigli(
      radice,
      salta,
      creaNodo("div", { class: "shell" }, this.elTop, this.elNav, this.elMain),
      this.elFab,
    );
    window.addEventListener("hashchange", () => void this.suCambioRotta());
    this.gestore.addEventListener("cambio", () => this.suCambioGestore());
    this.pannelloSync = new PannelloSync(
      this.gestore,
      (hash) => this.vai(hash),
      (lavoro) => this.conGesto(lavoro),
    );
    // The snackbar keeps clear of the panel as the panel shows, grows or goes.
    const colloca = (): void => collocaAvviso(this.elSnack, this.pannelloSync?.el ?? null);
    if (typeof ResizeObserver === "function") {
      new ResizeObserver(colloca).observe(this.pannelloSync.el);
    }
    window.addEventListener("resize", colloca, { passive: true });
    window.addEventListener(
      "scroll",
      () => {
        if (window.scrollY > 4) this.elTop.dataset["scorrimento"] = "1";
        else delete this.elTop.dataset["scorrimento"];
      },
      { passive: true },
    );
    document.addEventListener("keydown", (e) => this.tasti(e));
    // A guarded form marks itself changed in its own handlers; once they
    // have run, the host learns whether a close must now be held.
    for (const tipo of ["input", "change", "click"]) {
      document.addEventListener(tipo, () => queueMicrotask(() => this.specchiaUscita()));
    }
    const muovi = (): void => {
      this.ultimoMovimento = Date.now();
    };
    for (const tipo of ["pointerdown", "keydown", "wheel", "touchstart"]) {
      document.addEventListener(tipo, muovi, { capture: true, passive: true });
    }
    // The phone's autofill follows the open Bunch; elsewhere these do nothing.
    const telefono = guscioTelefono(this);
    this.gestore.addEventListener("cambio", () => aggiornaAutofill(telefono));
    aggiornaAutofill(telefono);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible") void importaDaAutofill(telefono);
    });
    setInterval(() => {
      this.controllaBlocco();
      prorogaAutofill(telefono, this.ultimoMovimento);
    }, INTERVALLO_BLOCCO_MS);
    this.gestore.impostaSincroniaPeriodica(this.imp.sincroniaMinuti);
    window.addEventListener("beforeunload", (e) => {
      if (!this.gestore.puoUscire || this.guardia?.() === true) e.preventDefault();
    });
    if (inApp()) suRichiestaChiusura(() => void this.richiestaChiusura());
    // The browser extension's requests; only the desktop application gets them.
    ascoltaBrowser(guscioPonte(this));
    void this.suCambioRotta();
    // The lock that loaded this page afresh left its notice here.
    const avviso = prendiAvvisoDopoBlocco(archivioLocale());
    if (avviso !== null) this.avviso(avviso);
    if (this.gestore.registro.inAttesa() > 0) this.gestore.programmaRiprova();
  }

  vai(hash: string): void {
    if (location.hash === hash) void this.suCambioRotta();
    else location.hash = hash;
  }

  ridisegna(): void {
    // A form holding typed changes is never drawn again from under the
    // user: its typing would be thrown away and its hold on the exit with
    // it. The frame follows now; the form's screen when the user leaves it.
    if (this.guardia?.() === true) {
      this.disegnaTop();
      this.disegnaNav();
      this.aggiornaTitolo();
      return;
    }
    this.disegna();
  }

  ridisegnaDaFuori(): void {
    // The open Bunch may have changed: the title follows it.
    this.aggiornaTitolo();
    this.disegnaTop();
    this.disegnaNav();
    if (this.rotta.vista === "cassaforti" && !this.dialogoAperto()) this.disegnaMain();
  }

  avviso(testo: string, azione?: AzioneAvviso, durata = 5000): void {
    this.elSnack?.remove();
    const snack: HTMLElement = creaNodo(
      "div",
      { class: "snackbar", role: "status", "aria-live": "polite" },
      creaNodo("span", null, testo),
      azione &&
        creaNodo(
          "button",
          {
            type: "button",
            class: "btn btn--testo",
            onclick: () => {
              snack.remove();
              azione.fai();
            },
          },
          azione.testo,
        ),
      pulsanteIcona("close", traduci("Chiudi"), () => snack.remove(), { class: "ib ib--piccolo" }),
    );
    document.body.appendChild(snack);
    this.elSnack = snack;
    collocaAvviso(snack, this.pannelloSync?.el ?? null);
    setTimeout(() => {
      if (this.elSnack === snack) {
        snack.remove();
        this.elSnack = null;
      }
    }, durata);
  }

  async conGesto<T>(lavoro: () => Promise<T> | T): Promise<T> {
    this.gestiAperti++;
    this.fabbrica.puoChiedere = true;
    this.gestore.prossimaOrigine = "utente";
    try {
      return await lavoro();
    } finally {
      if (!inApp()) await this.gestore.attendiDiffusioni().catch(() => undefined);
      this.gestiAperti--;
      if (this.gestiAperti === 0) this.fabbrica.puoChiedere = false;
    }
  }

  async copia(testo: string, segreto: boolean): Promise<void> {
    try {
      await this.appunti.scrivi(testo, segreto);
    } catch {
      this.avviso(traduci("Il browser non permette di copiare negli appunti."));
      return;
    }
    const secondi = this.imp.appuntiSecondi;
    const svuota = segreto && secondi > 0;
    this.avviso(
      svuota
        ? traduci("Copiato. Gli appunti si svuotano tra {0} secondi.", secondi)
        : traduci("Copiato."),
      undefined,
      3000,
    );
    if (!segreto) return;
    // Whatever the delay chosen, a lock clears it (the delay is about time
    // spent in the open Bunch, not about leaving it).
    this.segretiCopiati.add(testo);
    if (!svuota) return;
    setTimeout(() => {
      if (this.segretiCopiati.delete(testo)) void this.svuotaAppunti(testo);
    }, secondi * 1000);
  }

  /**
   * Clears now every secret whose clearing is still due, each only while the
   * clipboard still holds it: a locked Bunch leaves none of its secrets in
   * the clipboard for the next person at the keyboard.
   */
  private svuotaSegretiCopiati(): Promise<void> {
    const testi = [...this.segretiCopiati];
    this.segretiCopiati.clear();
    return Promise.all(testi.map((t) => this.svuotaAppunti(t))).then(() => undefined);
  }

  private async svuotaAppunti(testo: string): Promise<void> {
    if ((await svuotaSeAncora(this.appunti, testo)) !== "non-riuscito") return;
    this.avviso(
      traduci(
        "Non sono riuscito a svuotare gli appunti: il valore copiato potrebbe esserci ancora. Ci riprovo appena torni sulla pagina.",
      ),
      undefined,
      10_000,
    );
    window.addEventListener("focus", () => void svuotaSeAncora(this.appunti, testo), {
      once: true,
    });
  }

  impostaGuardia(fn: (() => boolean) | null, modulo?: ModuloInSospeso): void {
    this.guardia = fn;
    this.moduloInSospeso = fn === null ? null : (modulo ?? null);
    this.specchiaUscita();
  }

  leggiRotta(): Rotta {
    const r = rottaDi(location.hash);
    // A broken link shows the Bunch panel; the address says so too, instead
    // of keeping a fragment that names nothing.
    if (!frammentoLeggibile(location.hash)) this.sostituisciHash(hashDi(r));
    return r;
  }

  private sostituisciHash(hash: string): void {
    history.replaceState(null, "", hash);
  }

  async suCambioRotta(): Promise<void> {
    let nuova = this.leggiRotta();
    if (this.guardia?.() === true) {
      // Asked again for the form already on screen (its key, its link):
      // drawing it again would only throw its typing away.
      if (
        nuova.modo === this.rotta.modo &&
        nuova.rec === this.rotta.rec &&
        nuova.vista === this.rotta.vista
      ) {
        this.ricercaDopoRotta = false;
        this.sostituisciHash(hashDi(this.rotta));
        return;
      }
      const esci = await chiediConferma(
        traduci("Uscire senza salvare?"),
        traduci("Le modifiche a questo login andranno perse."),
        traduci("Esci senza salvare"),
        true,
      );
      if (!esci) {
        this.ricercaDopoRotta = false;
        this.sostituisciHash(hashDi(this.rotta));
        return;
      }
    }
    // Leaving a guarded form may free the exit; with no guard nothing changed.
    if (this.guardia !== null) {
      this.guardia = null;
      this.specchiaUscita();
    }
    if (nuova.vista === "login" && this.gestore.aperta === null) {
      nuova = { vista: "cassaforti" };
      this.sostituisciHash("#/cassaforti");
    }
    const negato = editorNegato(nuova, apertaDi(this.gestore));
    if (negato !== null) {
      nuova = { vista: "login", rec: nuova.rec };
      this.sostituisciHash(hashDi(nuova));
      this.avviso(negato);
    }
    const cambiata = rottaCambiata(this.rotta, nuova);
    const prima = this.rotta;
    this.rotta = nuova;
    this.disegna(cambiata ? prima : undefined);
    this.fuocoAllaRicerca();
    if (!cambiata) return;
    if (nuova.vista === "aiuto" && nuova.ancora !== undefined) this.scorriAllAncora(nuova.ancora);
    else if (!(
      nuova.vista === "login" &&
      nuova.rec !== undefined &&
      nuova.modo === undefined &&
      this.larga()
    )) {
      window.scrollTo(0, 0);
    }
  }

  private scorriAllAncora(ancora: string): void {
    const testo = manualeDi(linguaAttuale());
    const trovata = trovaAncora(ancoreDi(testo), ancora) ?? ancora;
    document.getElementById(idDi(trovata))?.scrollIntoView({ block: "start" });
  }

  /**
   * The host holds a close while this is false: the manager has work pending
   * or a form under the unsaved-changes guard holds typed changes.
   */
  private puoUscire(): boolean {
    return this.gestore.puoUscire && this.guardia?.() !== true;
  }

  /**
   * Tells the manager whether the guard holds changes, whenever its answer
   * may have changed; the manager sends the host one value for both holds.
   */
  private specchiaUscita(): void {
    this.gestore.trattieniUscita(this.guardia?.() === true);
  }

  suCambioGestore(): void {
    this.specchiaUscita();
    if (this.uscitaRichiesta && this.puoUscire()) {
      void comandoEsci();
      return;
    }
    if (this.gestore.aperta === null && this.rotta.vista === "login") {
      this.guardia = null;
      this.vai("#/cassaforti");
      return;
    }
    this.ridisegnaDaFuori();
  }

  /** Draws the frame; after a route change from `prima`, the screen may update in place. */
  disegna(prima?: Rotta): void {
    this.disegnaTop();
    this.disegnaNav();
    if (prima === undefined || !this.aggiornaMain(prima)) this.disegnaMain();
    this.aggiornaTitolo();
  }

  /** The screen of a view kept across a change of its route, when it can update itself. */
  private aggiornaMain(prima: Rotta): boolean {
    const r = this.rotta;
    if (r.vista !== prima.vista || this.dialogoAperto()) return false;
    const dato = this.schermoDi(r.vista);
    if (dato?.aggiorna?.(this, r, prima) !== true) return false;
    sostituisciFigli(this.elFab, dato.azione?.(this, r) ?? null);
    return true;
  }

  private aggiornaTitolo(): void {
    const voce = this.voceAperta();
    document.title = this.gestore.aperta ? `${voce?.etichetta ?? "morvel"} — morvel` : "morvel";
  }

  voceAperta(): VoceVista | undefined {
    const a = this.gestore.aperta;
    return a ? this.gestore.registro.voce(a.id) : undefined;
  }

  private dialogoAperto(): boolean {
    return document.querySelector("dialog") !== null;
  }

  /** Replicas waiting for changes, over all Bunches. */
  private inAttesa(): number {
    return this.gestore.registro.inAttesa();
  }

  disegnaTop(): void {
    const g = this.gestore;
    const voce = this.voceAperta();
    // The background work announces many changes that alter nothing the bar
    // shows: its buttons are kept then, and with them the keyboard's focus
    // and the anchor of a menu opened from it.
    const stato = JSON.stringify([
      linguaAttuale(),
      g.aperta !== null,
      voce?.etichetta ?? null,
      g.registro.cassaforti().length > 0,
      g.fase === "in-corso",
      this.inAttesa(),
      this.imp.riservata,
    ]);
    if (stato === this.statoTop && this.elTop.childElementCount > 0) return;
    this.statoTop = stato;
    const titolo = creaNodo(
      "div",
      { class: "top__titolo" },
      g.aperta && voce
        ? creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              title: voce.etichetta,
              onclick: () => this.vai("#/cassaforti"),
            },
            creaIcona("lock_open"),
            creaNodo("span", { class: "top__nome" }, voce.etichetta),
          )
        : creaNodo("span", { class: "solo-telefono" }, "morvel"),
    );
    const pezzi: Figlio[] = [titolo, creaNodo("div", { class: "spazio" })];
    if (g.registro.cassaforti().length > 0) pezzi.push(this.pulsanteSincronia());
    if (g.aperta) {
      const r = this.imp.riservata;
      const nome = r
        ? traduci("Modalità riservata attiva: tocca per mostrare di nuovo i valori")
        : traduci("Modalità riservata: nascondi tutti i valori");
      pezzi.push(
        pulsanteIcona(r ? "visibility_off" : "visibility", nome, () => this.cambiaRiservata(), {
          "aria-pressed": String(r),
        }),
        pulsanteIcona("lock", traduci("Blocca il Bunch (Ctrl+L)"), () => this.blocca()),
      );
    }
    const menu: HTMLButtonElement = pulsanteIcona("more_vert", traduci("Menu"), () =>
      apriMenu(menu, this.vociMenu()),
    );
    pezzi.push(menu);
    sostituisciFigli(this.elTop, pezzi);
  }

  private pulsanteSincronia(): HTMLElement {
    return pulsanteSincronia(this.gestore.fase === "in-corso", this.inAttesa(), () =>
      this.dettaglioSincronia(),
    );
  }

  private cambiaRiservata(): void {
    this.imp.riservata = !this.imp.riservata;
    salvaImpostazioni(this.imp);
    this.ridisegna();
    this.avviso(
      this.imp.riservata
        ? traduci(
            "Modalità riservata: tutti i valori sono nascosti; tocca l'occhio per vederne uno.",
          )
        : traduci("Modalità riservata spenta: i valori non segreti sono di nuovo visibili."),
    );
  }

  private vociMenu(): VoceMenu[] {
    // The items every build has come first, in their fixed order, whichever
    // folder gives them; the others follow in the folders' order.
    const posto = (v: VoceMenuSchermi) => v.posto ?? Number.MAX_SAFE_INTEGER;
    const dagliSchermi = this.schermi
      .flatMap((s) => s.vociMenu?.(this) ?? [])
      .map((v, i) => ({ v, i }))
      .sort((a, b) => posto(a.v) - posto(b.v) || a.i - b.i)
      .map(({ v: { posto: _posto, ...voce } }) => voce);
    return [
      ...dagliSchermi,
      {
        icona: "keyboard",
        testo: traduci("Scorciatoie da tastiera"),
        fai: () => void this.scorciatoie(),
        separatore: true,
      },
      { icona: "settings", testo: traduci("Impostazioni"), fai: () => this.vai("#/impostazioni") },
    ];
  }

  disegnaNav(): void {
    const v = this.rotta.vista;
    const attesa = this.inAttesa();
    const aperta = Boolean(this.gestore.aperta);
    // Kept, as the top bar is, when nothing it shows has changed.
    const stato = JSON.stringify([linguaAttuale(), v, attesa, aperta]);
    if (stato === this.statoNav && this.elNav.childElementCount > 0) return;
    this.statoNav = stato;
    this.elNav.setAttribute("aria-label", traduci("Navigazione principale"));
    sostituisciFigli(this.elNav, vociNavigazione(v, attesa, aperta));
  }

  disegnaMain(): void {
    const scorrimento = window.scrollY;
    this.congedaSchermo();
    const r = this.rotta;
    let schermo: Figlio;
    let fab: Figlio = null;
    if (r.vista === "aiuto") {
      schermo = creaNodo(
        "section",
        { class: "main__largo" },
        disegnaManuale(manualeDi(linguaAttuale())),
      );
    } else if (r.vista === "impostazioni") {
      schermo = vistaImpostazioni(this);
    } else {
      const dato = this.schermoDi(r.vista);
      schermo = dato?.disegna(this, r) ?? creaNodo("section");
      fab = dato?.azione?.(this, r) ?? null;
    }
    sostituisciFigli(this.elMain, schermo);
    sostituisciFigli(this.elFab, fab);
    const fuoco = this.elMain.querySelector<HTMLElement>("[autofocus]");
    if (fuoco) fuoco.focus({ preventScroll: true });
    else if (r.vista === "login" && this.larga()) window.scrollTo(0, scorrimento);
  }

  applicaTema(): void {
    const radice = document.documentElement;
    if (this.imp.tema === "auto") delete radice.dataset["tema"];
    else radice.dataset["tema"] = this.imp.tema;
  }

  /** Locks: closes the open Bunch and every dialog, then shows the Bunch panel. */
  blocca(messaggio?: string): void {
    // First of all, before anything of the lock can end the page's work.
    this.svuotamentoAlBlocco = this.svuotaSegretiCopiati();
    if (this.gestore.aperta === null) return;
    this.guardia = null;
    const chiusura = Promise.resolve(this.gestore.chiudi()).catch(() => undefined);
    if (inApp() && !inAppAndroid()) void chiusura.then(() => this.rinnovaDopoBlocco(messaggio));
    for (const d of document.querySelectorAll("dialog")) d.remove();
    // Nothing of the unlocked screen waits for the route change to go: its
    // rows and whatever listens for it hold decrypted logins.
    chiudiMenu();
    this.elSnack?.remove();
    this.elSnack = null;
    this.congedaSchermo();
    sostituisciFigli(this.elMain);
    sostituisciFigli(this.elFab);
    this.vai("#/cassaforti");
    if (messaggio) this.avviso(messaggio);
  }

  /**
   * In the desktop app, drops the page's heap after a lock: the interface is
   * loaded afresh in a new web process once nothing would be lost by it. The
   * clearing of copied secrets the lock started ends first.
   */
  private rinnovaDopoBlocco(messaggio: string | undefined): void {
    this.fermaRinnovo?.();
    this.fermaRinnovo = rinnovaDopoBlocco(
      {
        stato: () => ({
          bunchAperto: this.gestore.aperta !== null,
          lavoroInCorso: this.gestore.lavoriInCorso > 0 || avanzamentoInCorso(),
          uscitaInCorso:
            this.uscitaRichiesta ||
            this.chiusuraInCorso ||
            document.querySelector("dialog[data-uscita]") !== null,
          dialogoAperto: document.querySelector("dialog") !== null,
        }),
        pulisci: async () => {
          await this.gestore.attendiDiffusioni();
          await this.svuotamentoAlBlocco;
        },
        archivio: archivioLocale(),
        rinnova: rinnovaNellOspite,
        ripeti: (fn, ms) => {
          const t = setInterval(fn, ms);
          return () => clearInterval(t);
        },
      },
      "#/cassaforti",
      messaggio,
    );
  }

  /**
   * Locks after the chosen idle time. A running job (a progress dialog, or a
   * synchronisation or spread of the manager) holds the lock back: closing
   * the Bunch in the middle of a change would cut it short.
   */
  controllaBlocco(adesso = Date.now()): void {
    const minuti = this.imp.bloccoMinuti;
    if (minuti === 0 || this.gestore.aperta === null) return;
    if (this.guardia?.() === true) return;
    if (avanzamentoInCorso() || this.gestore.lavoriInCorso > 0) return;
    if (adesso - this.ultimoMovimento <= minuti * 60_000) return;
    this.blocca(testoBloccoInattivo(minuti));
  }

  dettaglioSincronia(): void {
    const g = this.gestore;
    if (g.sincronizzazione && this.pannelloSync) {
      this.pannelloSync.mostra();
      return;
    }
    const n = this.inAttesa();
    if (n > 0) {
      this.vai("#/cassaforti");
      this.avviso(
        plurale(
          n,
          "{0} replica aspetta delle modifiche: riprovo da solo, o premi «Sincronizza ora» nel suo Bunch.",
          "{0} repliche aspettano delle modifiche: riprovo da solo, o premi «Sincronizza ora» nel loro Bunch.",
        ),
        {
          testo: traduci("Riprova ora"),
          fai: () => void this.conGesto(() => g.tentaPrimaDiUscire()),
        },
      );
      return;
    }
    this.avviso(
      g.fase === "in-corso"
        ? traduci("Allineamento in corso…")
        : traduci("Tutte le repliche attive sono allineate."),
    );
  }

  async richiestaChiusura(): Promise<void> {
    if (this.chiusuraInCorso) return;
    const modifiche = this.guardia?.() === true;
    if (this.gestore.puoUscire && !modifiche) {
      await comandoEsci();
      return;
    }
    if (document.querySelector("dialog[data-uscita]")) return;
    // With no replica waiting, only the post-change synchronisation holds the
    // exit, and every replica already has the change: run it now instead of
    // asking the user about "0 replicas" that lack nothing. Only when it
    // leaves a replica waiting is the user asked.
    if (!modifiche && this.inAttesa() === 0) {
      this.chiusuraInCorso = true;
      try {
        const puo = await this.conGesto(() => this.gestore.tentaPrimaDiUscire()).catch(() => false);
        if (puo && this.guardia?.() !== true) {
          await comandoEsci();
          return;
        }
      } finally {
        this.chiusuraInCorso = false;
      }
      if (document.querySelector("dialog[data-uscita]")) return;
    }
    this.uscitaRichiesta = false;
    const attesa = this.inAttesa();
    const modulo = modifiche ? this.moduloInSospeso : null;
    const scelta = await chiediUscita(modifiche, attesa, modulo);
    if (scelta === "esci") {
      this.gestore.fermaRiprova();
      await comandoEsci();
      return;
    }
    if (scelta === "salva") {
      // A save the form refuses (a missing description, a taken code) says
      // why in the form, and the application stays.
      if (modulo === null || !(await modulo.salva())) return;
    } else if (scelta !== "riprova") return;
    this.uscitaRichiesta = true;
    this.avviso(
      scelta === "salva"
        ? traduci("Salvato; l'app si chiuderà appena tutte le repliche sono a posto.")
        : traduci("Riprovo ad allineare; l'app si chiuderà appena tutte le repliche sono a posto."),
    );
    const puo = await this.conGesto(() => this.gestore.tentaPrimaDiUscire()).catch(() => false);
    if (puo) await comandoEsci();
  }

  /**
   * To the login list with the focus in its search box. The route changes on
   * the next "hashchange" and its redraw replaces the box, so the focus is
   * given once the list is drawn, not now.
   */
  private vaiAllaRicerca(): void {
    this.ricercaDopoRotta = true;
    this.vai("#/login");
  }

  private fuocoAllaRicerca(): void {
    if (!this.ricercaDopoRotta) return;
    this.ricercaDopoRotta = false;
    const ricerca = document.getElementById("ricerca");
    if (ricerca instanceof HTMLInputElement) {
      ricerca.focus();
      ricerca.select();
    }
  }

  tasti(e: KeyboardEvent): void {
    if (this.dialogoAperto() || menuAperto()) return;
    const g = this.gestore;
    const r = this.rotta;
    if (e.ctrlKey || e.metaKey) {
      if ((e.key === "l" || e.key === "L") && g.aperta) {
        e.preventDefault();
        this.blocca();
      } else if (e.key === "k" || e.key === "K") {
        e.preventDefault();
        this.vaiAllaRicerca();
      }
      return;
    }
    if (e.altKey || campoDiTesto(document.activeElement)) return;
    let fatto = true;
    if (e.key === "/" && g.aperta) this.vaiAllaRicerca();
    else if (e.key === "n" && g.aperta) this.vai("#/login/nuovo");
    else if (e.key === "e" && r.vista === "login" && r.rec !== undefined && r.modo === undefined) {
      const editor: Rotta = { vista: "login", rec: r.rec, modo: "modifica" };
      const negato = editorNegato(editor, apertaDi(g));
      if (negato === null) this.vai(hashDi(editor));
      else this.avviso(negato);
    } else if (
      e.key === "Escape" &&
      r.vista === "login" &&
      (r.rec !== undefined || r.modo !== undefined)
    ) {
      this.vai(
        r.modo === "modifica" && r.rec !== undefined
          ? hashDi({ vista: "login", rec: r.rec })
          : "#/login",
      );
    } else if (e.key === "?") void this.scorciatoie();
    else fatto = false;
    if (fatto) e.preventDefault();
  }

  scorciatoie(): Promise<void> {
    return mostraScorciatoie();
  }
}
