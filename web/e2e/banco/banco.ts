// A test bench for the app shell: the real shell, kit and screens over a
// manager double whose open Bunch, waiting replicas and running jobs the browser
// tests set through `window.banco`.

import "../../public/stile.css";
import { schermiBunch } from "../../ui/bunch";
import {
  Guscio,
  type Fase,
  type GestoreVista,
  type RegistroVista,
  type VoceVista,
} from "../../ui/guscio";
import { conAvanzamento } from "../../ui/kit";
import { schermiLogin } from "../../ui/login";

class RegistroDiProva implements RegistroVista {
  readonly dispositivo = "prova123";
  readonly nomeDispositivo = "Linux · prova";
  voci: VoceVista[] = [];
  attesa = 0;
  cassaforti(): readonly VoceVista[] {
    return this.voci;
  }
  voce(id: string): VoceVista | undefined {
    return this.voci.find((v) => v.id === id);
  }
  inAttesa(id?: string): number {
    return id === undefined || id === this.voci[0]?.id ? this.attesa : 0;
  }
  impostaNomeDispositivo(): Promise<void> {
    return Promise.resolve();
  }
  ricarica(): Promise<void> {
    return Promise.resolve();
  }
}

class GestoreDiProva extends EventTarget implements GestoreVista {
  readonly registro = new RegistroDiProva();
  aperta: { id: string } | null = null;
  fase: Fase = "ferma";
  lavoriInCorso = 0;
  sincronizzazioneProgrammata: number | null = null;
  sincronizzazione = null;
  prossimaOrigine: "automatica" | "utente" = "automatica";
  chiusure = 0;
  fermate = 0;
  /** What `tentaPrimaDiUscire` reaches: the waiting replicas left afterwards. */
  attesaDopoTentativo: number | null = null;
  /** A post-change synchronisation is pending: it holds the exit until it runs. */
  dopoModifica = false;
  get puoUscire(): boolean {
    return this.lavoriInCorso === 0 && this.registro.attesa === 0 && !this.dopoModifica;
  }
  chiudi(): void {
    this.aperta = null;
    this.chiusure++;
    this.avvisa();
  }
  avvisa(): void {
    this.dispatchEvent(new Event("cambio"));
  }
  attendiDiffusioni(): Promise<void> {
    return Promise.resolve();
  }
  impostaSincroniaPeriodica(): void {}
  programmaRiprova(): void {}
  fermaRiprova(): void {
    this.fermate++;
  }
  tentaPrimaDiUscire(): Promise<boolean> {
    this.dopoModifica = false;
    if (this.attesaDopoTentativo !== null) this.registro.attesa = this.attesaDopoTentativo;
    this.avvisa();
    return Promise.resolve(this.puoUscire);
  }
}

const gestore = new GestoreDiProva();
const ui = new Guscio(gestore, { puoChiedere: false }, [schermiBunch, schermiLogin]);
const radice = document.getElementById("app");
if (radice) ui.avvia(radice);

let fineLavoro: (() => void) | null = null;

const banco = {
  gestore,
  ui,
  apri(etichetta = "Casa") {
    gestore.registro.voci = [
      { id: "b1", etichetta, copie: [{ id: "c1", tipo: "disco", descrizione: "casa.morvel" }] },
    ];
    gestore.aperta = { id: "b1" };
    gestore.avvisa();
  },
  /** Gives the manager double an empty open Bunch the login screens can draw. */
  conLogin() {
    Object.assign(gestore, {
      salva: () => Promise.resolve(),
      crea: () => Promise.reject(new Error("non nel banco")),
      preferite: () => [],
      preferenza: () => Promise.resolve(),
    });
    gestore.aperta = Object.assign(gestore.aperta ?? { id: "b1" }, {
      testata: { etichetta: "Casa" },
      elenco: () => [],
      corpo: () => null,
    });
    gestore.avvisa();
  },
  /**
   * A registered, locked Bunch whose opening never ends by itself: the test
   * sees whether the screen abandons it (the signal aborted) or lets it open.
   */
  aperturaLenta() {
    banco.conLogin();
    gestore.aperta = null;
    const stato = { chiamate: 0, annullata: false, apri: () => {} };
    Object.assign(gestore, {
      apri: (_id: string, _p: string, _pref: string | null, o: { segnale?: AbortSignal }) =>
        new Promise((ok, ko) => {
          stato.chiamate++;
          stato.apri = () => {
            gestore.aperta = { id: "b1" };
            gestore.avvisa();
            ok(gestore.aperta);
          };
          o.segnale?.addEventListener("abort", () => {
            stato.annullata = true;
            ko(new Error("Apertura annullata."));
          });
        }),
    });
    gestore.avvisa();
    return stato;
  },
  attesa(n: number) {
    gestore.registro.attesa = n;
    gestore.avvisa();
  },
  lavori(n: number) {
    gestore.lavoriInCorso = n;
    gestore.fase = n > 0 ? "in-corso" : "ferma";
    gestore.avvisa();
  },
  avanzamento() {
    void conAvanzamento("Lavoro di prova", () => new Promise<void>((ok) => (fineLavoro = ok)));
  },
  fineAvanzamento() {
    fineLavoro?.();
  },
  copia(testo: string, segreto: boolean) {
    return ui.copia(testo, segreto);
  },
  guardia(attiva: boolean) {
    ui.impostaGuardia(attiva ? () => true : null);
  },
};
Object.assign(window, { banco });
