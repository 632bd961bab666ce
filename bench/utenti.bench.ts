// Users of a shared Bunch, two rows:
//
// - resolving the user map (`risolviUtenti`, what `statoUtenti` caches) for
//   100 users, 1,000 entries and 20 revocations, against the bare checks of
//   the same signatures (each user entry's request signature and
//   countersignature, each revocation's and the founder entry's signature);
// - opening a Bunch of 10,000 logins, one signed segment each, against the
//   same logins in unsigned segments (a Bunch without users). The Argon2id
//   derivation runs at its lowest cost in both, so it is the same small
//   share of each.
//
// The figures to watch are the ratios (within 3× and 1.5×); nothing is asserted.

import { it } from "vitest";
import { Cassaforte } from "../web/engine/cassaforte";
import {
  aBase64url,
  codificaUtf8,
  daBase64url,
  dimenticaFirme,
  identitaDa,
  sodioPronto,
  verificaFirma,
  type Identita,
} from "../web/engine/cripto";
import { corpoVuoto, formattaHlc, nuovoElemento, testataVuota } from "../web/engine/formato";
import { LuogoMemoria } from "../web/engine/luoghi";
import {
  creaRevoca,
  creaRichiesta,
  creaVoceFondatore,
  creaVoceUtente,
  firmaRichiesta,
  idUtenteDa,
  risolviUtenti,
  testoRevoca,
  testoRichiesta,
  testoVoceFondatore,
  testoVoceUtente,
  type Richiesta,
  type VocePool,
} from "../web/engine/utenti";
import { mediana, registra } from "./tabella";

const ms = (t0: number) => performance.now() - t0;
const BUNCH = "QUJDREVGR0hJSktMTU5PUA";
const INIZIO = Date.parse("2026-03-01T09:00:00.000Z");
const numeroUtenti = 100;
const numeroVoci = 1000;
const numeroRevoche = 20;

it("resolves 100 users, 1,000 entries and 20 revocations against the bare signature checks", async () => {
  await sodioPronto();
  const t = (minuto: number) => new Date(INIZIO + minuto * 60_000).toISOString();
  let n = 0;
  const segmento = (minuto: number) =>
    formattaHlc(INIZIO + minuto * 60_000, 0, "disp0001") +
    "_" +
    (++n).toString(16).padStart(32, "0") +
    ".kz";
  const fondatore = identitaDa(new Uint8Array(32).fill(1));
  const radice = aBase64url(fondatore.firma.pubblica);
  const porta = (e: { chiave: string; valore: unknown }, minuto: number, epoca = 0): VocePool => ({
    chiave: e.chiave,
    valore: e.valore,
    origini: [{ segmento: segmento(minuto), chiave: radice, epoche: [epoca] }],
  });
  const persone: { identita: Identita; richiesta: Richiesta; id: string }[] = [];
  for (let i = 0; i < numeroUtenti; i++) {
    const seme = new Uint8Array(32);
    new DataView(seme.buffer).setUint32(0, i + 2);
    const identita = identitaDa(seme);
    const richiesta = firmaRichiesta(
      `Persona ${i}`,
      new Uint8Array(16).fill(i),
      { ops: 1, mem: 8192 },
      identita,
    ).richiesta;
    persone.push({ identita, richiesta, id: idUtenteDa(richiesta.pubFirma) });
  }
  const pool: VocePool[] = [
    porta(
      creaVoceFondatore(
        BUNCH,
        t(0),
        "Fondatore",
        fondatore.firma,
        aBase64url(fondatore.box.pubblica),
      ),
      0,
    ),
  ];
  // Every user invited, then changes of permissions up to the entries wanted, then revocations.
  const numeroCambi = numeroVoci - 1 - numeroUtenti - numeroRevoche;
  for (let i = 0; i < numeroUtenti + numeroCambi; i++) {
    const p = persone[i % numeroUtenti]!;
    const permessi = { invita: i % 2 === 0, amministra: i % 3 === 0 };
    pool.push(
      porta(
        creaVoceUtente(BUNCH, t(i + 1), p.richiesta, permessi, "fondatore", fondatore.firma),
        i + 1,
      ),
    );
  }
  for (let i = 0; i < numeroRevoche; i++) {
    const minuto = 10_000 + i;
    const r = creaRevoca(
      BUNCH,
      { t: t(minuto), id: persone[i]!.id, epoca: i + 1, segmenti: [], voci: [], da: "fondatore" },
      fondatore.firma,
    );
    pool.push(porta(r, minuto, i + 1));
  }
  if (pool.length !== numeroVoci) throw new Error(`${pool.length} voci`);

  // The same signatures, checked bare: texts and bytes made beforehand.
  const controlli: [Uint8Array, Uint8Array, Uint8Array][] = [];
  const aggiungi = (chiave: string, testo: string, firma: string) =>
    controlli.push([daBase64url(chiave), codificaUtf8(testo), daBase64url(firma)]);
  for (const v of pool) {
    const x = v.valore as Record<string, never>;
    if (x.tipo === "utente") {
      aggiungi(x.pubFirma, testoRichiesta({ ...x, firma: x.firmaRichiesta }), x.firmaRichiesta);
      aggiungi(x.chiaveDa, testoVoceUtente(BUNCH, x), x.controfirma);
    } else if (x.tipo === "revoca") {
      aggiungi(x.chiaveDa, testoRevoca(BUNCH, x), x.firma);
    } else {
      aggiungi(radice, testoVoceFondatore(BUNCH, x), x.firmaVoce);
    }
  }
  const nudo = await mediana(5, () => {
    for (const [k, m, f] of controlli) if (!verificaFirma(k, m, f)) throw new Error("firma");
  });
  let stato = risolviUtenti(BUNCH, pool, radice);
  const nostro = await mediana(5, () => {
    stato = risolviUtenti(BUNCH, pool, radice);
  });
  const revocati = stato.utenti.filter((u) => u.revocato).length;
  if (
    stato.utenti.length !== numeroUtenti + 1 ||
    revocati !== numeroRevoche ||
    stato.epoca !== numeroRevoche
  )
    throw new Error(`utenti ${stato.utenti.length}, revocati ${revocati}, epoca ${stato.epoca}`);

  registra({
    cosa: `user map: ${numeroUtenti} users, ${numeroVoci} entries, ${numeroRevoche} revocations`,
    nostro,
    riferimento: `bare checks of its ${controlli.length} signatures`,
    riferimentoMs: nudo,
    obiettivo: 3,
  });
  console.log(
    [
      `entries: ${numeroVoci}, signatures: ${controlli.length}`,
      `bare signature checks (median of 5): ${nudo.toFixed(1)} ms`,
      `risolviUtenti (median of 5):         ${nostro.toFixed(1)} ms (${(nostro / nudo).toFixed(2)}×)`,
    ].join("\n"),
  );
});

const numeroLogin = 10_000;
const password = "Cavallo-Batteria-Graffetta-42";
const kdf = { ops: 1, mem: 8192 };

function login(i: number) {
  const testata = testataVuota();
  testata.codice = String(i);
  testata.attr.descrizione.v = `Login numero ${i}`;
  testata.attr.urlAccesso.v = `https://esempio-${i}.it/accesso`;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("utente", `persona${i}@esempio.it`));
  corpo.elementi.push(nuovoElemento("password", `segreta-${i}-${i * 7}`, { segreto: true }));
  return { testata, corpo };
}

/** A Bunch of 10,000 shared logins, one segment each; with users, every segment is signed. */
async function bunch(conUtenti: boolean): Promise<LuogoMemoria> {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Prova",
    password,
    dispositivo: "benchaaa",
    kdf,
  });
  if (conUtenti) {
    await f.attivaUtenti("Marco");
    const r = await creaRichiesta("Anna", "Anna-ha-una-password-sua-77", kdf);
    await f.approva(r.codice, {
      impronta: r.impronta,
      permessi: { invita: false, amministra: false },
    });
  }
  for (let i = 1; i <= numeroLogin; i++) {
    const { testata, corpo } = login(i);
    // Shared logins in both: in a Bunch with users a new login is private unless said otherwise.
    await f.scriviOperazioni([f.preparaOp(null, testata, corpo, undefined, { privato: false })]);
  }
  f.chiudi();
  return luogo;
}

async function apri(luogo: LuogoMemoria): Promise<number> {
  // Every opening checks its signatures afresh, as the first opening of an app does.
  dimenticaFirme();
  const t0 = performance.now();
  const c = await Cassaforte.apri(luogo, password, "benchbbb");
  const voci = c.elenco();
  const tempo = ms(t0);
  if (voci.length !== numeroLogin)
    throw new Error(`attesi ${numeroLogin} login, letti ${voci.length}`);
  c.chiudi();
  return tempo;
}

it("opens 10,000 signed segments against the same logins unsigned", async () => {
  await sodioPronto();
  const firmati = await bunch(true);
  const semplici = await bunch(false);
  // One opening each to warm up, then alternating, the smaller of three counting.
  await apri(semplici);
  await apri(firmati);
  const tempiSemplici: number[] = [];
  const tempiFirmati: number[] = [];
  for (let i = 0; i < 3; i++) {
    tempiSemplici.push(await apri(semplici));
    tempiFirmati.push(await apri(firmati));
  }
  const nudo = Math.min(...tempiSemplici);
  const nostro = Math.min(...tempiFirmati);
  registra({
    cosa: `opening ${numeroLogin} signed segments`,
    nostro,
    riferimento: "the same logins unsigned",
    riferimentoMs: nudo,
    obiettivo: 1.5,
  });
  console.log(
    [
      `unsigned, three openings: ${tempiSemplici.map((x) => x.toFixed(0)).join(", ")} ms`,
      `signed, three openings:   ${tempiFirmati.map((x) => x.toFixed(0)).join(", ")} ms`,
      `ratio of the smallest:    ${(nostro / nudo).toFixed(2)}×`,
    ].join("\n"),
  );
});
