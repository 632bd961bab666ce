import { describe, expect, it } from "vitest";
import {
  aBase64url,
  codificaUtf8,
  daBase64url,
  decifra,
  decodificaUtf8,
  identitaDa,
  improntaHex,
  sodioPronto,
} from "../cripto";
import {
  datiAssociati,
  fileSegmento,
  improntaDiBlocco,
  nomeConImpronta,
  nomeConImprontaByte,
  leggiNomeSegmento,
  nomeSegmento,
  operazioneValida,
  testateConcordi,
  testoSegmento,
  validaTestata,
  verificaSegmento,
  type ContenutoSegmento,
  type TestataBunch,
} from "./bunch";
import { nomeConImprontaInByte } from "./forma-nome-byte";
import { formattaHlc, msDaHlc, nuovoIdDispositivo, Orologio } from "./orologio";

// Some cases build identities while the suite is collected, before any hook runs.
await sodioPronto();

const testata = (): TestataBunch => ({
  formato: "morvel/1",
  id: "AbCdEfGhIjKlMnOpQrSt-_",
  etichetta: "Casa",
  creata: "2025-03-01T09:30:00.000Z",
  kdf: { alg: "argon2id13", ops: 3, mem: 134217728, sale: "AAAAAAAAAAAAAAAAAAAAAA" },
  chiave: "x".repeat(96),
});

describe("validaTestata", () => {
  const KDF = "Parametri di derivazione della chiave non validi.";
  it.each<[string, (t: Record<string, unknown>) => unknown, string]>([
    ["not an object", () => null, "Testata mancante o illeggibile."],
    ["an array", () => [], "Testata mancante o illeggibile."],
    [
      "another format tag",
      (t) => ((t.formato = "morvel/2"), t),
      "Formato non riconosciuto: morvel/2.",
    ],
    ["no format tag", (t) => (delete t.formato, t), "Formato non riconosciuto: undefined."],
    [
      "an id of 21 characters",
      (t) => ((t.id = "A".repeat(21)), t),
      "Identificativo del Bunch non valido.",
    ],
    [
      "an id with a dot",
      (t) => ((t.id = "A".repeat(21) + "."), t),
      "Identificativo del Bunch non valido.",
    ],
    ["no label", (t) => (delete t.etichetta, t), "Testata incompleta."],
    ["a numeric creation time", (t) => ((t.creata = 5), t), "Testata incompleta."],
    ["no wrapped key", (t) => (delete t.chiave, t), "Testata incompleta."],
    ["no kdf", (t) => (delete t.kdf, t), KDF],
    ["another algorithm", (t) => (((t.kdf as Record<string, unknown>).alg = "argon2i13"), t), KDF],
    ["0 passes", (t) => (((t.kdf as Record<string, unknown>).ops = 0), t), KDF],
    ["65 passes", (t) => (((t.kdf as Record<string, unknown>).ops = 65), t), KDF],
    ["4 GiB and a byte", (t) => (((t.kdf as Record<string, unknown>).mem = 4294967297), t), KDF],
    ["passes as text", (t) => (((t.kdf as Record<string, unknown>).ops = "3"), t), KDF],
    ["no salt", (t) => (delete (t.kdf as Record<string, unknown>).sale, t), KDF],
  ])("refuses %s", (_caso, guasta, messaggio) => {
    const t = testata() as unknown as Record<string, unknown>;
    expect(() => validaTestata(guasta(t))).toThrow(new Error(messaggio));
  });

  it("accepts a header with an extra member and gives the same object back", () => {
    const t = { ...testata(), nuovo: 1 };
    expect(validaTestata(t)).toBe(t);
    const limiti = testata();
    limiti.kdf.ops = 64;
    limiti.kdf.mem = 4294967296;
    expect(() => validaTestata(limiti)).not.toThrow();
  });

  it("lets headers agree whatever their name, not whatever their salt", () => {
    expect(testateConcordi(testata(), { ...testata(), etichetta: "Altro", creata: "x" })).toBe(
      true,
    );
    const altra = testata();
    altra.kdf.sale = "BAAAAAAAAAAAAAAAAAAAAA";
    expect(testateConcordi(testata(), altra)).toBe(false);
  });
});

describe("hybrid logical clock", () => {
  it("is 23 characters that order as the times they stand for", () => {
    const h = formattaHlc(1740821400000, 5, "abcd1234");
    expect(h).toBe("0m7q044w0.0005.abcd1234");
    expect(h).toHaveLength(23);
    expect(msDaHlc(h)).toBe(1740821400000);
    expect(formattaHlc(1, 0, "zzzzzzzz") < formattaHlc(2, 0, "00000000")).toBe(true);
  });

  it.each([
    ["the largest time", "zzzzzzzzz.0000.abcd1234", 36 ** 9 - 1],
    ["a time followed by digits in counter and device", "00000000a.zzzz.zzzzzzzz", 10],
    ["the first time", "000000000.0000.00000000", 0],
  ])("reads %s exactly, and no further than its own nine digits", (_, testo, ms) => {
    expect(msDaHlc(testo)).toBe(ms);
  });

  it.each(["", "0m7pyhsxc.0005.abcd123", "0M7PYHSXC.0005.ABCD1234", "0m7pyhsxc-0005-abcd1234", 12])(
    "reads %j as no time",
    (testo) => {
      expect(msDaHlc(testo as string)).toBe(0);
    },
  );

  it("counts up while the time stands still and rolls over into the next millisecond", () => {
    const o = new Orologio("dev00001", () => 1000);
    expect(o.avanza()).toBe(formattaHlc(1000, 0, "dev00001"));
    expect(o.avanza()).toBe(formattaHlc(1000, 1, "dev00001"));
    expect(o.avanza()).toBe(formattaHlc(1000, 2, "dev00001"));
    o.contatore = 36 ** 4 - 2;
    expect(o.avanza()).toBe(formattaHlc(1000, 36 ** 4 - 1, "dev00001"));
    expect(o.avanza()).toBe(formattaHlc(1001, 0, "dev00001"));
  });

  it("keeps increasing when the time goes backwards", () => {
    let t = 5000;
    const o = new Orologio("dev00001", () => t);
    const a = o.avanza();
    t = 4000;
    const b = o.avanza();
    expect(b > a).toBe(true);
    expect(b).toBe(formattaHlc(5000, 1, "dev00001"));
  });

  it("follows an hlc 300 days ahead and ignores one 400 days ahead or malformed", () => {
    const giorno = 24 * 3600 * 1000;
    const o = new Orologio("dev00001", () => 10 * giorno);
    o.osserva(formattaHlc(410 * giorno, 3, "altro001"));
    o.osserva("non un hlc");
    expect([o.ms, o.contatore]).toEqual([0, 0]);
    o.osserva(formattaHlc(310 * giorno, 3, "altro001"));
    expect(o.avanza()).toBe(formattaHlc(310 * giorno, 4, "dev00001"));
    o.osserva(formattaHlc(310 * giorno, 2, "altro001"));
    expect(o.avanza()).toBe(formattaHlc(310 * giorno, 5, "dev00001"));
  });

  it("follows a later counter within the same millisecond, never an earlier millisecond's", () => {
    const o = new Orologio("dev00001", () => 0);
    o.osserva(formattaHlc(5000, 7, "altro001"));
    o.osserva(formattaHlc(4999, 36 ** 4 - 1, "altro001"));
    expect([o.ms, o.contatore]).toEqual([5000, 7]);
    o.osserva(formattaHlc(5000, 36 ** 4 - 1, "altro001"));
    expect([o.ms, o.contatore]).toEqual([5000, 36 ** 4 - 1]);
    o.osserva(formattaHlc(5001, 0, "altro001"));
    expect([o.ms, o.contatore]).toEqual([5001, 0]);
  });

  it("refuses a malformed device id and makes well-formed ones", () => {
    for (const id of ["dev0001", "DEV00001", "dev-0001", ""]) {
      expect(() => new Orologio(id)).toThrow(
        "Identificativo del dispositivo non valido (8 caratteri a-z0-9).",
      );
    }
    expect(nuovoIdDispositivo(() => Uint8Array.of(0, 25, 26, 35, 36, 255, 71, 72))).toBe(
      "az09ad9a",
    );
    expect(nuovoIdDispositivo()).toMatch(/^[a-z0-9]{8}$/);
  });
});

describe("block names", () => {
  const H = "0123456789abcdef0123456789abcdef";
  const HLC = "0m7pyhsxc.0005.abcd1234";
  it.each([
    ["seg/" + HLC + "_" + H + ".kz", H],
    ["rec/" + H + ".json", H],
    ["acc/" + H + ".json", H],
    ["dep/" + H + ".json", H],
    ["dep/0m7pyhsxc_" + H + ".kzd", H],
    ["in/0m7pyhsxc_" + H + ".kzd", H],
    ["ins/z_" + H + ".kzf", H],
    ["ric/0123456789abc_" + H + ".kzf", H],
    ["ric/abcdefghijklm_" + H + ".kzf", H],
    ["ins/_" + H + ".kzf", undefined],
    ["ins/abcdefghijklmn_" + H + ".kzf", undefined],
    ["seg/" + HLC + "_" + H + ".kzz", undefined],
    ["in/" + H + ".jsonx", undefined],
    ["ins/0123456789abcdef_" + H + ".kzr", H],
    ["seg/" + HLC + "_" + H.toUpperCase() + ".kz", undefined],
    ["seg/" + HLC + "_" + H.slice(1) + ".kz", undefined],
    ["seg/" + H + ".json", undefined],
    ["rec/" + HLC + "_" + H + ".kz", undefined],
    ["in/0m7pyhsx_" + H + ".kzd", undefined],
    ["ins/0123456789abcd_" + H + ".kzf", undefined],
    ["ric/0123456789abcdeg_" + H + ".kzr", undefined],
    ["xyz/" + H + ".json", undefined],
    [H + ".json", undefined],
    ["rec/" + H + ".json.tmp", undefined],
    ["constructor/" + H + ".json", undefined],
  ])("%s", (percorso, atteso) => {
    expect(improntaDiBlocco(percorso)).toBe(atteso);
    // The reader's check, with no text cut: the same answer as comparing the two.
    for (const h of [H, "0".repeat(32), H + "0", H.slice(1), undefined]) {
      expect(nomeConImpronta(percorso, h)).toBe(atteso === undefined || atteso === h);
      if (h === undefined) continue;
      // And over a header's bytes, the name and the hash where they stand.
      const byte = codificaUtf8(`{"n":"${percorso}","h":"${h}"}`);
      const inizioH = 6 + percorso.length + 7;
      expect(nomeConImprontaByte(percorso, byte, 6, inizioH, inizioH + h.length)).toBe(
        atteso === undefined || atteso === h,
      );
      expect(nomeConImprontaInByte(byte, 6, 6 + percorso.length, inizioH, inizioH + h.length)).toBe(
        atteso === undefined || atteso === h,
      );
    }
  });

  it("writes and reads segment names", () => {
    expect(nomeSegmento(HLC, H)).toBe(HLC + "_" + H + ".kz");
    expect(leggiNomeSegmento(HLC + "_" + H + ".kz")).toEqual({ hlc: HLC, impronta: H });
    expect(leggiNomeSegmento("seg/" + HLC + "_" + H + ".kz")).toEqual({ hlc: HLC, impronta: H });
    expect(leggiNomeSegmento(HLC + "_" + H.toUpperCase() + ".kz")).toBeUndefined();
    expect(leggiNomeSegmento(HLC + "_" + H.slice(1) + ".kz")).toBeUndefined();
  });
});

describe("operations", () => {
  const cifrato = "A".repeat(56);
  const scrivi = {
    id: "o".repeat(16),
    rec: "r".repeat(16),
    hlc: "0m7pyhsxc.0005.abcd1234",
    base: null,
    tipo: "scrivi",
    chiave: "k".repeat(96),
    testata: cifrato,
    corpo: cifrato,
  };
  const privato = {
    ...scrivi,
    rec: "~p.u0123456789abcdef0123.AAAAAAAAAAAAAAAA",
    chiave: "",
    buste: { u0123456789abcdef0123: cifrato },
    acl: { proprietario: "u0123456789abcdef0123", accesso: {} },
  };
  it.each<[string, Record<string, unknown>, boolean]>([
    ["a write", scrivi, true],
    ["a write that merges", { ...scrivi, base: "b", unisce: ["x", "y"] }, true],
    ["a write to a map", { ...scrivi, rec: "~utenti" }, true],
    ["a private write", privato, true],
    ["a write without body", { ...scrivi, corpo: undefined }, false],
    [
      "a deletion without header or body",
      { ...scrivi, base: "b", tipo: "elimina", testata: undefined, corpo: undefined },
      true,
    ],
    ["an hlc that is not one", { ...scrivi, hlc: "h" }, false],
    ["a shared record with an empty key", { ...scrivi, chiave: "" }, false],
    ["a private record with a key", { ...privato, chiave: "k".repeat(96) }, false],
    [
      "a key with a character outside base64url",
      { ...scrivi, chiave: "k".repeat(95) + "+" },
      false,
    ],
    ["a header that is not base64url", { ...scrivi, testata: cifrato + "=" }, false],
    ["a key one character short", { ...scrivi, chiave: "k".repeat(95) }, false],
    ["a key one character long", { ...scrivi, chiave: "k".repeat(97) }, false],
    ["a key ending in a newline", { ...scrivi, chiave: "k".repeat(95) + "\n" }, false],
    ["a header of the shortest length", { ...scrivi, testata: "A".repeat(54) }, true],
    ["a header one character too short", { ...scrivi, testata: "A".repeat(53) }, false],
    ["a header ending in a newline", { ...scrivi, testata: cifrato + "\n" }, false],
    ["a header starting with a space", { ...scrivi, testata: " " + cifrato }, false],
    ["a header with a letter outside ASCII", { ...scrivi, testata: "é" + cifrato }, false],
    [
      "a body with a character in the middle",
      { ...scrivi, corpo: "A".repeat(30) + "." + "A".repeat(29) },
      false,
    ],
    ["a body of a length base64url never has", { ...scrivi, corpo: "A".repeat(57) }, false],
    ["a private record id without its owner", { ...privato, rec: "~p..x" }, false],
    ["envelopes that are not texts", { ...privato, buste: { u: 3 } }, false],
    ["an access list without owner", { ...privato, acl: { accesso: {} } }, false],
    ["another kind", { ...scrivi, tipo: "leggi" }, false],
    ["a numeric base", { ...scrivi, base: 3 }, false],
    ["no key", { ...scrivi, chiave: undefined }, false],
    ["merges that are not texts", { ...scrivi, unisce: [1] }, false],
  ])("%s", (_caso, op, atteso) => {
    expect(operazioneValida(op)).toBe(atteso);
  });
});

describe("signed segment texts", () => {
  const BUNCH = "AbCdEfGhIjKlMnOpQrSt-_";
  const HLC = "0m7pyhsxc.0005.abcd1234";
  const io = identitaDa(new Uint8Array(32).fill(7));
  const mia = aBase64url(io.firma.pubblica);
  const risolvi = (k: string) => (k === mia ? "fondatore" : undefined);
  const contenuto: ContenutoSegmento = { v: 1, dispositivo: "abcd1234", ops: [] };
  const firmato = () => testoSegmento(contenuto, BUNCH, HLC, { id: "fondatore", identita: io });
  const verifica = (testo: string, hlc = HLC, bunch = BUNCH) =>
    verificaSegmento(testo, JSON.parse(testo) as Record<string, unknown>, bunch, hlc, risolvi);

  it("lays out an unsigned and a signed text as compact JSON with the signature last", () => {
    expect(testoSegmento(contenuto, BUNCH, HLC, null)).toBe(
      '{"v":1,"dispositivo":"abcd1234","ops":[]}',
    );
    const t = firmato();
    expect(t).toMatch(
      new RegExp(
        '^\\{"v":1,"dispositivo":"abcd1234","ops":\\[\\],"autore":"fondatore","chiave":"' +
          mia.replace(/[-]/g, "\\-") +
          '","fv":1,"firma":"[A-Za-z0-9_-]{86}"\\}$',
      ),
    );
    expect(verifica(t)).toEqual({ id: "fondatore" });
  });

  it("resolves the signer from the key, never from the author member", () => {
    const bugiardo = testoSegmento(contenuto, BUNCH, HLC, {
      id: "u0123456789abcdef0123",
      identita: io,
    });
    expect(verifica(bugiardo)).toEqual({ id: "fondatore" });
  });

  it.each<[string, (t: string) => string]>([
    ["a trailing space", (t) => t + " "],
    ["a member after the signature", (t) => t.slice(0, -1) + ',"x":1}'],
    [
      "the signature not last",
      (t) => {
        const o = JSON.parse(t);
        const f = o.firma;
        delete o.firma;
        return JSON.stringify({ ...o, firma: f, x: 1 });
      },
    ],
    [
      "no signature",
      (t) => {
        const o = JSON.parse(t);
        delete o.firma;
        return JSON.stringify(o);
      },
    ],
    ["an altered operation list", (t) => t.replace('"ops":[]', '"ops":[ ]')],
    [
      "a signature that is not base64url",
      (t) => {
        const o = JSON.parse(t);
        return t.replace(o.firma, o.firma.slice(0, -1) + "!");
      },
    ],
  ])("refuses %s", (_caso, guasta) => {
    expect(verifica(guasta(firmato()))).toBe("non valida");
  });

  it("refuses the same bytes under another hlc or Bunch", () => {
    expect(verifica(firmato(), "0m7pyhsxc.0006.abcd1234")).toBe("non valida");
    expect(verifica(firmato(), HLC, "BbCdEfGhIjKlMnOpQrSt-_")).toBe("non valida");
  });

  it("answers non autorizzata for a valid signature by an unknown key", () => {
    const altro = identitaDa(new Uint8Array(32).fill(8));
    const t = testoSegmento(contenuto, BUNCH, HLC, { id: "fondatore", identita: altro });
    expect(verifica(t)).toBe("non autorizzata");
  });

  it("encrypts a segment file bound to its Bunch and hlc and names it by its bytes", () => {
    const k = new Uint8Array(32).fill(3);
    const { nome, dati } = fileSegmento(k, BUNCH, HLC, firmato());
    expect(nome).toBe("seg/" + nomeSegmento(HLC, improntaHex(dati)));
    expect(decodificaUtf8(decifra(k, dati, datiAssociati.segmento(BUNCH, HLC)))).toBe(firmato());
    expect(() =>
      decifra(k, dati, datiAssociati.segmento(BUNCH, "0m7pyhsxc.0006.abcd1234")),
    ).toThrow();
    expect(daBase64url(aBase64url(codificaUtf8(nome)))).toEqual(codificaUtf8(nome));
  });
});
