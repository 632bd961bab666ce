// Preparing and reading request codes: names, damaged codes and the bounds
// of a request, with the sentences the person sees.

import { beforeAll, describe, expect, it } from "vitest";
import { ErroreUtenti } from "../base";
import {
  aBase64url,
  codificaUtf8,
  firmaStaccata,
  identitaDa,
  jsonCompatto,
  sodioPronto,
  type Identita,
} from "../cripto";
import {
  creaRichiesta,
  firmaRichiesta,
  identitaDaPassword,
  leggiCodiceRichiesta,
  messaggiRichiesta,
  testoRichiesta,
  type Richiesta,
} from ".";

const POCO = { ops: 1, mem: 8192 };
const PREFISSO = "morvel-richiesta/1:";
let persona: Identita;

beforeAll(async () => {
  await sodioPronto();
  persona = identitaDa(new Uint8Array(32).fill(9));
});

/** A request with any members, signed by the person over what it says. */
function firmata(modifiche: Partial<Richiesta>): Record<string, unknown> {
  const base = firmaRichiesta("Anna", new Uint8Array(16).fill(1), POCO, persona).richiesta;
  const r = { ...base, ...modifiche };
  const firma = aBase64url(firmaStaccata(persona.firma.privata, codificaUtf8(testoRichiesta(r))));
  return { ...r, firma: modifiche.firma ?? firma };
}

function codice(valore: unknown): string {
  return PREFISSO + aBase64url(codificaUtf8(jsonCompatto(valore)));
}

function errore(f: () => unknown): string {
  try {
    f();
  } catch (e) {
    expect(e).toBeInstanceOf(ErroreUtenti);
    return (e as Error).message;
  }
  return "nessun errore";
}

describe("creaRichiesta", () => {
  it("derives the same identity as an opening with the NFC password would", async () => {
    const sale = new Uint8Array(16).fill(5);
    const { richiesta, impronta } = await creaRichiesta("  Anna  ", "cafe\u0301", POCO, sale);
    expect(richiesta.nome).toBe("Anna");
    const identita = await identitaDaPassword("caf\u00e9", sale, 1, 8192);
    expect(richiesta.pubFirma).toBe(aBase64url(identita.firma.pubblica));
    expect(impronta).toMatch(/^[0-9A-Z]{4}(-[0-9A-Z]{4}){3}$/);
  });

  it.each([
    ["   ", messaggiRichiesta.nomeVuoto],
    ["x".repeat(61), messaggiRichiesta.nomeLungo],
    ["An\ud800na", messaggiRichiesta.nomeMalformato],
    ["\udc00", messaggiRichiesta.nomeMalformato],
  ])("refuses the name %j", async (nome, messaggio) => {
    await expect(creaRichiesta(nome, "pw", POCO)).rejects.toThrow(messaggio);
  });

  it("accepts a name of exactly 60 characters and an emoji pair", async () => {
    await expect(creaRichiesta("x".repeat(60), "pw", POCO)).resolves.toBeTruthy();
    await expect(creaRichiesta("Anna 😀", "pw", POCO)).resolves.toBeTruthy();
  });
});

describe("leggiCodiceRichiesta", () => {
  it("reads a code broken over lines, trims the name and drops extra members", () => {
    const valore = { ...firmata({ nome: " Anna " }), extra: 1, __proto__x: 2 };
    const c = codice(valore);
    const spezzato = c.slice(0, 30) + "\n  " + c.slice(30, 70) + "\t" + c.slice(70);
    const r = leggiCodiceRichiesta(spezzato);
    expect(r.nome).toBe("Anna");
    expect(Object.keys(r)).toEqual(["nome", "sale", "ops", "mem", "pubBox", "pubFirma", "firma"]);
  });

  it.each([
    ["another prefix", "morvel-deposito/1:abc", messaggiRichiesta.prefisso],
    ["nothing", "", messaggiRichiesta.prefisso],
    ["not base64url", PREFISSO + "ab$c", messaggiRichiesta.illeggibile],
    ["cut short", PREFISSO + "eyJub2", messaggiRichiesta.illeggibile],
    [
      "bad UTF-8",
      PREFISSO + aBase64url(new Uint8Array([0x22, 0xff, 0x22])),
      messaggiRichiesta.illeggibile,
    ],
    ["not JSON", PREFISSO + aBase64url(codificaUtf8("{nome:")), messaggiRichiesta.illeggibile],
    ["JSON but no object", codice([1, 2]), messaggiRichiesta.nonValida],
    ["null", codice(null), messaggiRichiesta.nonValida],
  ])("damaged: %s", (_caso, testo, messaggio) => {
    expect(errore(() => leggiCodiceRichiesta(testo))).toBe(messaggio);
  });

  it.each([
    ["ops 13", { ops: 13 }, false],
    ["ops 12", { ops: 12 }, true],
    ["ops 0", { ops: 0 }, false],
    ["ops 1.5", { ops: 1.5 }, false],
    ["mem 2 GiB", { mem: 2147483648 }, false],
    ["mem 1 GiB", { mem: 1073741824 }, true],
    ["mem 8191", { mem: 8191 }, false],
    ["name of 61", { nome: "x".repeat(61) }, false],
    ["name of 60", { nome: "x".repeat(60) }, true],
    ["empty name", { nome: " " }, false],
    ["short salt", { sale: aBase64url(new Uint8Array(15)) }, false],
    ["padded key", { pubBox: aBase64url(new Uint8Array(32)) + "=" }, false],
    ["signature of other bytes", { firma: aBase64url(new Uint8Array(64)) }, false],
  ])("bounds: %s", (_caso, modifiche, valido) => {
    const esito = errore(() =>
      leggiCodiceRichiesta(codice(firmata(modifiche as Partial<Richiesta>))),
    );
    expect(esito).toBe(valido ? "nessun errore" : messaggiRichiesta.nonValida);
  });

  it("a name altered after signing does not verify", () => {
    const valore = { ...firmata({}), nome: "Bruno" };
    expect(errore(() => leggiCodiceRichiesta(codice(valore)))).toBe(messaggiRichiesta.nonValida);
  });

  it("a name with a lone surrogate gets its own sentence", () => {
    const valore = firmata({ nome: "A\udbff" });
    expect(errore(() => leggiCodiceRichiesta(codice(valore)))).toBe(
      messaggiRichiesta.nomeMalformato,
    );
  });
});
