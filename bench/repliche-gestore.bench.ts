// The manager's replica work over in-memory places, on a Bunch of 10,000
// logins written as 10,000 segments (the worst layout):
//
// - a full synchronisation with nothing to do over five single-file
//   replicas, with the recovery of conflict copies, the sightings and the
//   linking of sisters at work, against the same with those three left
//   empty (target ≤ 1.2×);
// - a change of password, against opening the same Bunch (target ≤ 3×).
//   The key derivations are left out of both: one derivation is timed apart
//   and taken away once per derivation each performs.
//
// Nothing here asserts a time.

import { it } from "vitest";
import { Cassaforte } from "../web/engine/cassaforte";
import { byteCasuali, sodioPronto } from "../web/engine/cripto";
import {
  corpoVuoto,
  nuovoElemento,
  testataVuota,
  timbraLogin,
  type Blocco,
} from "../web/engine/formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../web/engine/luoghi";
import { ArchivioMemoria, Registro, type Copia } from "../web/engine/registro";
import { Gestore } from "../web/engine/sincronia";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  infoReplica,
} from "../web/engine/sincronia/mondo-di-prova";
import { mediana, registra } from "./tabella";

const NUMERO = 10_000;
const REPLICHE = 5;
const NUOVA = "quercia-lanterna-fiume-1987";

function login(i: number) {
  const testata = testataVuota();
  testata.codice = String(i);
  testata.attr.descrizione.v = `Login numero ${i}`;
  testata.attr.urlAccesso.v = `https://esempio-${i}.it/accesso`;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("utente", `persona${i}@esempio.it`));
  corpo.elementi.push(nuovoElemento("password", `segreta-${i}-${i * 7}`, { segreto: true }));
  // Stamped as every save stamps a login (its list of labels, its last
  // change), unless asked for logins in a form no save of this version
  // leaves, as another version may have written them.
  if (process.env.MORVEL_BENCH_NON_TIMBRATI !== "1") timbraLogin(testata, corpo);
  return { testata, corpo };
}

/** Every block of a Bunch of `n` logins, one segment each. */
async function blocchiBunch(n: number): Promise<Blocco[]> {
  const luogo = new LuogoMemoria();
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Prova",
    password: PASSWORD_PROVA,
    dispositivo: "benchaaa",
    kdf: KDF_PROVA,
  });
  for (let i = 1; i <= n; i++) {
    const { testata, corpo } = login(i);
    await c.scriviOperazioni([c.preparaOp(null, testata, corpo)]);
  }
  c.chiudi();
  return [...luogo.file].map(([nome, dati]) => ({ nome, dati }));
}

/** The world's replica files, each holding `blocchi`. */
async function fileCon(mondo: Mondo, rifs: readonly string[], blocchi: Blocco[]): Promise<void> {
  for (const rif of rifs) {
    const file = new FileMemoria();
    await new FileReplica(file.vistaSenzaBlocco()).scriviMolti(blocchi);
    mondo.file.set(rif, file);
  }
}

// The same manager with the three seams of the synchronisation left empty.
class GestoreSenzaCuciture extends Gestore {
  override async riprendiConflitti(): Promise<void> {}
  override async annotaViste(): Promise<void> {}
  override async collegaSorelleNote(): Promise<number> {
    return 0;
  }
}

// The manager as it is, timing what its three seams take.
const tempoCuciture = { conflitti: 0, viste: 0, sorelle: 0 };
class GestoreMisurato extends Gestore {
  override async riprendiConflitti(...a: Parameters<Gestore["riprendiConflitti"]>): Promise<void> {
    const t0 = performance.now();
    await super.riprendiConflitti(...a);
    tempoCuciture.conflitti += performance.now() - t0;
  }
  override async annotaViste(...a: Parameters<Gestore["annotaViste"]>): Promise<void> {
    const t0 = performance.now();
    await super.annotaViste(...a);
    tempoCuciture.viste += performance.now() - t0;
  }
  override async collegaSorelleNote(): Promise<number> {
    const t0 = performance.now();
    const n = await super.collegaSorelleNote();
    tempoCuciture.sorelle += performance.now() - t0;
    return n;
  }
}

async function dispositivo(
  mondo: Mondo,
  nome: string,
  Classe: new (registro: Registro, fabbrica: FabbricaDiProva) => Gestore,
  rifs: readonly string[],
): Promise<{ gestore: Gestore; id: string }> {
  const registro = await Registro.carica(new ArchivioMemoria(), byteCasuali);
  await registro.impostaNomeDispositivo(nome);
  const gestore = new Classe(registro, new FabbricaDiProva(mondo, nome));
  const luogo = await new FabbricaDiProva(mondo, nome).apri({
    rif: rifs[0],
    formato: "file",
  } as Copia);
  const testata = (await Cassaforte.leggiTestata(luogo))!;
  for (const rif of rifs) await registro.aggiungiCopia(testata, infoReplica(mondo, rif, false));
  return { gestore, id: testata.id };
}

/** One Argon2id derivation at the benchmark's parameters (median of 5). */
async function derivazione(luogo: FileReplica): Promise<number> {
  const testata = (await Cassaforte.leggiTestata(luogo))!;
  return mediana(5, async () => (await Cassaforte.sblocca(testata, PASSWORD_PROVA)).fill(0));
}

const ms = (x: number) => x.toFixed(0) + " ms";

it("a full synchronisation with nothing to do over five replicas, seams filled and empty", async () => {
  await sodioPronto();
  const blocchi = await blocchiBunch(NUMERO);
  const mondo = new Mondo();
  const rifs = Array.from({ length: REPLICHE }, (_, i) => `replica-${i + 1}.morvel`);
  await fileCon(mondo, rifs, blocchi);

  const pieno = await dispositivo(mondo, "pieno", GestoreMisurato, rifs);
  const vuoto = await dispositivo(mondo, "vuoto", GestoreSenzaCuciture, rifs);
  // The first openings give the replicas their identities and write the
  // sightings; after them both managers find nothing to do.
  await pieno.gestore.apri(pieno.id, PASSWORD_PROVA);
  await vuoto.gestore.apri(vuoto.id, PASSWORD_PROVA);
  await pieno.gestore.riallinea(pieno.id);
  await vuoto.gestore.riallinea(vuoto.id);
  Object.assign(tempoCuciture, { conflitti: 0, viste: 0, sorelle: 0 });

  const giro = async (d: { gestore: Gestore; id: string }) => {
    const r = await d.gestore.riallinea(d.id);
    await d.gestore.collegaSorelleNote();
    return r;
  };
  // Alternated, each first in turn, so that the load of the machine and the
  // garbage left by the one before fall on both alike.
  const tempiPieno: number[] = [];
  const tempiVuoto: number[] = [];
  for (let i = 0; i < 8; i++) {
    const coppie = [
      [pieno, tempiPieno],
      [vuoto, tempiVuoto],
    ] as const;
    for (const [d, tempi] of i % 2 === 0 ? coppie : [...coppie].reverse()) {
      const t0 = performance.now();
      await giro(d);
      tempi.push(performance.now() - t0);
    }
  }
  const med = (t: number[]) => {
    const o = [...t].sort((a, b) => a - b);
    return (o[o.length / 2 - 1]! + o[o.length / 2]!) / 2;
  };
  const conCuciture = med(tempiPieno);
  const senza = med(tempiVuoto);
  registra({
    cosa: `full sync, nothing to do, ${REPLICHE} files of ${NUMERO} segments`,
    nostro: conCuciture,
    riferimento: "same with the seams empty",
    riferimentoMs: senza,
    obiettivo: 1.2,
  });
  const cuciture = Object.entries(tempoCuciture)
    .map(([k, v]) => `${k} ${(v / 8).toFixed(1)} ms`)
    .join(", ");
  console.log(`the seams per run (mean): ${cuciture}`);
  console.log(
    `full sync with nothing to do: seams ${ms(conCuciture)}, empty ${ms(senza)}, ` +
      `ratio ${(conCuciture / senza).toFixed(2)}`,
  );
  pieno.gestore.chiudi();
  vuoto.gestore.chiudi();
  pieno.gestore.fermaRiprova();
  vuoto.gestore.fermaRiprova();
});

it("changes the password of 10,000 logins, against opening them", async () => {
  await sodioPronto();
  const blocchi = await blocchiBunch(NUMERO);
  const mondo = new Mondo();
  await fileCon(mondo, ["Prova.morvel"], blocchi);
  const { gestore, id } = await dispositivo(mondo, "primo", Gestore, ["Prova.morvel"]);
  const kdf = await derivazione(
    new FileReplica(mondo.file.get("Prova.morvel")!.vistaSenzaBlocco()),
  );

  // Opening: one derivation, reading every segment, the synchronisation and
  // the follow-ups of an opening.
  const aperture: number[] = [];
  for (let i = 0; i < 3; i++) {
    gestore.chiudi();
    const t0 = performance.now();
    await gestore.apri(id, PASSWORD_PROVA);
    aperture.push(performance.now() - t0);
  }
  aperture.sort((a, b) => a - b);
  const apertura = aperture[1]! - kdf;

  // The change: checking the old password (whose keys then sign the
  // tombstone), transcoding (a new Bunch created, and opened once to count
  // and check, which opening stays the open Bunch): three derivations.
  const t0 = performance.now();
  // Where the time goes: each step's start, as the progress callback tells it.
  const passi = new Map<string, number>();
  const r = await gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, {
    kdf: KDF_PROVA,
    progresso: (passo) => {
      if (!passi.has(passo)) passi.set(passo, performance.now() - t0);
    },
  });
  const cambio = performance.now() - t0 - 3 * kdf;
  const inizi = [...passi].map(([p, t]) => `${p} at ${ms(t)}`).join(", ");
  console.log(`change of password steps: ${inizi}, end at ${ms(performance.now() - t0)}`);
  if (r.login !== NUMERO) throw new Error(`attesi ${NUMERO} login, portati ${r.login}`);
  if (r.repliche[0]?.esito !== "sostituita") throw new Error("replica non riscritta");
  registra({
    cosa: `change of password, ${NUMERO} logins, derivations left out`,
    nostro: cambio,
    riferimento: "opening the Bunch",
    riferimentoMs: apertura,
    obiettivo: 3,
  });
  console.log(
    `derivation ${ms(kdf)}; change of password ${ms(cambio)}, opening ${ms(apertura)}, ` +
      `ratio ${(cambio / apertura).toFixed(2)}`,
  );
  gestore.chiudi();
  gestore.fermaRiprova();
});
