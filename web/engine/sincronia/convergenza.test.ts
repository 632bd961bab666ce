// Convergence of many devices over shared replicas, under faults.
//
// Three devices share five in-memory replicas (three single files, two
// folders). Each seeded run makes random steps: saves and edits from several
// devices at once (concurrent appends to one file), syncs from two devices at
// once, replicas cut off from devices, storage operations that fail (before
// or after the write lands), torn tails, bit flips in stored blocks, a
// frame length damaged in the middle of a file, blocks of a folder with a
// flipped bit or deleted, files brought back to an older copy as a cloud
// client may do (also while a device has the Bunch locked), frames planted
// in a file (another Bunch's segment, or a frame carrying a real block's name
// over other data), and devices that lock the Bunch and open it again
// between steps. Then the faults heal, every device opens the Bunch, and
// the timers run. Every sound replica must then hold the same blocks, every
// acknowledged save must be present and sound in each of them, every device
// must list the same logins, and every device may exit. A file still
// damaged in its middle is never written nor cut, and every device names it.
//
// MORVEL_SEMI sets how many seeds run (a few hundred by default);
// MORVEL_SEME_DA the first seed, to replay one run.

import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { eReplicaDanneggiata } from "../base";
import { improntaHex, sodioPronto } from "../cripto";
import { Cassaforte } from "../cassaforte";
import {
  bloccoConIntestazione,
  concatena,
  improntaDiBlocco,
  leggiContenitore,
  type Blocco,
} from "../formato";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import {
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  casuale,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

const SEMI = Number(process.env.MORVEL_SEMI ?? 200);
const PRIMO_SEME = Number(process.env.MORVEL_SEME_DA ?? 1);
const PASSI = 6;
const FILE = ["f0", "f1", "f2"];
const CARTELLE = ["c3", "c4"];
const RIF = [...FILE, ...CARTELLE];

// The segments of another Bunch, planted whole into the shared files: each
// is a sound block of its own name, which no device can read.
let estranei: Blocco[] = [];

beforeAll(async () => {
  await sodioPronto();
  const luogo = new LuogoMemoria("estraneo");
  const altro = await nuovoDispositivo(new Mondo(), "estraneo");
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Estraneo",
    password: PASSWORD_PROVA,
    dispositivo: altro.registro.dispositivo,
    kdf: KDF_PROVA,
  });
  for (let i = 0; i < 3; i++) await c.salva(null, ...loginDiProva("estraneo" + i));
  c.chiudi();
  estranei = [...luogo.file]
    .filter(([nome]) => nome.startsWith("seg/"))
    .map(([nome, dati]) => ({ nome, dati }));
});
afterEach(() => {
  vi.useRealTimers();
});

function scegli<T>(caso: () => number, lista: readonly T[]): T {
  return lista[Math.floor(caso() * lista.length)] as T;
}

// A block frame whose last data byte has one bit flipped: the block is no
// longer accepted, the frames around it still are.
function giraUnBit(caso: () => number, dati: Uint8Array): Uint8Array {
  const lettura = leggiContenitore(dati);
  let posizione = 10;
  const fini: number[] = [];
  for (const c of lettura.cornici) {
    posizione += c.byte.length;
    if (c.accettata && c.nome?.startsWith("seg/")) fini.push(posizione - 1);
  }
  if (fini.length === 0) return dati;
  const copia = dati.slice();
  const i = scegli(caso, fini);
  copia[i] = (copia[i] as number) ^ (1 << Math.floor(caso() * 8));
  return copia;
}

// A frame in the middle of the file (one with a frame after it) whose
// header length has one bit flipped, or is raised by exactly one: the frames
// after it are sound, so what lies between must be read around, never cut.
function danneggiaLunghezza(caso: () => number, dati: Uint8Array): Uint8Array {
  const cornici = leggiContenitore(dati).cornici;
  const inizi: number[] = [];
  let posizione = 10;
  for (const [i, c] of cornici.entries()) {
    if (i < cornici.length - 1 && c.accettata && c.nome?.startsWith("seg/")) inizi.push(posizione);
    posizione += c.byte.length;
  }
  if (inizi.length === 0) return dati;
  const copia = dati.slice();
  const inizio = scegli(caso, inizi);
  const vista = new DataView(copia.buffer, copia.byteOffset + inizio, 4);
  if (caso() < 0.5) vista.setUint32(0, vista.getUint32(0) + 1);
  else copia[inizio + Math.floor(caso() * 4)]! ^= 1 << Math.floor(caso() * 8);
  return copia;
}

// A frame planted at the end of a sound file: another Bunch's segment, or a
// frame named as a block of this Bunch (held here or elsewhere) over other
// data, whose header either tells the hash of those data or repeats the
// genuine one. None of them may shadow the real block or reach a device's
// list.
function piantaCornice(
  caso: () => number,
  dati: Uint8Array,
  nomiVeri: readonly string[],
): Uint8Array {
  const tipo = caso();
  if (tipo < 0.4 || nomiVeri.length === 0) {
    return concatena([dati, bloccoConIntestazione(scegli(caso, estranei))]);
  }
  const nome = scegli(caso, nomiVeri);
  const falsi = estranei[0]!.dati.slice();
  falsi[Math.floor(caso() * falsi.length)]! ^= 1 << Math.floor(caso() * 8);
  if (tipo < 0.7) return concatena([dati, bloccoConIntestazione({ nome, dati: falsi })]);
  const intestazione = new TextEncoder().encode(
    JSON.stringify({ n: nome, l: falsi.length, h: improntaDiBlocco(nome) }),
  );
  const lunghezza = new Uint8Array(4);
  new DataView(lunghezza.buffer).setUint32(0, intestazione.length);
  return concatena([dati, lunghezza, intestazione, falsi]);
}

// The start of a frame that never finished arriving.
function codaStrappata(dati: Uint8Array): Uint8Array {
  const copia = new Uint8Array(dati.length + 9);
  copia.set(dati);
  copia.set([0, 0, 0, 120, 123, 34, 110, 34, 58], dati.length);
  return copia;
}

interface Salvataggio {
  dispositivo: string;
  segmento: string;
  passo: number;
}

async function giro(seme: number): Promise<void> {
  const caso = casuale(seme);
  vi.useFakeTimers();
  const mondo = new Mondo();
  mondo.caso = caso;
  for (const r of FILE) mondo.file.set(r, new FileMemoria({ nome: r }));
  for (const r of CARTELLE) mondo.cartelle.set(r, new LuogoMemoria(r));
  const dispositivi: Dispositivo[] = [];
  for (const nome of ["d0", "d1", "d2"]) dispositivi.push(await nuovoDispositivo(mondo, nome));
  const id = await bunchCondiviso(mondo, dispositivi, RIF);

  const salvati: Salvataggio[] = [];
  const ultimoSegmento = new Map<string, string>();
  // Opens the Bunch on a device, noting the segment of each of its saves.
  const apri = async (d: Dispositivo): Promise<void> => {
    const c = await d.gestore.apri(id, PASSWORD_PROVA);
    const salva = c.salva.bind(c);
    c.salva = async (...a) => {
      const r = await salva(...a);
      ultimoSegmento.set(d.nome, r.segmento.nome);
      return r;
    };
  };
  for (const d of dispositivi) {
    await apri(d);
    d.gestore.impostaSincroniaPeriodica(1);
  }
  // Locking, and the faults that come with it, draw from a second source:
  // the other faults keep their own draws, though storage failures drawn
  // while the devices work still shift with what the devices do.
  const casoBis = casuale(seme + 0x5eed);

  const istantanee = new Map<string, Uint8Array | null>();
  // Each file as the faults last changed it.
  const lasciati = new Map<string, Uint8Array | null>();
  const ultimoDanno = new Map<string, number>();
  let contatore = 0;
  // A file changed by a fault from here on.
  const cambiaFile = (rif: string, dati: Uint8Array | null, passo: number): void => {
    mondo.file.get(rif)!.dati = dati;
    ultimoDanno.set(rif, passo);
    lasciati.set(rif, dati);
  };
  for (let passo = 0; passo < PASSI; passo++) {
    // Some devices lock the Bunch, some open it again (a failed opening
    // leaves it locked until a later step).
    let bloccati = 0;
    for (const d of dispositivi) {
      const scelta = casoBis();
      if (d.gestore.aperta !== null && scelta < 0.2) d.gestore.chiudi();
      else if (d.gestore.aperta === null && scelta < 0.6) await apri(d).catch(() => {});
      if (d.gestore.aperta === null) bloccati++;
    }

    // Damage first: a torn tail, a flipped bit, a damaged frame length, or
    // the file brought back to how it was one step ago.
    const rif = scegli(caso, FILE);
    const file = mondo.file.get(rif)!;
    const danno = caso();
    const prima = file.dati;
    // A file damaged in its middle waits for the user: only a cloud
    // client's rollback still changes it.
    const inMezzo = prima !== null && leggiContenitore(prima).danneggiato;
    if (prima !== null) {
      if (danno < 0.25 && !inMezzo) file.dati = codaStrappata(prima);
      else if (danno < 0.5 && !inMezzo) file.dati = giraUnBit(caso, prima);
      else if (danno >= 0.5 && danno < 0.7 && istantanee.get(rif)) file.dati = istantanee.get(rif)!;
      else if (danno >= 0.7 && danno < 0.8 && !inMezzo) file.dati = danneggiaLunghezza(caso, prima);
      if (file.dati !== prima) {
        ultimoDanno.set(rif, passo);
        lasciati.set(rif, file.dati);
      }
    }
    // While a device has the Bunch locked, a cloud client may bring a file
    // back to an older copy; and frames may be planted at a sound file's end.
    const rifBis = scegli(casoBis, FILE);
    const dannoBis = casoBis();
    const vecchia = istantanee.get(rifBis);
    const attuale = mondo.file.get(rifBis)!.dati;
    if (bloccati > 0 && dannoBis < 0.4 && vecchia) {
      cambiaFile(rifBis, vecchia, passo);
    } else if (dannoBis >= 0.4 && dannoBis < 0.7 && attuale !== null) {
      const lettura = leggiContenitore(attuale);
      if (!lettura.danneggiato && !lettura.troncato && !lettura.illeggibile) {
        const nomiVeri = new Set<string>();
        for (const r of RIF) for (const n of (await blocchiDi(mondo, r)).keys()) nomiVeri.add(n);
        const veri = [...nomiVeri].filter((n) => n.startsWith("seg/")).sort();
        cambiaFile(rifBis, piantaCornice(casoBis, attuale, veri), passo);
      }
    }
    for (const r of FILE) istantanee.set(r, mondo.file.get(r)!.dati);
    // And in a folder: a block with a flipped bit, or a block deleted.
    const rifCartella = scegli(caso, CARTELLE);
    const cartella = mondo.cartelle.get(rifCartella)!;
    const blocchi = [...cartella.file.keys()].filter((k) => k.startsWith("seg/")).sort();
    const dannoCartella = caso();
    if (blocchi.length > 0 && dannoCartella < 0.3) {
      const nome = scegli(caso, blocchi);
      if (dannoCartella < 0.15) {
        const dati = cartella.file.get(nome)!.slice();
        dati[Math.floor(caso() * dati.length)]! ^= 1 << Math.floor(caso() * 8);
        cartella.file.set(nome, dati);
      } else {
        cartella.file.delete(nome);
      }
      ultimoDanno.set(rifCartella, passo);
    }

    mondo.tagli.clear();
    const taglio = scegli(caso, [0, 0.3, 0.7]);
    for (const d of dispositivi) {
      for (const r of RIF) if (caso() < taglio) mondo.tagli.add(d.nome + "|" + r);
    }
    mondo.guasti = caso() < 0.5 ? 0.05 : 0;

    const lavori: Promise<unknown>[] = [];
    for (const d of dispositivi) {
      const azione = caso();
      // Some devices sync while they save.
      if (azione > 0.4 && azione < 0.6) lavori.push(d.gestore.riallinea(id));
      if (d.gestore.aperta === null) {
        // A locked Bunch still synchronises.
        if (azione < 0.85) lavori.push(d.gestore.riallinea(id));
      } else if (azione < 0.6) {
        const elenco = d.gestore.aperta!.elenco();
        const modifica = elenco.length > 0 && caso() < 0.3 ? scegli(caso, elenco) : null;
        const [t, corpo] = loginDiProva(
          modifica?.testata.codice ?? `l${seme}-${contatore++}`,
          "v" + contatore,
        );
        lavori.push(
          d.gestore.salva(modifica?.rec ?? null, t, corpo).then(() => {
            const segmento = ultimoSegmento.get(d.nome)!;
            salvati.push({ dispositivo: d.nome, segmento, passo });
          }),
        );
      } else if (azione < 0.85) {
        lavori.push(d.gestore.riallinea(id));
      }
    }
    await Promise.allSettled(lavori);

    // What lets a device exit: a replica it no longer waits for holds every
    // save it acknowledged since that replica was last damaged.
    const contenuti = new Map<string, Map<string, Uint8Array>>();
    for (const r of RIF) contenuti.set(r, await blocchiDi(mondo, r));
    for (const d of dispositivi) {
      for (const c of d.registro.copieAttive(id)) {
        if (c.daAllineare) continue;
        const r = String(c.rif);
        for (const s of salvati) {
          if (s.dispositivo !== d.nome || s.passo < (ultimoDanno.get(r) ?? -1)) continue;
          expect(contenuti.get(r)!.has(s.segmento), `${d.nome} crede ${r} allineata`).toBe(true);
        }
      }
    }
    await vi.advanceTimersByTimeAsync(Math.floor(caso() * 40_000));
  }

  // Heal, and let the timers work, a day later: the day's check of every
  // block finds what no copy read.
  mondo.tagli.clear();
  mondo.guasti = 0;
  for (const d of dispositivi) if (d.gestore.aperta === null) await apri(d);
  vi.setSystemTime(Date.now() + 25 * 3600_000);
  for (let minuto = 0; minuto < 6; minuto++) await vi.advanceTimersByTimeAsync(60_000);
  for (const d of dispositivi) await d.gestore.attendiDiffusioni();

  // A file damaged in its middle only the user can repair: nothing was
  // written into it nor cut from it since, and every device says so.
  const guasti = FILE.filter((r) => {
    const dati = mondo.file.get(r)!.dati;
    return dati !== null && leggiContenitore(dati).danneggiato;
  });
  for (const r of guasti) {
    expect(mondo.file.get(r)!.dati, `${r} toccato dopo il danno`).toEqual(lasciati.get(r));
    for (const d of dispositivi) {
      const c = d.registro.copieAttive(id).find((x) => x.rif === r)!;
      expect(eReplicaDanneggiata(c.ultimoEsito ?? ""), `${d.nome} non nomina ${r}`).toBe(true);
    }
  }
  const sani = RIF.filter((r) => !guasti.includes(r));
  const contenuti = await Promise.all(sani.map((r) => blocchiDi(mondo, r)));
  const nomi = contenuti.map((m) => [...m.keys()].sort());
  for (const n of nomi) expect(n).toEqual(nomi[0]);
  for (const m of contenuti) {
    for (const [percorso, dati] of m) expect(improntaHex(dati)).toBe(improntaDiBlocco(percorso));
    for (const s of salvati) expect(m.has(s.segmento)).toBe(true);
  }
  const elenchi = dispositivi.map((d) =>
    d.gestore
      .aperta!.elenco()
      .map((v) => `${v.rec} ${v.versione}`)
      .sort(),
  );
  for (const e of elenchi) expect(e).toEqual(elenchi[0]);
  // Another Bunch's segments are kept as blocks but never read as logins.
  for (const d of dispositivi) {
    const codici = d.gestore.aperta!.elenco().map((v) => v.testata.codice);
    expect(codici.filter((c) => c.startsWith("estraneo"))).toEqual([]);
  }
  for (const d of dispositivi) {
    expect(d.registro.inAttesa()).toBe(guasti.length);
    expect(d.gestore.puoUscire).toBe(true);
    d.gestore.fermaRiprova();
    d.gestore.chiudi();
  }
}

describe("convergence under faults", () => {
  it(`${SEMI} seeded runs converge`, async () => {
    for (let seme = PRIMO_SEME; seme < PRIMO_SEME + SEMI; seme++) {
      try {
        await giro(seme);
      } catch (e) {
        throw new Error(`seme ${seme}: ${e instanceof Error ? e.message : String(e)}`, {
          cause: e,
        });
      }
    }
  }, 400_000);
});
