// Golden vectors of every text the users' signatures cover, of the request
// code, of user ids and of fingerprints. Another program that shares a
// Bunch must produce these very bytes. Hashes were computed with Python's
// hashlib (BLAKE2b), and every signature is also checked with Node's own
// Ed25519, so the values do not rest on the code under test alone.

import { createPublicKey, verify } from "node:crypto";
import { beforeAll, describe, expect, it } from "vitest";
import { etichette } from "../base";
import {
  aBase64url,
  codificaUtf8,
  daBase64url,
  decodificaUtf8,
  identitaDa,
  inHex,
  jsonCompatto,
  sodioPronto,
  type Identita,
} from "../cripto";
import {
  codiceRichiesta,
  creaPrima,
  creaRevoca,
  creaUscita,
  creaVoceFondatore,
  creaVoceUtente,
  firmaRichiesta,
  idUtenteDa,
  improntaChiave,
  improntaFondatore,
  improntaVoce,
  leggiCodiceRichiesta,
  normalizzaImpronta,
  testoPrima,
  testoRevoca,
  testoRichiesta,
  testoUscita,
  testoVoceFondatore,
  testoVoceUtente,
} from ".";

const BUNCH = "QUJDREVGR0hJSktMTU5PUA";
const T = "2026-03-01T09:30:00.000Z";
let fondatore: Identita;
let anna: Identita;

beforeAll(async () => {
  await sodioPronto();
  fondatore = identitaDa(new Uint8Array(32).fill(1));
  anna = identitaDa(new Uint8Array(32).fill(2));
});

function firmaNode(pubblica: string, testo: string, firma: string): boolean {
  const chiave = createPublicKey({
    key: { kty: "OKP", crv: "Ed25519", x: pubblica },
    format: "jwk",
  });
  return verify(null, Buffer.from(codificaUtf8(testo)), chiave, Buffer.from(daBase64url(firma)));
}

describe("compact JSON", () => {
  it("escapes only quotes, reverse solidus and controls, and writes the rest as it is", () => {
    const testo = jsonCompatto([
      'a"b\\c/',
      "\b\f\n\r\t",
      "\u0000\u0001\u001f\u007f",
      "è€😀",
      12,
      true,
      [],
      {},
    ]);
    expect(testo).toBe(
      '["a\\"b\\\\c/","\\b\\f\\n\\r\\t","\\u0000\\u0001\\u001f\u007f","è€😀",12,true,[],{}]',
    );
    expect(inHex(codificaUtf8(jsonCompatto("è€😀")))).toBe("22c3a8e282acf09f988022");
  });

  it("writes a lone surrogate as an escape, never as a replacement character", () => {
    // Its UTF-8 would be U+FFFD: two different texts would sign the same bytes.
    expect(jsonCompatto("a\ud800b")).toBe('"a\\ud800b"');
  });

  it("keeps members in the order given", () => {
    expect(jsonCompatto({ z: 1, a: "x", m: [1, "y"] })).toBe('{"z":1,"a":"x","m":[1,"y"]}');
  });
});

describe("ids and fingerprints", () => {
  it.each([
    ["d16TSK9IM9HlHBVIKjeResN-R1CjTlJ9CWfBRM6rIFo", "u7b67f731c0121b6b0638", "FDKZ-ECE0-28DP-P1HR"],
    ["ZjJguMbTIpD-W2NXnBF_sYrJNHsmBN2-VbsWLLTR2w0", "u7babafd3f447315b22c7", "FENT-ZMZM-8WRN-P8P7"],
  ])("key %s", (chiave, id, impronta) => {
    expect(idUtenteDa(chiave)).toBe(id);
    expect(improntaChiave(chiave)).toBe(impronta);
    expect(improntaFondatore(chiave)).toBe(impronta);
  });

  it("the founder's fingerprint is empty without a root", () => {
    expect(improntaFondatore(undefined)).toBe("");
  });

  it("an entry fingerprint hashes the base64url text of the countersignature", () => {
    expect(improntaVoce("abc-_XYZ")).toBe("h:2554fc45a2c4363d4d843116391866cc");
  });

  it.each([
    ["fdkz-ece0-28dp-p1hr", "FDKZECE028DPP1HR"],
    [" FDKZ ECE0\n28DP\t-P1HR ", "FDKZECE028DPP1HR"],
    ["FDKZ-ECEO-28DP-PiHR", "FDKZECE028DPP1HR"],
    ["l1Io0O", "111000"],
  ])("normalises %j", (scritta, attesa) => {
    expect(normalizzaImpronta(scritta)).toBe(attesa);
  });

  it("refuses a key that is not 32 bytes", () => {
    expect(() => idUtenteDa("AAAA")).toThrow();
  });
});

describe("signed texts", () => {
  it("request", () => {
    expect(
      testoRichiesta({
        nome: 'Änna "A"',
        sale: "S",
        ops: 3,
        mem: 8192,
        pubBox: "B",
        pubFirma: "F",
      }),
    ).toBe('["morvel-richiesta/1","Änna \\"A\\"","S",3,8192,"B","F"]');
  });

  it("founder entry, absent texts as empty ones and no time", () => {
    expect(
      testoVoceFondatore(BUNCH, { id: "fondatore", nome: "Zoë", fondatore: true, pubFirma: "F" }),
    ).toBe(`["${etichette.voceFondatore}","${BUNCH}","fondatore","Zoë",true,"F",""]`);
  });

  it("user entry", () => {
    expect(
      testoVoceUtente(BUNCH, {
        t: T,
        id: "u1",
        nome: "N\n",
        pubFirma: "F",
        pubBox: "B",
        sale: "S",
        ops: 1,
        mem: 8192,
        firmaRichiesta: "R",
        invita: true,
        amministra: false,
        da: "fondatore",
        chiaveDa: "K",
      }),
    ).toBe(
      `["morvel/v1/utenti/utente","${BUNCH}","${T}","u1","N\\n","F","B","S",1,8192,"R",true,false,"fondatore","K"]`,
    );
  });

  it("revocation, exit and earlier-segments list", () => {
    const segmenti = ["a.kz", "b.kz"];
    expect(
      testoRevoca(BUNCH, {
        t: T,
        id: "u1",
        epoca: 2,
        segmenti,
        voci: ["h:1"],
        da: "fondatore",
        chiaveDa: "K",
      }),
    ).toBe(
      `["morvel/v1/utenti/revoca","${BUNCH}","${T}","u1",2,["a.kz","b.kz"],["h:1"],"fondatore","K"]`,
    );
    expect(testoUscita(BUNCH, { t: T, id: "u1", chiave: "K", segmenti })).toBe(
      `["morvel/v1/utenti/uscita","${BUNCH}","${T}","u1","K",["a.kz","b.kz"]]`,
    );
    expect(testoPrima(BUNCH, { t: T, chiave: "K", segmenti: [] })).toBe(
      `["morvel/v1/utenti/prima","${BUNCH}","${T}","K",[]]`,
    );
  });
});

describe("signed entries and the request code", () => {
  function richiestaAnna() {
    return firmaRichiesta("Anna Ünïcødé", new Uint8Array(16).fill(7), { ops: 1, mem: 8192 }, anna);
  }

  it("request code", () => {
    const { richiesta, codice, impronta } = richiestaAnna();
    expect(impronta).toBe("FENT-ZMZM-8WRN-P8P7");
    expect(codice).toBe(GOLDEN.codice);
    expect(codiceRichiesta(richiesta)).toBe(codice);
    const json = decodificaUtf8(daBase64url(codice.slice("morvel-richiesta/1:".length)));
    expect(Object.keys(JSON.parse(json))).toEqual([
      "nome",
      "sale",
      "ops",
      "mem",
      "pubBox",
      "pubFirma",
      "firma",
    ]);
    expect(firmaNode(richiesta.pubFirma, testoRichiesta(richiesta), richiesta.firma)).toBe(true);
    expect(leggiCodiceRichiesta(codice)).toEqual(richiesta);
  });

  it("founder entry", () => {
    const { chiave, valore } = creaVoceFondatore(
      BUNCH,
      T,
      "Zoë",
      fondatore.firma,
      aBase64url(fondatore.box.pubblica),
    );
    expect(chiave).toBe("u:fondatore:d16TSK9IM9HlHBVI");
    expect(valore.firmaVoce).toBe(GOLDEN.firmaVoce);
    expect(firmaNode(valore.pubFirma, testoVoceFondatore(BUNCH, valore), valore.firmaVoce)).toBe(
      true,
    );
  });

  it("user entry, revocation, exit and earlier-segments list", () => {
    const { richiesta } = richiestaAnna();
    const u = creaVoceUtente(
      BUNCH,
      T,
      richiesta,
      { invita: true, amministra: false },
      "fondatore",
      fondatore.firma,
    );
    expect(u.chiave).toBe(`u:u7babafd3f447315b22c7:${T}`);
    expect(Object.keys(u.valore)[1]).toBe("tipo");
    expect(u.valore.controfirma).toBe(GOLDEN.controfirma);
    expect(
      firmaNode(u.valore.chiaveDa, testoVoceUtente(BUNCH, u.valore), u.valore.controfirma),
    ).toBe(true);
    expect(improntaVoce(u.valore.controfirma)).toBe(GOLDEN.improntaVoce);

    const r = creaRevoca(
      BUNCH,
      { t: T, id: u.valore.id, epoca: 1, segmenti: ["b.kz", "a.kz"], voci: [], da: "fondatore" },
      fondatore.firma,
    );
    expect(r.chiave).toBe(`r:u7babafd3f447315b22c7:${T}`);
    expect(r.valore.segmenti).toEqual(["a.kz", "b.kz"]);
    expect(r.valore.firma).toBe(GOLDEN.revoca);
    expect(firmaNode(r.valore.chiaveDa, testoRevoca(BUNCH, r.valore), r.valore.firma)).toBe(true);

    const x = creaUscita(BUNCH, { t: T, id: u.valore.id, segmenti: ["a.kz"] }, anna.firma);
    expect(x.chiave).toBe(`x:u7babafd3f447315b22c7:${T}`);
    expect(x.valore.firma).toBe(GOLDEN.uscita);
    expect(firmaNode(x.valore.chiave, testoUscita(BUNCH, x.valore), x.valore.firma)).toBe(true);

    const p = creaPrima(BUNCH, T, ["z.kz", "a.kz"], fondatore.firma);
    expect(p.chiave).toBe(`p:prima:${T}`);
    expect(p.valore.firma).toBe(GOLDEN.prima);
    expect(firmaNode(p.valore.chiave, testoPrima(BUNCH, p.valore), p.valore.firma)).toBe(true);
  });
});

const GOLDEN = {
  codice:
    "morvel-richiesta/1:eyJub21lIjoiQW5uYSDDnG7Dr2PDuGTDqSIsInNhbGUiOiJCd2NIQndjSEJ3Y0hCd2NIQndjSEJ3Iiwib3BzIjoxLCJtZW0iOjgxOTIsInB1YkJveCI6Ing2YVAxazYzdzlJZjA0ZEFPaGdLQVh4cVZKV0dQN1hQQVF3aGx4U3FEMVkiLCJwdWJGaXJtYSI6IlpqSmd1TWJUSXBELVcyTlhuQkZfc1lySk5Ic21CTjItVmJzV0xMVFIydzAiLCJmaXJtYSI6IlNrYVZKek5qVzFMVG8wY1pzUkVZallVc3gyM1UzN05NaXBWV3hyVDVmR054RHR4ZjBkaGZZMVBUdzc0cmlMeXMzMHB1YmRPTmFRSGxxOXBhNVRVOEN3In0",
  firmaVoce:
    "xidBIGtzeBdqp5plkCiT4scPl1gbKi75q3in-u6XDUScPgtm6rYZh6yYGsMB2W7TPwyHqW-xaaCX5ouopHT7DA",
  controfirma:
    "zMYSAL_qfAs0oq8xUxaSsfeoZMpIpPDJcBNTB85BjYCvdtQZl7FHnJBe5MCW5xNqCVuN0O0ruLpA7-gSYE2IBA",
  improntaVoce: "h:ee90a1854019a35dcbe5ac966e99c1a4",
  revoca: "YDbL3d0MqRcPqFdu5IA6Z-AiHctyU6AHeynm2HsgL_haJKAI9tOUXS-nt1Pw8Xb0QIfmmhc_LDRZmtkb5agGDA",
  uscita: "-dx2IB9-eOtnWHjxf5odTuErp0I_IBxvtGWiHZwDnUV4pxxjltXWEMODpkcBDQ7uVPZNWsffiJWN-uoM_K7kBw",
  prima: "UrgiAkWyMkB7PO3bxACo9K-x57XTEIJgFuhtoqxna2JO0ZJsQOeNOluxRWemLe8OdDWHxh6QoNrisjjIE3FKCw",
};
