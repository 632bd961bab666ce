// A test bench for the app shell: the real shell, kit and screens, in the
// page's own typefaces, over a manager double whose open Bunch, waiting
// replicas and running jobs the browser tests set through `window.banco`.

import "../../public/fonti.css";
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
import { depositiRicevuti, schermiDepositi } from "../../ui/depositi";
import {
  Guscio,
  type CassaforteVista,
  type Fase,
  type GestoreVista,
  type RegistroVista,
  type VoceLogin,
  type VoceVista,
} from "../../ui/guscio";
import { conAvanzamento, creaNodo, dizionario } from "../../ui/kit";
import { schermiLogin } from "../../ui/login";
import { schermiScambio } from "../../ui/scambio";
import {
  esameVerifica,
  rapportoVerifica,
  schermiVerifica,
  type BersaglioVerifica,
} from "../../ui/verifica";
import { bloccoConIntestazione, scriviContenitore } from "../../engine/formato";
import { codificaUtf8, improntaHex } from "../../engine/cripto";
import { FileMemoria, impostaPuoUscire, inApp } from "../../engine/luoghi";
import { copieDuplicate, type AvvisoFamiglia, type Copia } from "../../engine/registro";
import { apriConChiaveRecupero, schermiSicurezza } from "../../ui/sicurezza";
import { schermiUtenti } from "../../ui/utenti";
import { aBase64url, identitaDa } from "../../engine/cripto";
import { firmaRichiesta } from "../../engine/utenti";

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
  sincronizzazione: unknown = null;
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
    this.specchiaUscita();
    this.dispatchEvent(new Event("cambio"));
  }
  private ultimoPuoUscire: boolean | null = null;
  /** As the real manager: one sender tells the host of its work and of the screens' hold. */
  private specchiaUscita(): void {
    const puo = this.puoUscire && !this.trattenuta;
    if (puo === this.ultimoPuoUscire || !inApp()) return;
    this.ultimoPuoUscire = puo;
    void impostaPuoUscire(puo);
  }
  attendiDiffusioni(): Promise<void> {
    return Promise.resolve();
  }
  impostaSincroniaPeriodica(): void {}
  programmaRiprova(): void {}
  fermaRiprova(): void {
    this.fermate++;
  }
  /** What the screens last said of a form with typed changes. */
  trattenuta = false;
  trattieniUscita(trattenuta: boolean): void {
    this.trattenuta = trattenuta;
    this.specchiaUscita();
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
  schermiVerifica,
  schermiSicurezza,
  schermiUtenti,
  schermiDepositi,
]);
const radice = document.getElementById("app");
if (radice) ui.avvia(radice);

let fineLavoro: (() => void) | null = null;

let bersagliVerifica: BersaglioVerifica[] = [];

/**
 * The check's report over three replicas in memory: one sound, one whose
 * last write was cut short and that lacks a segment, one out of reach.
 */
async function verificaDiProva(): Promise<void> {
  await sodioPronto();
  const testata = {
    nome: "morvel.json",
    dati: codificaUtf8(
      JSON.stringify({
        formato: "morvel/1",
        id: "A".repeat(22),
        etichetta: "Casa",
        creata: "2026-03-04T10:20:00.000Z",
        kdf: { alg: "argon2id13", ops: 3, mem: 134217728, sale: "c2FsZQ" },
        chiave: "Y2hpYXZl",
      }),
    ),
  };
  const segmento = (n: number) => {
    const dati = codificaUtf8("segmento " + n);
    return { nome: `seg/00000000${n}.0000.00000000_${improntaHex(dati)}.kz`, dati };
  };
  const sano = scriviContenitore([testata, segmento(1), segmento(2)]);
  const cornice = bloccoConIntestazione(segmento(3));
  const base = scriviContenitore([testata, segmento(1)]);
  const tagliato = new Uint8Array(base.length + cornice.length - 5);
  tagliato.set(base);
  tagliato.set(cornice.subarray(0, cornice.length - 5), base.length);
  const bersagli: BersaglioVerifica[] = [
    {
      id: "c1",
      descrizione: "/home/anna/Documenti/Casa.morvel",
      file: new FileMemoria({ dati: sano }),
    },
    {
      id: "c2",
      descrizione: "/home/anna/Dropbox/Casa.morvel",
      file: new FileMemoria({ dati: tagliato }),
    },
    { id: "c3", descrizione: "Google Drive · Casa.morvel", errore: "nessuna connessione" },
  ];
  bersagliVerifica = bersagli;
  const voce = { id: "b1", etichetta: "Casa", copie: [] };
  const esito = await esameVerifica(bersagli);
  void rapportoVerifica(ui, voce, esito, bersagli);
}

type TipoUtente = "singolo" | "fondatore" | "amministratore" | "nessuno" | "lettore";

/** A user of the users double, with a signing key made from one repeated byte. */
function utenteDiProva(
  id: string,
  nome: string,
  byte: number,
  m: Partial<{
    fondatore: boolean;
    invita: boolean;
    amministra: boolean;
    revocato: boolean;
    uscito: boolean;
  }> = {},
) {
  return {
    id,
    nome,
    fondatore: m.fondatore ?? false,
    chiave: aBase64url(identitaDa(new Uint8Array(32).fill(byte)).firma.pubblica),
    permessi: { invita: m.invita ?? false, amministra: m.amministra ?? false },
    revocato: m.revocato ?? false,
    uscito: m.uscito ?? false,
  };
}

/** Every users call the double received, in order, with its arguments. */
const chiamateUtenti: unknown[][] = [];

/**
 * Gives the open Bunch (see `apri`) the users' state of one kind of current
 * user, and the manager the users calls, each recorded in `chiamateUtenti`.
 * "singolo": a Bunch without users; "lettore": a user without permissions
 * who reads a login shared with him.
 */
async function utentiDiProva(tipo: TipoUtente): Promise<void> {
  await sodioPronto();
  const utenti = [
    utenteDiProva("f", "Proprietario", 1, { fondatore: true, invita: true, amministra: true }),
    utenteDiProva("a", "Anna", 2, { amministra: true }),
    utenteDiProva("b", "Bruno", 3),
    utenteDiProva("c", "Carla", 4, { revocato: true }),
    utenteDiProva("d", "Dario", 5, { uscito: true }),
  ];
  const mio = { singolo: "f", fondatore: "f", amministratore: "a", nessuno: "b", lettore: "b" }[
    tipo
  ];
  const io = utenti.find((u) => u.id === mio)!;
  const attivi = tipo !== "singolo";
  const aperta = gestore.aperta as unknown as Record<string, unknown>;
  Object.assign(aperta, {
    utentiAttivi: () => attivi,
    multiutente: () => attivi,
    io: { ...io, impronta: "ABCD-EF01-2345" },
    mieiPermessi: () => io.permessi,
    epoca: 3,
    inSospeso: new Map(attivi ? [["s1", "x"]] : []),
    loginNascosti: attivi ? 2 : 0,
    improntaFondatore: "F0F0-F0F0-F0F0",
    utenti: () => (attivi ? utenti : []),
    loginMiei: () => ["r1"],
    puoModificare: () => tipo !== "lettore",
    chiLoVede: () =>
      tipo === "lettore"
        ? {
            privato: true,
            proprietario: { id: "a", nome: "Anna" },
            accesso: [{ id: "b", nome: "Bruno", accesso: "lettura" }],
            mio: false,
            posso: "lettura",
          }
        : {
            privato: true,
            proprietario: { id: io.id, nome: io.nome },
            accesso: [],
            mio: true,
            posso: "modifica",
          },
  });
  const registra =
    (nome: string, esito: unknown = undefined) =>
    (...argomenti: unknown[]) => {
      chiamateUtenti.push([nome, ...argomenti]);
      gestore.avvisa();
      return Promise.resolve(esito);
    };
  Object.assign(gestore, {
    approva: registra("approva"),
    cambiaPermessi: registra("cambiaPermessi"),
    revoca: registra("revoca"),
    rendiPrivati: registra("rendiPrivati", 4),
    condividi: registra("condividi"),
    esciDalBunch: registra("esciDalBunch", { portati: 1, voce: { id: "b2", etichetta: "Miei" } }),
  });
  gestore.avvisa();
}

/** A valid request code from "Zoe" and the fingerprint it carries. */
async function richiestaDiProva(): Promise<{ codice: string; impronta: string }> {
  await sodioPronto();
  const persona = identitaDa(new Uint8Array(32).fill(9));
  const r = firmaRichiesta("Zoe", new Uint8Array(16).fill(1), { ops: 1, mem: 8192 }, persona);
  return { codice: r.codice, impronta: r.impronta };
}

const banco = {
  dizionario,
  /** The element builder, for the tests of the fields it builds. */
  kit: { creaNodo },
  utenti: utentiDiProva,
  chiamateUtenti,
  richiesta: richiestaDiProva,
  gestore,
  ui,
  verifica: verificaDiProva,
  /** The bytes of the check's replica files now, in base 16; null for none. */
  async fileVerifica(): Promise<Array<string | null>> {
    return Promise.all(
      bersagliVerifica.map(async (b) => {
        const dati = await b.file?.leggi();
        return dati ? [...dati].map((x) => x.toString(16).padStart(2, "0")).join("") : null;
      }),
    );
  },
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
  /**
   * Opens "Casa" with one login per entry, each holding the given password
   * (the login check reads them); needs "?completo".
   */
  apriConPassword(voci: { titolo: string; password: string }[]) {
    banco.apri("Casa", voci[0]?.titolo ?? "Banca");
    if (!(gestore instanceof GestoreCompletoDiProva) || gestore.aperta === null) return;
    const login = voci.map((v, i) => {
      const l = loginDiProva(v.titolo);
      l.testata.codice = String(i + 1);
      const password = l.corpo.elementi.find((e) => e.etichetta === "password");
      if (password) password.valore = v.password;
      return { rec: `r${i + 1}`, ...l };
    });
    gestore.aperta = {
      ...gestore.aperta,
      elenco: () =>
        login.map((l) => ({
          rec: l.rec,
          testata: l.testata,
          versione: "v1",
          hlc: "1",
          eliminato: false,
          conflitti: 0,
          codiceDoppio: false,
        })),
      corpo: (rec) => login.find((l) => l.rec === rec)?.corpo ?? null,
    };
    gestore.avvisa();
  },
  /**
   * The received-deposits dialog over an open Bunch with two recorded
   * deposits (one failed), two waiting ones and 40 more not read yet;
   * confirming records the deposit as applied, refusing as refused, as the
   * engine does.
   */
  depositi() {
    Object.assign(gestore, serviziLogin);
    const applicati: Record<string, unknown>[] = [
      {
        nome: "a.kzd",
        da: "Anna",
        creato: "2026-01-02T10:00:00Z",
        creati: ["3", "4"],
        aggiornati: [],
        rifiutati: [{ codice: "5", motivo: "manca il nome" }],
      },
      {
        nome: "b.kzd",
        da: "",
        creato: "2026-01-01T10:00:00Z",
        creati: [],
        aggiornati: [],
        rifiutati: [],
        errore: "Deposito troppo grande: non aperto.",
      },
    ];
    let attesa = [
      {
        nome: "w1.kzd",
        da: "importazione: vecchi.json",
        creato: "2026-01-03T10:00:00Z",
        cambi: [{ codice: "1", attributi: ["password", "utente"], elementi: ["nota"] }],
        creati: ["6"],
      },
      {
        nome: "w2.kzd",
        da: "Bruno",
        creato: "2026-01-03T11:00:00Z",
        cambi: [{ codice: "2", attributi: ["url"], elementi: [] }],
        creati: [],
      },
    ];
    const decidi = (nome: string, esito: Record<string, unknown>) => {
      const w = attesa.find((x) => x.nome === nome)!;
      attesa = attesa.filter((x) => x !== w);
      const e = { nome, da: w.da, creato: w.creato, rifiutati: [], ...esito };
      applicati.unshift(e);
      Object.assign(gestore, { depositiDaConfermare: attesa });
      return Promise.resolve(e);
    };
    Object.assign(gestore, {
      depositiDaConfermare: attesa,
      // Past the run's cap: these were not even read.
      altriDepositiInAttesa: 40,
      confermaDeposito: (nome: string) => decidi(nome, { creati: ["6"], aggiornati: ["1"] }),
      rifiutaDeposito: (nome: string) =>
        decidi(nome, { creati: [], aggiornati: [], errore: "Rifiutato da chi lo ha ricevuto." }),
    });
    gestore.aperta = {
      id: "b1",
      testata: { etichetta: "Casa" },
      elenco: () => [],
      corpo: () => null,
      depositiApplicati: () => applicati.slice(),
    } as { id: string };
    // The deposit key this device remembers of the Bunch: its code is shown.
    gestore.registro.voci = [
      { id: "b1", etichetta: "Casa", copie: [], chiaveDeposito: { pubblica: "K".repeat(43) } },
    ];
    void depositiRicevuti(applicati.slice(), ui);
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
  /**
   * Two Bunches with replicas in every state; the first open, its sister
   * map naming four devices, one replica reached only through a bridge and
   * one isolated. The registry double gains the replica actions.
   */
  pannelloRepliche() {
    const ora = Date.now();
    const fa = (giorni: number) => new Date(ora - giorni * 86_400_000).toISOString();
    const r = gestore.registro as RegistroDiProva & Record<string, unknown>;
    const suCopia =
      (campo: string, valore: unknown) =>
      (_id: string, idCopia: string): Promise<void> => {
        for (const v of r.voci) {
          for (const c of v.copie) if (c.id === idCopia) Object.assign(c, { [campo]: valore });
        }
        gestore.avvisa();
        return Promise.resolve();
      };
    Object.assign(r, {
      rinomina: (id: string, etichetta: string) => {
        const v = r.voci.find((x) => x.id === id);
        if (v && etichetta.trim() !== "") Object.assign(v, { etichetta: etichetta.trim() });
        gestore.avvisa();
        return Promise.resolve();
      },
      impostaPreferita: (id: string, idCopia: string) => {
        const v = r.voci.find((x) => x.id === id);
        if (v) Object.assign(v, { copiaPreferita: idCopia });
        gestore.avvisa();
        return Promise.resolve();
      },
      dissocia: suCopia("dissociata", true),
      riassocia: suCopia("dissociata", false),
      impostaOccasionale: (id: string, idCopia: string, si: boolean) =>
        suCopia("occasionale", si)(id, idCopia),
      impostaNonQui: (id: string, idGlobale: string, si: boolean) => {
        const v = r.voci.find((x) => x.id === id);
        const lista = (v?.nonQui ?? []).filter((x) => x !== idGlobale);
        if (v) Object.assign(v, { nonQui: si ? [...lista, idGlobale] : lista });
        gestore.avvisa();
        return Promise.resolve();
      },
    });
    // The manager's deletion of one replica: the record goes, nobody else depends on it.
    Object.assign(r, {
      copieAttive: (id: string) =>
        (r.voci.find((x) => x.id === id)?.copie ?? []).filter((c) => !c.dissociata && !c.lapide),
    });
    Object.assign(gestore, {
      creaSorella: () => Promise.resolve({ completo: true }),
      rimuovi: suCopia("rimossa", true),
      dichiaraMorta: () => Promise.resolve(),
      luogoDi: () => Promise.reject(new Error("non raggiungibile dal banco")),
      dispositiviSoloSu: () => [],
      cancellaReplica: (id: string, idCopia: string) => {
        const v = r.voci.find((x) => x.id === id);
        if (v) Object.assign(v, { copie: v.copie.filter((c) => c.id !== idCopia) });
        gestore.avvisa();
        return Promise.resolve({ descrizione: idCopia, esito: "cancellata" });
      },
    });
    banco.conLogin();
    r.voci = [
      {
        id: "b1",
        etichetta: "Casa",
        ultimaApertura: fa(0),
        copiaPreferita: "c1",
        copie: [
          {
            id: "c1",
            tipo: "drive",
            descrizione: "Google Drive (anna@gmail.com) · casa",
            rif: "1CasaSuDrive_0123",
            formato: "file",
            idGlobale: "g1",
            ultimoAllineamento: fa(0),
          },
          {
            id: "c2",
            tipo: "disco",
            descrizione: "/Volumes/Chiavetta/morvel/casa.morvel",
            rif: "/Volumes/Chiavetta/morvel/casa.morvel",
            formato: "file",
            idGlobale: "g2",
            occasionale: true,
            daAllineare: true,
            ultimoAllineamento: fa(3),
            ultimoEsito: "la cartella non si trova",
          },
          {
            id: "c3",
            tipo: "disco",
            descrizione: "/home/anna/Documenti/casa.morvel",
            rif: "/home/anna/Documenti/casa.morvel",
            formato: "file",
            idGlobale: "g3",
            dissociata: true,
            ultimoAllineamento: fa(20),
          },
        ],
      },
      {
        id: "b2",
        etichetta: "Lavoro <b>grassetto</b>",
        copie: [
          {
            id: "d1",
            tipo: "browser",
            descrizione: "Archivio del browser",
            idGlobale: "h1",
            ultimoAllineamento: fa(1),
          },
        ],
      },
    ];
    const vista = (dispositivo: string, nome: string, giorni: number) => ({
      dispositivo,
      nomeDispositivo: nome,
      quando: fa(giorni),
      tipo: "drive",
      descrizione: "",
    });
    const sorelle: Record<string, unknown> = {
      g1: {
        tipo: "drive",
        descrizione: "Google Drive (anna@gmail.com) · casa",
        occasionale: false,
        viste: [vista("pixel", "Pixel 8", 1), vista("mac", "MacBook di Anna", 9)],
      },
      g4: {
        tipo: "disco",
        descrizione: "/Users/anna/Dropbox/casa.morvel",
        occasionale: false,
        viste: [vista("mac", "MacBook di Anna", 9)],
      },
      g5: {
        tipo: "memoria",
        descrizione: "Memoria dell'app",
        occasionale: false,
        viste: [vista("vecchio", "Telefono vecchio", 30)],
      },
    };
    Object.assign(gestore.aperta!, {
      // The sister map as the Bunch stores it: one record per sighting.
      mappa: () => {
        const voci: Record<string, unknown> = {};
        for (const [id, s] of Object.entries(sorelle)) {
          const { viste, ...scheda } = s as { viste: Record<string, unknown>[] };
          voci["c:" + id] = scheda;
          for (const v of viste) voci[`v:${id}@${String(v["dispositivo"])}`] = v;
        }
        return voci;
      },
    });
    Object.assign(gestore, { copiaAttuale: r.voci[0]!.copie[0] });
    gestore.avvisa();
  },
  /**
   * The replica panel after deletions: a tombstone found in place of one of
   * "Lavoro"'s replicas (written elsewhere, not authentic with any password
   * here), and two Bunches deleted from this device, one still waiting for
   * an unreachable replica and one with a tombstone to remove.
   */
  lapidi() {
    banco.pannelloRepliche();
    const r = gestore.registro as RegistroDiProva & Record<string, unknown>;
    const lavoro = r.voci[1]!;
    Object.assign(lavoro, {
      copie: [
        ...lavoro.copie,
        {
          id: "d2",
          tipo: "disco",
          descrizione: "/home/anna/Dropbox/lavoro.morvel",
          rif: "/home/anna/Dropbox/lavoro.morvel",
          formato: "file",
          idGlobale: "h2",
          lapide: {
            quando: "2026-03-01T10:00:00.000Z",
            nomeDispositivo: "Portatile <i>di Anna</i>",
            etichetta: "Lavoro",
          },
        },
      ],
    });
    let cancellati = [
      {
        id: "x1",
        etichetta: "Vecchio",
        quando: "2026-02-01T09:00:00.000Z",
        restano: [{ id: "r1" }],
        lapidi: [],
      },
      {
        id: "x2",
        etichetta: "Famiglia",
        quando: "2026-02-02T09:00:00.000Z",
        restano: [],
        lapidi: [{ id: "l1" }],
      },
    ];
    Object.assign(r, {
      cancellatiConLavoro: () => cancellati.filter((c) => c.restano.length > 0),
      cancellatiTutti: () => cancellati,
      dimenticaCancellato: (id: string) => {
        cancellati = cancellati.filter((c) => c.id !== id);
        return Promise.resolve();
      },
    });
    Object.assign(gestore, {
      verificaLapideCon: () => Promise.resolve(null),
      cancellaDaLapide: () => Promise.reject(new Error("mai chiamata dal banco")),
      togliSoloLapidi: () => Promise.resolve(),
      proseguiCancellazione: () => Promise.resolve([]),
      togliLapidi: () => Promise.resolve([]),
    });
    gestore.avvisa();
  },
  /**
   * The replica panel with copies of replicas: on "Casa" a file copied by
   * hand from the stick (it carries the stick's identity) and blocks brought
   * back from an overwritten Drive version and from a conflict copy; on
   * "Lavoro" one Drive file reached both online and through the Google Drive
   * for desktop folder. The manager double answers the duplicate groups as
   * the engine works them out, and gives a new identity or forgets a record
   * as the real one does.
   */
  copie() {
    banco.pannelloRepliche();
    const r = gestore.registro as RegistroDiProva & Record<string, unknown>;
    const [casa, lavoro] = r.voci as [VoceVista, VoceVista];
    const copia = (c: Record<string, unknown>) => c as unknown as VoceVista["copie"][number];
    Object.assign(casa, {
      copie: [
        ...casa.copie,
        copia({
          id: "c4",
          tipo: "disco",
          descrizione: "/home/anna/Scrivania/casa.morvel",
          rif: "/home/anna/Scrivania/casa.morvel",
          formato: "file",
          idGlobale: "g2",
          ultimoAllineamento: new Date().toISOString(),
        }),
      ],
    });
    Object.assign(lavoro, {
      copie: [
        ...lavoro.copie,
        copia({
          id: "d2",
          tipo: "drive",
          descrizione: "Google Drive (anna@gmail.com) · lavoro.morvel",
          rif: "1LavoroSuDrive_0456",
          formato: "file",
          idGlobale: "h9",
        }),
        copia({
          id: "d3",
          tipo: "disco",
          descrizione: "/home/anna/GoogleDrive-anna@gmail.com/Il mio Drive/lavoro.morvel",
          rif: "/home/anna/GoogleDrive-anna@gmail.com/Il mio Drive/lavoro.morvel",
          formato: "file",
          idGlobale: "h9",
        }),
      ],
    });
    const conflitti: Record<string, unknown[]> = {
      b1: [
        {
          idCopia: "c1",
          file: "Google Drive (anna@gmail.com) · casa · versione sovrascritta",
          ripresi: 3,
        },
        {
          idCopia: "c2",
          file: "/Volumes/Chiavetta/morvel/casa (conflicted copy).morvel",
          ripresi: 2,
        },
      ],
    };
    Object.assign(gestore, {
      duplicati: (id: string) => copieDuplicate((r.voce(id)?.copie ?? []) as unknown as Copia[]),
      conflittiRipresi: (id: string) => conflitti[id] ?? [],
      nuovaIdentita: (id: string, idCopia: string) => {
        const c = r.voce(id)?.copie.find((x) => x.id === idCopia);
        if (c) Object.assign(c, { idGlobale: "nuova-" + idCopia });
        gestore.avvisa();
        return Promise.resolve("nuova-" + idCopia);
      },
      rimuovi: (id: string, idCopia: string) => {
        const v = r.voce(id);
        if (v) Object.assign(v, { copie: v.copie.filter((c) => c.id !== idCopia) });
        gestore.avvisa();
        return Promise.resolve();
      },
    });
    gestore.avvisa();
  },
  /**
   * The replica panel with the family warnings `avvisi` on the open Bunch
   * ("Casa"), as the manager works them out from the sister map, and the
   * summary the replica procedure reads.
   */
  famiglia(avvisi: AvvisoFamiglia[], riassunto = { dispositivi: 4, ponti: 1, pontiQui: 0 }) {
    banco.pannelloRepliche();
    Object.assign(gestore, {
      statoFamiglia: (id: string) => (id === "b1" ? avvisi : []),
      riassuntoFamiglia: (id: string) => (id === "b1" ? riassunto : null),
    });
    Object.assign(gestore.registro, { segnaProceduraVista: () => Promise.resolve() });
    gestore.avvisa();
  },
  /** Sets the manager's sync record (times relative to now when `fa` is given) and tells the shell. */
  sincronia(record: Record<string, unknown> | null, fa = 0) {
    const ora = Date.now();
    const r = record && {
      ...record,
      iniziata: ora - fa,
      ...(record["passo"] === "fine" ? { finita: ora - fa + Number(record["durata"] ?? 0) } : {}),
    };
    Object.assign(gestore, { sincronizzazione: r });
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
    const stato = {
      chiamate: 0,
      annullata: false,
      apri: () => {},
      rifiuta: () => {},
      // Each readying of the derivation, and how each asking ended.
      preparate: [] as string[],
      fini: [] as boolean[],
    };
    Object.assign(gestore, {
      preparaApertura: (id: string) => {
        stato.preparate.push(id);
        return (aperto: boolean) => stato.fini.push(aperto);
      },
      apri: (_id: string, _p: string, _pref: string | null, o: { segnale?: AbortSignal }) =>
        new Promise((ok, ko) => {
          stato.chiamate++;
          stato.apri = () => {
            gestore.aperta = { id: "b1" };
            gestore.avvisa();
            ok(gestore.aperta);
          };
          stato.rifiuta = () => ko(new Error("password sbagliata"));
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
