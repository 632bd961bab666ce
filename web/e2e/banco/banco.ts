// A test bench for the app shell: the real shell, kit and screens over a
// manager double whose open Bunch, waiting replicas and running jobs the browser
// tests set through `window.banco`.

import "../../public/stile.css";
import { ErroreCassaforte } from "../../engine/base";
import { nuovoCodiceRecupero, sodioPronto } from "../../engine/cripto";
import {
  chiaviAttributi,
  formattaHlc,
  nuovoElemento,
  testataVuota,
  type CorpoLogin,
  type TestataLogin,
} from "../../engine/formato";
import { schermiBunch } from "../../ui/bunch";
import {
  Guscio,
  type CassaforteVista,
  type Fase,
  type GestoreVista,
  type RegistroVista,
  type VoceLogin,
  type VoceVista,
} from "../../ui/guscio";
import { conAvanzamento, dizionario } from "../../ui/kit";
import { schermiLogin } from "../../ui/login";
import { schermiScambio } from "../../ui/scambio";
import { apriConChiaveRecupero, schermiSicurezza } from "../../ui/sicurezza";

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

// What turns the double into a manager that serves the login screens; given
// only to the tests that open a Bunch with logins.
const serviziLogin = {
  ultimiDepositi: [],
  ultimoAllineamento: null,
  apri: () => Promise.reject(new Error("non nel banco")),
  crea: () => Promise.reject(new Error("non nel banco")),
  aggiungiEsistente: () => Promise.reject(new Error("non nel banco")),
  salva: () => Promise.reject(new Error("non nel banco")),
  preferenza: () => Promise.resolve(),
  preferite: () => [],
};

/**
 * `n` logins titled by the characters `codici` and a number: the title is
 * built here, so that the page holds it only through the open Bunch and
 * what the screens keep of it.
 */
function loginNumerati(n: number, codici: number[]): VoceLogin[] {
  const prefisso = String.fromCharCode(...codici);
  return Array.from({ length: n }, (_, i) => {
    const testata = testataVuota();
    testata.codice = String(i + 1);
    testata.attr.descrizione.v = `${prefisso}-${String(i).padStart(5, "0")}`;
    return {
      rec: "r" + i,
      testata,
      versione: "v" + i,
      hlc: "h" + i,
      eliminato: false,
      conflitti: 0,
      codiceDoppio: false,
    };
  });
}

/**
 * With "?completo" in the address the double also serves the Bunch and login
 * screens over one login held in memory, so that the layout tests see the real
 * list and detail.
 */
class GestoreCompletoDiProva extends GestoreDiProva {
  readonly ultimiDepositi: readonly unknown[] = [];
  ultimoAllineamento = null;
  testata: TestataLogin = loginDiProva("Banca").testata;
  corpo: CorpoLogin = loginDiProva("Banca").corpo;
  override aperta: (CassaforteVista & { id: string }) | null = null;
  /** Every save of the login, oldest first, as the engine keeps them. */
  storia: {
    op: string;
    hlc: string;
    tipo: "scrivi" | "elimina";
    testata: TestataLogin;
    corpo: CorpoLogin;
  }[] = [];
  apriConLogin(etichetta: string, titolo: string): void {
    const l = loginDiProva(titolo);
    this.testata = l.testata;
    this.corpo = l.corpo;
    this.storia = [
      {
        op: "v1",
        hlc: formattaHlc(Date.parse(l.testata.creato), 0, "banco001"),
        tipo: "scrivi",
        ...l,
      },
    ];
    const versione = (op?: string) =>
      op === undefined
        ? this.storia.findLast((v) => v.tipo === "scrivi")
        : this.storia.find((v) => v.op === op && v.tipo === "scrivi");
    const voce = (): VoceLogin => ({
      rec: "r1",
      testata: this.testata,
      versione: "v1",
      hlc: "1",
      eliminato: this.storia.at(-1)?.tipo === "elimina",
      conflitti: 0,
      codiceDoppio: false,
    });
    this.aperta = {
      id: "b1",
      // Header parameters below the floor: the export's password check refuses them.
      testata: { etichetta, kdf: { ops: 0, mem: 0, sale: "" } } as { etichetta: string },
      elenco: () => [voce()],
      corpo: (_rec, op) => versione(op)?.corpo ?? null,
      testataLogin: (_rec, op) => versione(op)?.testata ?? null,
      versioni: () =>
        this.storia
          .map((v, i) => ({
            op: v.op,
            hlc: v.hlc,
            tipo: v.tipo,
            corrente: i === this.storia.length - 1,
            inConflitto: false,
          }))
          .reverse(),
      // As the engine keeps it: one entry per change of value, newest first.
      storiaAttributo: (_rec, chiave) => {
        const voci: { v: string; t: string; op: string; corrente: boolean }[] = [];
        for (const v of this.storia) {
          if (v.tipo !== "scrivi") continue;
          const a = v.testata.attr[chiave];
          if (voci.at(-1)?.v !== a.v) voci.push({ v: a.v, t: a.t, op: v.op, corrente: false });
        }
        const ultima = voci.findLastIndex((x) => x.v === this.testata.attr[chiave].v);
        if (ultima >= 0) voci[ultima]!.corrente = true;
        return voci.reverse();
      },
      attributiCambiati: () =>
        new Map(
          this.storia.map((v, i) => [
            v.op,
            i === 0
              ? []
              : chiaviAttributi.filter(
                  (k) => this.storia[i - 1]!.testata.attr[k].v !== v.testata.attr[k].v,
                ),
          ]),
        ),
    };
  }
  apri(): Promise<unknown> {
    return Promise.resolve();
  }
  crea(): Promise<VoceVista> {
    return Promise.reject(new Error("non nel banco"));
  }
  aggiungiEsistente(): Promise<{ voce: VoceVista; sorella: boolean }> {
    return Promise.reject(new Error("non nel banco"));
  }
  salva(_rec: string | null, testata: TestataLogin, corpo: CorpoLogin): Promise<string> {
    const n = this.storia.length + 1;
    this.testata = testata;
    this.corpo = corpo;
    const hlc = formattaHlc(Date.now(), n, "banco001");
    this.storia.push({ op: `v${n}`, hlc, tipo: "scrivi", testata, corpo });
    return Promise.resolve("r1");
  }
  elimina(): Promise<void> {
    const n = this.storia.length + 1;
    const hlc = formattaHlc(Date.now(), n, "banco001");
    this.storia.push({
      op: `v${n}`,
      hlc,
      tipo: "elimina",
      testata: this.testata,
      corpo: this.corpo,
    });
    return Promise.resolve();
  }
  preferenza(): Promise<void> {
    return Promise.resolve();
  }
  preferite(): string[] {
    return [];
  }
  /** Every import handed over: its name and entries; the next one fails when `importaFallisce`. */
  importazioni: { nome: string; voci: readonly unknown[] }[] = [];
  importaFallisce: string | null = null;
  importa(voci: readonly unknown[], nome: string): Promise<unknown> {
    if (this.importaFallisce !== null) return Promise.reject(new Error(this.importaFallisce));
    this.importazioni.push({ nome, voci });
    const codici = voci.map((v) => (v as { codice: string }).codice);
    return Promise.resolve({
      creati: codici.filter((c) => c !== "1"),
      aggiornati: codici.filter((c) => c === "1"),
      rifiutati: [],
    });
  }
  /** The recovery key: `restanoRecupero` lists the replicas that keep their old blocks. */
  restanoRecupero: string[] = [];
  creaRecupero(
    _password?: string,
    opzioni: { codice?: string } = {},
  ): Promise<{ codice: string; tolteDa: number; restano: string[] }> {
    return Promise.resolve({
      codice: opzioni.codice ?? "",
      tolteDa: 1,
      restano: this.restanoRecupero,
    });
  }
  /** The change of password; refused with `cambioRifiutato` when set. */
  cambioRifiutato: string | null = null;
  cambiaPassword(): Promise<unknown> {
    if (this.cambioRifiutato !== null)
      return Promise.reject(new ErroreCassaforte(this.cambioRifiutato));
    return Promise.resolve({
      idNuovo: "b2",
      login: 2,
      eliminatiLasciati: 1,
      repliche: [
        { descrizione: "Disco · casa.bunch", esito: "sostituita" },
        {
          descrizione: "Chiavetta · casa.bunch",
          esito: "lapide-in-attesa",
          errore: "permesso negato",
        },
      ],
    });
  }
}

function loginDiProva(titolo: string): { testata: TestataLogin; corpo: CorpoLogin } {
  const t = "2026-01-02T03:04:05.000Z";
  const testata = testataVuota(t);
  testata.codice = "1";
  testata.attr.descrizione = { v: titolo, t };
  testata.attr.utente = { v: "nome.cognome.molto.lungo@esempio-di-posta.example.org", t };
  testata.attr.organizzazione = { v: "Banca di prova", t };
  testata.attr.urlAccesso = { v: "https://accesso.esempio.example.org/entra", t };
  const corpo: CorpoLogin = {
    v: 2,
    elementi: [
      nuovoElemento("utente", "mario.rossi.con.un.nome.utente.lungo@esempio.example.org", {}, t),
      nuovoElemento("password", "Segreta-123", { segreto: true }, t),
      nuovoElemento("pin", "4321", {}, t),
    ],
  };
  testata.etichette = corpo.elementi.map((e) => e.etichetta);
  return { testata, corpo };
}

const completo = new URLSearchParams(location.search).has("completo");
const gestore = completo ? new GestoreCompletoDiProva() : new GestoreDiProva();
const ui = new Guscio(gestore, { puoChiedere: false }, [
  schermiBunch,
  schermiLogin,
  schermiScambio,
  schermiSicurezza,
]);
const radice = document.getElementById("app");
if (radice) ui.avvia(radice);

let fineLavoro: (() => void) | null = null;

const banco = {
  dizionario,
  gestore,
  ui,
  cripto: { nuovoCodiceRecupero, sodioPronto },
  /** The opening with the recovery code for the first Bunch; answers whether it opened. */
  apriConChiave(): Promise<boolean> {
    const voce = gestore.registro.voci[0];
    return voce ? apriConChiaveRecupero(ui, voce) : Promise.resolve(false);
  },
  apri(etichetta = "Casa", titolo = "Banca") {
    gestore.registro.voci = [
      { id: "b1", etichetta, copie: [{ id: "c1", tipo: "disco", descrizione: "casa.morvel" }] },
    ];
    if (gestore instanceof GestoreCompletoDiProva) gestore.apriConLogin(etichetta, titolo);
    else gestore.aperta = { id: "b1" };
    gestore.avvisa();
  },
  /** Opens a Bunch of `n` logins (see `loginNumerati`); locking forgets it. */
  apriConLogin(n: number, codici: number[]) {
    const voci = loginNumerati(n, codici);
    Object.assign(gestore, serviziLogin);
    gestore.registro.voci = [
      {
        id: "b1",
        etichetta: "Casa",
        copie: [{ id: "c1", tipo: "disco", descrizione: "casa.morvel" }],
      },
    ];
    gestore.aperta = {
      id: "b1",
      testata: { etichetta: "Casa" },
      elenco: () => voci.slice(),
      corpo: () => null,
    } as { id: string };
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
