// The golden Bunch: a small Bunch written once by this code and committed
// under fixtures/. Every run reads it back with the current code, so any
// change to a label, a layout or a primitive that would strand existing
// Bunches fails here. Never regenerate it to make this test pass: a Bunch
// that exists must stay readable. (MORVEL_RIGENERA_DORATO=1 writes it anew,
// for a new fixture beside this one, never in its place.)

import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { etichette } from "../base";
import {
  aBase64url,
  apriBloccoRecupero,
  cifra,
  cifreControlloRecupero,
  codificaUtf8,
  creaBloccoRecupero,
  daBase64url,
  decifra,
  decodificaUtf8,
  derivaChiave,
  formattaCodiceRecupero,
  identitaDa,
  improntaBunch,
  improntaHex,
  inHex,
  leggiBloccoRecupero,
  sodioPronto,
} from "../cripto";
import {
  datiAssociati,
  fileSegmento,
  improntaDiBlocco,
  leggiNomeSegmento,
  operazioneValida,
  testoSegmento,
  validaTestata,
  verificaSegmento,
  type Operazione,
} from "./bunch";
import { leggiCorpoLogin, leggiTestataLogin } from "./lettura-login";
import { nuovoElemento, testataVuota, timbraLogin } from "./login";
import { Orologio } from "./orologio";

const CARTELLA = join(dirname(fileURLToPath(import.meta.url)), "fixtures", "bunch-dorato");

interface Attesi {
  password: string;
  codiceRecupero: string;
  improntaBunch: string;
  chiaveBunch: string;
  pubFirma: string;
  pubBox: string;
  controllo: { corpo: string; cifre: string };
  logins: Record<string, { testata: unknown; corpo: unknown }>;
}

function leggi(percorso: string): Uint8Array {
  return new Uint8Array(readFileSync(join(CARTELLA, percorso)));
}

function jsonDi(byte: Uint8Array): Record<string, unknown> {
  return JSON.parse(decodificaUtf8(byte)) as Record<string, unknown>;
}

// Ready before the suites are collected: some build their fixtures in the
// describe body, which runs before any beforeAll.
await sodioPronto();

describe("golden Bunch", () => {
  it("keeps every label of the format byte for byte", () => {
    expect(jsonDi(leggi("etichette.json"))).toEqual({ ...etichette });
  });

  it("reads back header, keys, identity, segments, logins and recovery block", () => {
    const attesi = jsonDi(leggi("attesi.json")) as unknown as Attesi;
    const testata = validaTestata(jsonDi(leggi("morvel.json")));
    expect(improntaBunch(testata.id)).toBe(attesi.improntaBunch);

    const kek = derivaChiave(
      attesi.password.normalize("NFC"),
      daBase64url(testata.kdf.sale),
      testata.kdf.ops,
      testata.kdf.mem,
    );
    const chiave = decifra(
      kek,
      daBase64url(testata.chiave),
      datiAssociati.chiaveCassaforte(testata.id),
    );
    expect(inHex(chiave)).toBe(attesi.chiaveBunch);
    const io = identitaDa(kek);
    expect(aBase64url(io.firma.pubblica)).toBe(attesi.pubFirma);
    expect(aBase64url(io.box.pubblica)).toBe(attesi.pubBox);
    expect(cifreControlloRecupero(attesi.controllo.corpo)).toBe(attesi.controllo.cifre);

    const segmenti = readdirSync(join(CARTELLA, "seg")).sort();
    expect(segmenti).toHaveLength(2);
    const firmatari: string[] = [];
    const letti: Record<string, { testata: unknown; corpo: unknown }> = {};
    for (const nome of segmenti) {
      const dati = leggi("seg/" + nome);
      expect(improntaDiBlocco("seg/" + nome)).toBe(improntaHex(dati));
      const { hlc } = leggiNomeSegmento(nome)!;
      const testo = decodificaUtf8(decifra(chiave, dati, datiAssociati.segmento(testata.id, hlc)));
      const seg = JSON.parse(testo) as { ops: Operazione[]; firma?: string };
      if (seg.firma !== undefined) {
        const esito = verificaSegmento(
          testo,
          seg as unknown as Record<string, unknown>,
          testata.id,
          hlc,
          (k) => (k === attesi.pubFirma ? "fondatore" : undefined),
        );
        firmatari.push(typeof esito === "string" ? esito : esito.id);
      }
      for (const op of seg.ops) {
        expect(operazioneValida(op)).toBe(true);
        const chiaveLogin = decifra(
          chiave,
          daBase64url(op.chiave),
          datiAssociati.chiaveLogin(testata.id, op.rec),
        );
        const t = jsonDi(
          decifra(chiaveLogin, daBase64url(op.testata!), datiAssociati.testataLogin(op.rec, op.id)),
        );
        const c = jsonDi(
          decifra(chiaveLogin, daBase64url(op.corpo!), datiAssociati.corpoLogin(op.rec, op.id)),
        );
        const tl = leggiTestataLogin(t);
        letti[op.rec] = { testata: tl, corpo: leggiCorpoLogin(c, tl.modificato) };
      }
    }
    expect(firmatari).toEqual(["fondatore"]);
    expect(letti).toEqual(attesi.logins);

    const [nomeRec] = readdirSync(join(CARTELLA, "rec"));
    const blocco = leggiBloccoRecupero("rec/" + nomeRec, leggi("rec/" + nomeRec!), testata.id);
    expect(blocco).not.toBeNull();
    expect(apriBloccoRecupero(blocco!, attesi.codiceRecupero)).toEqual(kek);
  });
});

describe.runIf(process.env.MORVEL_RIGENERA_DORATO === "1")("writing a golden Bunch", () => {
  it("writes fixtures/bunch-dorato-nuovo", () => {
    const cartella = CARTELLA + "-nuovo";
    const scrivi = (percorso: string, dati: Uint8Array) => {
      mkdirSync(dirname(join(cartella, percorso)), { recursive: true });
      writeFileSync(join(cartella, percorso), dati);
    };
    const json = (v: unknown) => codificaUtf8(JSON.stringify(v, null, 2) + "\n");
    const password = "Parola d'ordine dorata è";
    const id = "Z29sZGVuLWJ1bmNoLTAwMQ";
    const sale = codificaUtf8("sale-dorato-0001");
    const kdf = { alg: "argon2id13", ops: 1, mem: 8192, sale: aBase64url(sale) };
    const kek = derivaChiave(password.normalize("NFC"), sale, kdf.ops, kdf.mem);
    const chiave = Uint8Array.from({ length: 32 }, (_, i) => (i * 7 + 3) & 255);
    const testata = {
      formato: "morvel/1",
      id,
      etichetta: "Dorato",
      creata: "2025-03-01T09:30:00.000Z",
      kdf,
      chiave: aBase64url(cifra(kek, chiave, datiAssociati.chiaveCassaforte(id))),
    };
    scrivi("morvel.json", json(testata));
    const io = identitaDa(kek);
    const orologio = new Orologio("dorato01", () => Date.parse("2025-03-01T09:31:00.000Z"));
    const logins: Attesi["logins"] = {};
    const op = (
      rec: string,
      descrizione: string,
      valori: [string, string, boolean][],
    ): Operazione => {
      const t = testataVuota("2025-03-01T09:31:00.000Z");
      t.codice = descrizione;
      t.attr.descrizione.v = descrizione;
      t.attr.paroleChiave.v = "dorato prova";
      const c = {
        v: 2 as const,
        elementi: valori.map(([e, v, s]) => ({
          ...nuovoElemento(e, v, { segreto: s }, "2025-03-01T09:31:00.000Z"),
          id: e + "-1",
        })),
      };
      timbraLogin(t, c, null, null, "2025-03-01T09:31:00.000Z");
      logins[rec] = { testata: leggiTestataLogin(t), corpo: leggiCorpoLogin(c, t.modificato) };
      const idOp = "op-" + rec;
      const chiaveLogin = Uint8Array.from({ length: 32 }, (_, i) => (i * 11 + rec.length) & 255);
      return {
        id: idOp,
        rec,
        hlc: orologio.avanza(),
        base: null,
        tipo: "scrivi",
        chiave: aBase64url(cifra(chiave, chiaveLogin, datiAssociati.chiaveLogin(id, rec))),
        testata: aBase64url(
          cifra(
            chiaveLogin,
            codificaUtf8(JSON.stringify(t)),
            datiAssociati.testataLogin(rec, idOp),
          ),
        ),
        corpo: aBase64url(
          cifra(chiaveLogin, codificaUtf8(JSON.stringify(c)), datiAssociati.corpoLogin(rec, idOp)),
        ),
      };
    };
    const op1 = op("recDoratoUno0001", "banca", [
      ["utente", "mario", false],
      ["password", "s3greta!", true],
    ]);
    const hlc1 = orologio.avanza();
    const s1 = fileSegmento(
      chiave,
      id,
      hlc1,
      testoSegmento({ v: 1, dispositivo: "dorato01", ops: [op1] }, id, hlc1, null),
    );
    scrivi(s1.nome, s1.dati);
    const op2 = op("recDoratoDue0002", "posta", [["indirizzo", "mario@example.org", false]]);
    const hlc2 = orologio.avanza();
    const testo2 = testoSegmento({ v: 1, dispositivo: "dorato01", ops: [op2] }, id, hlc2, {
      id: "fondatore",
      identita: io,
    });
    const s2 = fileSegmento(chiave, id, hlc2, testo2);
    scrivi(s2.nome, s2.dati);
    const corpoControllo = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    const codice = formattaCodiceRecupero(corpoControllo + cifreControlloRecupero(corpoControllo));
    const rec = creaBloccoRecupero(id, kek, codice, { ops: 1, mem: 8192 });
    scrivi(rec.nome, rec.dati);
    scrivi("etichette.json", json(etichette));
    const attesi: Attesi = {
      password,
      codiceRecupero: codice,
      improntaBunch: improntaBunch(id),
      chiaveBunch: inHex(chiave),
      pubFirma: aBase64url(io.firma.pubblica),
      pubBox: aBase64url(io.box.pubblica),
      controllo: { corpo: corpoControllo, cifre: cifreControlloRecupero(corpoControllo) },
      logins,
    };
    scrivi("attesi.json", json(attesi));
  });
});
