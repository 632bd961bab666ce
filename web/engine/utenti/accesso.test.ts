// Access blocks: made, read back, their signature, and opened; and the
// files that must never be taken for one.

import { beforeAll, describe, expect, it } from "vitest";
import {
  aBase64url,
  codificaUtf8,
  identitaDa,
  improntaHex,
  inHex,
  jsonBlocco,
  jsonCompatto,
  sigilla,
  sodioPronto,
  type Identita,
} from "../cripto";
import {
  apriBloccoAccesso,
  bloccoAccessoFirmato,
  creaBloccoAccesso,
  improntaChiaveBreve,
  leggiBloccoAccesso,
  testoAccesso,
  type BloccoAccesso,
  type DestinatarioAccesso,
} from ".";

const BUNCH = "QUJDREVGR0hJSktMTU5PUA";
let fondatore: Identita;
let anna: Identita;
let destinatario: DestinatarioAccesso;
const k0 = new Uint8Array(32).fill(10);
const k3a = new Uint8Array(32).fill(11);
const k3b = new Uint8Array(32).fill(12);

beforeAll(async () => {
  await sodioPronto();
  fondatore = identitaDa(new Uint8Array(32).fill(1));
  anna = identitaDa(new Uint8Array(32).fill(2));
  destinatario = {
    id: "u7babafd3f447315b22c7",
    pubBox: aBase64url(anna.box.pubblica),
    pubFirma: aBase64url(anna.firma.pubblica),
    sale: aBase64url(new Uint8Array(16).fill(7)),
    ops: 1,
    mem: 8192,
  };
});

function blocco() {
  return creaBloccoAccesso(
    BUNCH,
    destinatario,
    new Map<number, Uint8Array | Uint8Array[]>([
      [3, [k3a, k3b]],
      [0, k0],
    ]),
    aBase64url(fondatore.firma.pubblica),
    { id: "fondatore", firma: fondatore.firma },
  );
}

describe("access blocks", () => {
  it("the signed text", () => {
    const b = {
      bunch: "B",
      id: "u1",
      ops: 1,
      mem: 8192,
      sale: "S",
      pubBox: "X",
      pubFirma: "F",
      epoca: 2,
      busta: "Z",
      da: "fondatore",
      chiaveDa: "K",
    };
    expect(testoAccesso(b)).toBe(
      '["morvel-accesso/1","B","u1",1,8192,"S","X","F",2,"Z","fondatore","K"]',
    );
  });

  it("the short key fingerprint", () => {
    expect(improntaChiaveBreve(k0)).toBe(improntaHex(k0).slice(0, 12));
    expect(improntaChiaveBreve(k0)).toMatch(/^[0-9a-f]{12}$/);
  });

  it("round trip: named by its hash, signed, and opened with every key", () => {
    const { nome, dati, blocco: b } = blocco();
    expect(nome).toBe("acc/" + improntaHex(dati) + ".json");
    expect(Object.keys(b)).toEqual([
      "formato",
      "bunch",
      "id",
      "ops",
      "mem",
      "sale",
      "pubBox",
      "pubFirma",
      "epoca",
      "busta",
      "da",
      "chiaveDa",
      "firma",
    ]);
    expect(b.epoca).toBe(3);
    const letto = leggiBloccoAccesso(nome, dati, BUNCH)!;
    expect(letto).toEqual(b);
    expect(bloccoAccessoFirmato(letto)).toBe(true);
    expect(bloccoAccessoFirmato({ ...letto, epoca: 4 })).toBe(false);
    const aperto = apriBloccoAccesso(letto, anna.box)!;
    expect(aperto.radice).toBe(aBase64url(fondatore.firma.pubblica));
    expect([...aperto.chiavi].map(([e, k]) => [e, inHex(k)])).toEqual([
      [0, inHex(k0)],
      [3, inHex(k3a)],
    ]);
    expect(aperto.tutte.map((c) => c.epoca).sort()).toEqual([0, 3, 3]);
    expect(apriBloccoAccesso(letto, fondatore.box)).toBeUndefined();
  });

  it.each<[string, (b: BloccoAccesso) => unknown]>([
    ["another Bunch", (b) => ({ ...b, bunch: "altro" })],
    ["another format", (b) => ({ ...b, formato: "morvel-accesso/2" })],
    ["13 passes", (b) => ({ ...b, ops: 13 })],
    ["a negative epoch", (b) => ({ ...b, epoca: -1 })],
    ["an epoch of seven digits", (b) => ({ ...b, epoca: 1000000 })],
    ["a short salt", (b) => ({ ...b, sale: "AAAA" })],
    ["no signer key", (b) => ({ ...b, chiaveDa: undefined })],
    ["members only on the prototype", (b) => JSON.parse(`{"__proto__":${JSON.stringify(b)}}`)],
    ["an array", (b) => [b]],
  ])("a file with %s is not a block", (_caso, cambia) => {
    const dati = jsonBlocco(cambia(blocco().blocco));
    expect(leggiBloccoAccesso("acc/" + improntaHex(dati) + ".json", dati, BUNCH)).toBeUndefined();
  });

  it("a file whose name is not its hash, or that is not UTF-8 JSON, is not a block", () => {
    const { dati } = blocco();
    expect(leggiBloccoAccesso("acc/" + "0".repeat(32) + ".json", dati, BUNCH)).toBeUndefined();
    const rotto = new Uint8Array([0xff, 0x7b]);
    expect(leggiBloccoAccesso("acc/" + improntaHex(rotto) + ".json", rotto, BUNCH)).toBeUndefined();
  });

  it("opening ignores badly named keys and refuses a content for someone else", () => {
    const { blocco: b } = blocco();
    const sigillo = (contenuto: unknown) => ({
      ...b,
      busta: aBase64url(sigilla(anna.box.pubblica, codificaUtf8(jsonCompatto(contenuto)))),
    });
    const radice = aBase64url(fondatore.firma.pubblica);
    const buone = { f: "morvel-accesso/1", bunch: BUNCH, id: b.id, radice };
    const strane = {
      "1234567": aBase64url(k0),
      "2~1234": aBase64url(k0),
      x: aBase64url(k0),
      "4": "AAAA",
      "5~2": aBase64url(k3b),
      "5~1": aBase64url(k3a),
    };
    const aperto = apriBloccoAccesso(sigillo({ ...buone, chiavi: strane }), anna.box)!;
    expect([...aperto.chiavi].map(([e, k]) => [e, inHex(k)])).toEqual([[5, inHex(k3a)]]);
    expect(apriBloccoAccesso(sigillo({ ...buone, chiavi: { x: 1 } }), anna.box)).toBeUndefined();
    expect(
      apriBloccoAccesso(sigillo({ ...buone, id: "u2", chiavi: strane }), anna.box),
    ).toBeUndefined();
    expect(
      apriBloccoAccesso(sigillo({ ...buone, radice: "corta", chiavi: strane }), anna.box),
    ).toBeUndefined();
    expect(apriBloccoAccesso({ ...b, busta: "!!" }, anna.box)).toBeUndefined();
  });
});
