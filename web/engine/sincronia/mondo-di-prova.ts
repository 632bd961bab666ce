// Test support, never part of a build: a small world of devices and shared
// in-memory replicas for the tests of synchronisation and of the manager
// beside it. Each device has its own registry, manager and place objects
// (with exclusive sections of their own, as separate devices have), over
// replicas whose bytes all devices share. Any replica can be cut off from
// any device, and operations can be made to fail.

import { ErroreLuogo, type RecordLapide } from "../base";
import { Cassaforte } from "../cassaforte";
import { azzera, azzeraIdentita, byteCasuali } from "../cripto";
import {
  corpoVuoto,
  nuovoElemento,
  testataVuota,
  type Blocco,
  type CorpoLogin,
  type TestataBunch,
  type TestataLogin,
} from "../formato";
import {
  FileMemoria,
  FileReplica,
  LuogoMemoria,
  type FileDiReplica,
  type LetturaDa,
  type Luogo,
} from "../luoghi";
import {
  ArchivioMemoria,
  Registro,
  creaLapide,
  type CampiLapide,
  type Copia,
  type InfoCopia,
} from "../registro";
import { Gestore, type FabbricaLuoghi } from "./gestore";
import { firmatarioDi } from "./gestore-cancellazione";

export const PASSWORD_PROVA = "cavallo-batteria-graffetta-42";
export const KDF_PROVA = Object.freeze({ ops: 1, mem: 8192 });

/** A seeded random source (mulberry32): the same seed, the same run. */
export function casuale(seme: number): () => number {
  let a = seme >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The shared replicas and the faults of the network between them and the devices. */
export class Mondo {
  readonly file = new Map<string, FileMemoria>();
  readonly cartelle = new Map<string, LuogoMemoria>();
  /** Replica file -> the sibling files a cloud client left beside it. */
  readonly vicine = new Map<string, string[]>();
  /** Places a device may only read. */
  readonly soloLettura = new Set<string>();
  /** "device|rif" pairs that cannot reach each other. */
  readonly tagli = new Set<string>();
  /** Probability that one storage operation fails. */
  guasti = 0;
  caso: () => number = Math.random;

  raggiungibile(dispositivo: string, rif: string): boolean {
    return !this.tagli.has(dispositivo + "|" + rif);
  }

  controlla(dispositivo: string, rif: string): void {
    if (!this.raggiungibile(dispositivo, rif)) {
      throw new ErroreLuogo(`Luogo «${rif}» non raggiungibile.`);
    }
    if (this.guasti > 0 && this.caso() < this.guasti) {
      throw new ErroreLuogo("Errore di rete simulato (timeout).");
    }
  }
}

// A device's view of a shared file: its own exclusive section, and faults.
class FileDiDispositivo implements FileDiReplica {
  readonly tipo = "memoria" as const;
  private readonly vista: FileMemoria;
  constructor(
    private readonly mondo: Mondo,
    private readonly dispositivo: string,
    private readonly rif: string,
    condiviso: FileMemoria,
  ) {
    this.vista = condiviso.vistaSenzaBlocco();
  }
  descrizione(): string {
    return this.rif;
  }
  async leggi(): Promise<Uint8Array | null> {
    this.mondo.controlla(this.dispositivo, this.rif);
    return this.vista.leggi();
  }
  // Reading from a position, as a device's disk file does, so that a replica
  // reads only what was appended since its last sound read.
  async leggiDa(posizione: number): Promise<LetturaDa | null> {
    this.mondo.controlla(this.dispositivo, this.rif);
    return this.vista.leggiDa(posizione);
  }
  async accoda(posizione: number, dati: Uint8Array, vista: number): Promise<boolean> {
    this.mondo.controlla(this.dispositivo, this.rif);
    const ok = await this.vista.accoda!(posizione, dati, vista);
    // Sometimes the write lands but its answer is lost on the way back.
    this.mondo.controlla(this.dispositivo, this.rif);
    return ok;
  }
  async sostituisciConLapide(dati: Uint8Array): Promise<void> {
    this.mondo.controlla(this.dispositivo, this.rif);
    await this.vista.sostituisciConLapide(dati);
  }
  async distruggi(): Promise<void> {
    this.mondo.controlla(this.dispositivo, this.rif);
    await this.vista.distruggi();
  }
  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return this.vista.conBlocco(fn);
  }
}

// A device's view of a shared folder replica, with faults.
class CartellaDiDispositivo implements Luogo {
  readonly tipo = "memoria" as const;
  constructor(
    private readonly mondo: Mondo,
    private readonly dispositivo: string,
    private readonly rif: string,
    private readonly cartella: LuogoMemoria,
  ) {}
  descrizione(): string {
    return this.rif;
  }
  async elenca(sotto: string): Promise<string[]> {
    this.mondo.controlla(this.dispositivo, this.rif);
    return this.cartella.elenca(sotto);
  }
  async leggi(percorso: string): Promise<Uint8Array | null> {
    this.mondo.controlla(this.dispositivo, this.rif);
    return this.cartella.leggi(percorso);
  }
  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    this.mondo.controlla(this.dispositivo, this.rif);
    return this.cartella.scriviSeNonEsiste(percorso, dati);
  }
  async ripara(percorso: string, dati: Uint8Array): Promise<void> {
    this.mondo.controlla(this.dispositivo, this.rif);
    await this.cartella.ripara(percorso, dati);
  }
}

/** The place factory of one device of the world. */
export class FabbricaDiProva implements FabbricaLuoghi {
  constructor(
    private readonly mondo: Mondo,
    private readonly dispositivo: string,
  ) {}
  async apri(copia: Copia): Promise<Luogo> {
    const rif = String(copia.rif);
    this.mondo.controlla(this.dispositivo, rif);
    const file = this.mondo.file.get(rif);
    if (file !== undefined) {
      return new FileReplica(new FileDiDispositivo(this.mondo, this.dispositivo, rif, file), {
        attendi: async () => {},
      });
    }
    const cartella = this.mondo.cartelle.get(rif);
    if (cartella !== undefined) {
      return new CartellaDiDispositivo(this.mondo, this.dispositivo, rif, cartella);
    }
    throw new ErroreLuogo(`Replica «${rif}» non trovata.`);
  }
  async vicine(copia: Copia): Promise<Luogo[]> {
    const rif = String(copia.rif);
    return Promise.all(
      (this.mondo.vicine.get(rif) ?? []).map((r) => this.apri({ ...copia, rif: r })),
    );
  }
  async soloLettura(copia: Copia): Promise<boolean> {
    return this.mondo.soloLettura.has(String(copia.rif));
  }
}

export interface Dispositivo {
  nome: string;
  registro: Registro;
  gestore: Gestore;
}

/** A device with its own registry and manager; over `archivio`, the registry a page left there. */
export async function nuovoDispositivo(
  mondo: Mondo,
  nome: string,
  archivio = new ArchivioMemoria(),
): Promise<Dispositivo> {
  const registro = await Registro.carica(archivio, byteCasuali);
  await registro.impostaNomeDispositivo(nome);
  const gestore = new Gestore(registro, new FabbricaDiProva(mondo, nome));
  return { nome, registro, gestore };
}

export function infoReplica(mondo: Mondo, rif: string, daCreare: boolean): InfoCopia {
  const info: InfoCopia = { tipo: "memoria", descrizione: rif, rif, daCreare };
  if (mondo.file.has(rif)) info.formato = "file";
  return info;
}

/**
 * A new Bunch in the first replica, known on every device through every
 * replica; the others are created by the first synchronisation.
 */
export async function bunchCondiviso(
  mondo: Mondo,
  dispositivi: readonly Dispositivo[],
  rifs: readonly string[],
): Promise<string> {
  const [primo] = rifs;
  const creatore = dispositivi[0];
  if (primo === undefined || creatore === undefined) throw new Error("mondo vuoto");
  const luogo = await new FabbricaDiProva(mondo, creatore.nome).apri({
    rif: primo,
    formato: mondo.file.has(primo) ? "file" : undefined,
  } as Copia);
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Condiviso",
    password: PASSWORD_PROVA,
    dispositivo: creatore.registro.dispositivo,
    kdf: KDF_PROVA,
  });
  const testata = c.testata;
  c.chiudi();
  for (const d of dispositivi) {
    for (const rif of rifs)
      await d.registro.aggiungiCopia(testata, infoReplica(mondo, rif, rif !== primo));
  }
  return testata.id;
}

/**
 * A tombstone of the Bunch as a deletion writes it: made with the Bunch key
 * and signed by whoever the password is of (the founder, for the Bunch
 * password). With `firma` false, unsigned: what anyone who once held the
 * key could make.
 */
export async function lapideFirmata(
  testata: TestataBunch,
  campi: CampiLapide,
  { password = PASSWORD_PROVA, firma = true }: { password?: string; firma?: boolean } = {},
): Promise<RecordLapide> {
  const { chiave, identita } = await Cassaforte.sbloccaCompleto(testata, password);
  try {
    return creaLapide(chiave, campi, firma ? firmatarioDi(identita) : null);
  } finally {
    azzera(chiave);
    azzeraIdentita(identita);
  }
}

/** The block paths of a shared replica, whatever its kind. */
export async function blocchiDi(mondo: Mondo, rif: string): Promise<Map<string, Uint8Array>> {
  const dentro = new Map<string, Uint8Array>();
  const file = mondo.file.get(rif);
  const luogo: Luogo =
    file !== undefined
      ? new FileReplica(file.vistaSenzaBlocco())
      : (mondo.cartelle.get(rif) as LuogoMemoria);
  for (const cartella of ["seg", "acc", "dep", "in", "rec"]) {
    for (const nome of await luogo.elenca(cartella)) {
      const dati = await luogo.leggi(cartella + "/" + nome);
      if (dati !== null) dentro.set(cartella + "/" + nome, dati);
    }
  }
  return dentro;
}

/** A login with a code and one password. */
export function loginDiProva(codice: string, valore = "segreta"): [TestataLogin, CorpoLogin] {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = "Sito " + codice;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", valore));
  return [testata, corpo];
}

export type { Blocco };
