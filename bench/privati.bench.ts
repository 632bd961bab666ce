// Listing 10,000 private logins that their owner shared with the reader,
// over the in-memory place, against the bare cost of opening the reader's
// 10,000 envelopes with her own key. Each private login needs its envelope
// opened before anything of it can be read, so the envelopes are the floor;
// the listing adds reading the segments, checking which versions count and
// decrypting each header. The figure to watch is the ratio (within 1.5× is
// the aim); nothing is asserted.

import { it } from "vitest";
import { Cassaforte } from "../web/engine/cassaforte";
import { sodioPronto } from "../web/engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../web/engine/formato";
import { LuogoMemoria } from "../web/engine/luoghi";
import { apriBustaLogin, creaRichiesta } from "../web/engine/utenti";
import { registra } from "./tabella";

const numeroLogin = 10_000;
const perSegmento = 500;
const kdf = { ops: 1, mem: 8192 };
const pwFondatore = "Cavallo-Batteria-Graffetta-42";
const pwAnna = "Anna-ha-una-password-sua-77";
const pwBruno = "Bruno-ha-una-password-sua-88";
const nessuno = { invita: false, amministra: false };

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

const ms = (t0: number) => performance.now() - t0;

it("lists 10,000 private logins shared with the reader against opening their envelopes", async () => {
  await sodioPronto();
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  await f.attivaUtenti("Marco");
  for (const [nome, pw] of [
    ["Anna", pwAnna],
    ["Bruno", pwBruno],
  ] as const) {
    const r = await creaRichiesta(nome, pw, kdf);
    await f.approva(r.codice, { impronta: r.impronta, permessi: nessuno });
  }
  f.chiudi();
  const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
  const bruno = await Cassaforte.apri(luogo, pwBruno, "dispcccc", { confermaFondatore: true });
  const idBruno = bruno.io.id;
  const acl = { proprietario: anna.io.id, accesso: { [idBruno]: "lettura" } };

  // Anna writes her logins, each shared with Bruno for reading, a few hundred per segment.
  const buste: { rec: string; busta: string }[] = [];
  for (let da = 1; da <= numeroLogin; da += perSegmento) {
    const ops = [];
    for (let i = da; i < da + perSegmento && i <= numeroLogin; i++) {
      const { testata, corpo } = login(i);
      const op = anna.preparaOp(null, testata, corpo, undefined, { privato: true, acl });
      buste.push({ rec: op.rec, busta: op.buste![idBruno]! });
      ops.push(op);
    }
    await anna.scriviOperazioni(ops);
  }
  anna.chiudi();

  // Bare cost: opening Bruno's envelope of every login once with his own key.
  const coppia = bruno.identita!.box;
  const nudoUna = () => {
    const t0 = performance.now();
    for (const { rec, busta } of buste) {
      if (!apriBustaLogin(bruno.id, rec, busta, coppia)) throw new Error("busta non aperta");
    }
    return ms(t0);
  };
  const nudo = nudoUna();

  let t0 = performance.now();
  await bruno.ricarica();
  const letti = ms(t0);
  t0 = performance.now();
  const voci = bruno.elenco();
  const elencati = ms(t0);
  if (voci.length !== numeroLogin)
    throw new Error(`attesi ${numeroLogin} login, letti ${voci.length}`);
  if (bruno.loginNascosti !== 0) throw new Error(`${bruno.loginNascosti} login nascosti`);
  // The reference again, now that the engine's code is warm too: the smaller counts.
  const nudoDopo = nudoUna();
  bruno.chiudi();

  const riferimento = Math.min(nudo, nudoDopo);
  const elenco = letti + elencati;
  registra({
    cosa: `listing ${numeroLogin} private logins shared with the reader`,
    nostro: elenco,
    riferimento: "bare opening of the envelopes",
    riferimentoMs: riferimento,
    obiettivo: 1.5,
  });
  console.log(
    [
      `private logins shared with the reader: ${numeroLogin}`,
      `bare opening of the envelopes:   ${nudo.toFixed(0)} ms (again after listing: ${nudoDopo.toFixed(0)} ms)`,
      `reading the segments (ricarica): ${letti.toFixed(0)} ms`,
      `login list (elenco):             ${elencati.toFixed(0)} ms`,
      `listing in all:                  ${elenco.toFixed(0)} ms (${(elenco / riferimento).toFixed(2)}× the envelopes)`,
    ].join("\n"),
  );
});
