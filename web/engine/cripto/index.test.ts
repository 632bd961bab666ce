import { describe, expect, it } from "vitest";
import { ErroreCifratura } from "../base";
import {
  aBase64url,
  apriSigillata,
  azzera,
  byteCasuali,
  cifra,
  codificaUtf8,
  daBase64url,
  decifra,
  decodificaUtf8,
  derivaChiave,
  derivaChiaveAsincrona,
  eseguiDerivazione,
  firmaStaccata,
  hashConChiave,
  identitaDa,
  improntaBunch,
  improntaHex,
  inBase32,
  inHex,
  nuovaCoppiaBox,
  sigilla,
  sodioPronto,
  verificaFirma,
} from ".";

// Expected values below were computed with Debian's native libsodium (C),
// so that the WebAssembly build is held to the reference implementation.

const da = (hex: string): Uint8Array =>
  Uint8Array.from(hex.match(/../g)!.map((h) => parseInt(h, 16)));
const sequenza = (n: number, da0 = 0): Uint8Array =>
  Uint8Array.from({ length: n }, (_, i) => da0 + i);

// Ready before the suites are collected: some build their fixtures in the
// describe body, which runs before any beforeAll.
await sodioPronto();

describe("known answers against native libsodium", () => {
  it.each([
    ["abc", "cf4ab791c62b8d2b2109c90275287816"],
    ["", "cae66941d9efbd404e4d88758ea67670"],
  ])("BLAKE2b-128 of %j", (testo, atteso) => {
    expect(improntaHex(codificaUtf8(testo))).toBe(atteso);
  });

  it.each([
    [2, 65536, "9243e5af20c9f7d8dde51ea8feb379bda899327fe4d09d7d5b4c67bdfb647511"],
    [1, 8192, "09839e2dabad65e97430b38bdef36413092732c95c371d2d5dbc9ec17266dbb4"],
  ])("Argon2id13 with %i passes and %i bytes", (ops, mem, atteso) => {
    const k = derivaChiave("correct horse battery staple — è", sequenza(16), ops, mem);
    expect(inHex(k)).toBe(atteso);
  });

  it("opens an XChaCha20-Poly1305 value sealed natively", () => {
    const valore = new Uint8Array([
      ...sequenza(24, 100),
      ...da("111c8bc69a4239a46eee56f22b8771004bee30638404"),
    ]);
    expect(decodificaUtf8(decifra(sequenza(32), valore, "ad|x"))).toBe("morvel");
  });

  it("derives the same identity as native seed-based key pairs", () => {
    const id = identitaDa(sequenza(32));
    expect(inHex(id.firma.pubblica)).toBe(
      "667840f4f58cf9e7b0093fe8fce2c3d55a16d7ce07ee1fcf8198d381e0b59c5d",
    );
    expect(inHex(id.box.pubblica)).toBe(
      "653eda440737346821c7e19b35b8e804465cc98db3701cf42694e544e924d94d",
    );
    expect(id.firma.privata).toHaveLength(64);
    expect(id.box.privata).toHaveLength(32);
  });

  it("gives the Bunch fingerprint as 80 bits in four Crockford groups", () => {
    expect(improntaBunch("AAAAAAAAAAAAAAAAAAAAAA")).toBe("7XTE-H5JD-BGET-ZDG4");
  });
});

describe("encodings", () => {
  it.each([
    [[], ""],
    [[0x00], "00"],
    [[0xff], "ZW"],
    [[0x66], "CR"],
    [[...codificaUtf8("foobar")], "CSQPYRK1E8"],
    [[0xff, 0xff, 0xff, 0xff, 0xff], "ZZZZZZZZ"],
  ])("Crockford base32 of %j is %j", (byte, atteso) => {
    expect(inBase32(Uint8Array.from(byte))).toBe(atteso);
  });

  it("writes base64url without padding and reads every accepted form back", () => {
    const byte = Uint8Array.from([0xfb, 0xff, 0xbf, 0x00, 0x10]);
    expect(aBase64url(byte)).toBe("-_-_ABA");
    for (const forma of ["-_-_ABA", "-_-_ABA=", "+/+/ABA", "+/+/ABA="]) {
      expect(daBase64url(forma)).toEqual(byte);
    }
    // 3071 to 3073 bytes: texts of 4095 to 4098 characters, either side of
    // the room the reader keeps for the characters of one text.
    for (const n of [0, 1, 2, 3, 4, 31, 32, 33, 3071, 3072, 3073, 65537]) {
      const b = byteCasuali(n);
      expect(aBase64url(b)).toBe(Buffer.from(b).toString("base64url"));
      expect(daBase64url(aBase64url(b))).toEqual(b);
    }
  });

  it("draws random bytes past the platform's 65536-byte limit per call", () => {
    const a = byteCasuali(65537 + 31);
    expect(a.subarray(65537).some((b) => b !== 0)).toBe(true);
    expect(byteCasuali(32)).not.toEqual(byteCasuali(32));
  });

  it.each([
    "ab c",
    "ab\n",
    "a",
    "ab=",
    "abc==",
    "ab===",
    "a=bc",
    "abé",
    "ab.c",
    "ab*c",
    "abcé",
    "ab\u{1F600}",
    "abc\ud800",
    "\ud800abcd",
    "é" + "A".repeat(4099),
    "A".repeat(5000) + "*AAA",
  ])("refuses %j", (testo) => {
    expect(() => daBase64url(testo)).toThrow("Testo base64url non valido.");
    // a refusal leaves nothing behind for the next text
    expect(daBase64url("AAEC")).toEqual(Uint8Array.from([0, 1, 2]));
  });

  it("decodes UTF-8 strictly", () => {
    expect(decodificaUtf8(codificaUtf8("città ✓ 🔑"))).toBe("città ✓ 🔑");
    for (const guasto of [[0xc3], [0xff], [0xed, 0xa0, 0x80], [0xc0, 0xaf]]) {
      expect(() => decodificaUtf8(Uint8Array.from(guasto))).toThrow();
    }
  });
});

describe("key derivation", () => {
  const sale = sequenza(16);
  it.each([
    ["a 15-byte salt, even with bad parameters", sequenza(15), 0, 1, "Sale di lunghezza errata."],
    ["a 17-byte salt", sequenza(17), 1, 8192, "Sale di lunghezza errata."],
    ["zero passes", sale, 0, 8192, "Parametri Argon2id troppo deboli."],
    ["4096 bytes of memory", sale, 1, 4096, "Parametri Argon2id troppo deboli."],
    ["65 passes", sale, 65, 8192, "Parametri Argon2id spropositati: testata non valida."],
    [
      "4 GiB and one byte",
      sale,
      1,
      2 ** 32 + 1,
      "Parametri Argon2id spropositati: testata non valida.",
    ],
    ["fractional passes", sale, 1.5, 8192, "Parametri Argon2id non validi."],
  ])("refuses %s", (_caso, s, ops, mem, messaggio) => {
    expect(() => derivaChiave("x", s, ops, mem)).toThrow(messaggio);
  });

  it("reports a derivation the device cannot hold as a plain error, not a wrong password", () => {
    let errore: unknown;
    try {
      derivaChiave("x", sale, 1, 2 ** 32);
    } catch (e) {
      errore = e;
    }
    expect(errore).toBeInstanceOf(Error);
    expect(errore).not.toBeInstanceOf(ErroreCifratura);
    expect((errore as Error).message).toMatch(/memoria insufficiente/);
  });

  it("derives from the password exactly as given (no normalisation)", () => {
    const nfc = derivaChiave("\u00e8", sale, 1, 8192);
    const nfd = derivaChiave("e\u0300", sale, 1, 8192);
    expect(nfc).not.toEqual(nfd);
  });

  it("gives the same key on the page's thread, in the worker's handler and in place", async () => {
    const diretta = derivaChiave("segreto", sale, 1, 8192);
    expect(await derivaChiaveAsincrona("segreto", sale, 1, 8192)).toEqual(diretta);
    const risposta = eseguiDerivazione({ id: 7, password: "segreto", sale, ops: 1, mem: 8192 });
    expect(risposta).toEqual({ id: 7, chiave: diretta, ms: expect.any(Number) as unknown });
    expect(eseguiDerivazione({ id: 8, password: "x", sale, ops: 0, mem: 8192 })).toEqual({
      id: 8,
      errore: "Parametri Argon2id troppo deboli.",
    });
    await expect(derivaChiaveAsincrona("x", sequenza(3), 1, 8192)).rejects.toThrow(
      "Sale di lunghezza errata.",
    );
  });
});

describe("authenticated encryption", () => {
  const k = sequenza(32);

  it("round-trips, with a fresh nonce each time and 40 bytes of overhead", () => {
    const a = cifra(k, codificaUtf8("ciao"), "ruolo|1");
    const b = cifra(k, codificaUtf8("ciao"), "ruolo|1");
    expect(a).toHaveLength(44);
    expect(a).not.toEqual(b);
    expect(decodificaUtf8(decifra(k, a, "ruolo|1"))).toBe("ciao");
  });

  it("opens an empty plaintext of exactly 40 bytes and refuses 39", () => {
    const vuoto = cifra(k, new Uint8Array(0), "x");
    expect(vuoto).toHaveLength(40);
    expect(decifra(k, vuoto, "x")).toHaveLength(0);
    expect(() => decifra(k, vuoto.subarray(0, 39), "x")).toThrow(
      new ErroreCifratura("Dati cifrati troppo corti."),
    );
  });

  it.each([
    ["another associated-data text", (v: Uint8Array) => v, sequenza(32), "ruolo|2"],
    ["another key", (v: Uint8Array) => v, sequenza(32, 1), "ruolo|1"],
    [
      "an altered byte",
      (v: Uint8Array) => v.map((b, i) => (i === 30 ? b ^ 1 : b)),
      sequenza(32),
      "ruolo|1",
    ],
  ])("fails with the default message for %s", (_caso, altera, chiave, ad) => {
    const v = altera(cifra(k, codificaUtf8("dati"), "ruolo|1"));
    let errore: unknown;
    try {
      decifra(chiave, v, ad);
    } catch (e) {
      errore = e;
    }
    expect(errore).toBeInstanceOf(ErroreCifratura);
    expect((errore as Error).name).toBe("ErroreCifratura");
    expect((errore as Error).message).toBe(
      "Decifratura non riuscita: password sbagliata o dati alterati.",
    );
  });

  it("wipes in place and ignores nothing", () => {
    const b = sequenza(8, 1);
    azzera(b);
    expect(b).toEqual(new Uint8Array(8));
    expect(() => azzera(undefined)).not.toThrow();
  });
});

describe("signatures, sealed boxes and keyed hashes", () => {
  const id = identitaDa(sequenza(32, 9));
  const msg = codificaUtf8("messaggio");

  it("verifies a signature and refuses every malformed input without throwing", () => {
    const f = firmaStaccata(id.firma.privata, msg);
    expect(f).toHaveLength(64);
    expect(verificaFirma(id.firma.pubblica, msg, f)).toBe(true);
    expect(verificaFirma(id.firma.pubblica, codificaUtf8("messaggiO"), f)).toBe(false);
    expect(verificaFirma(id.firma.pubblica.subarray(1), msg, f)).toBe(false);
    expect(verificaFirma(id.firma.pubblica, msg, f.subarray(1))).toBe(false);
    expect(verificaFirma(new Uint8Array(32), msg, new Uint8Array(64))).toBe(false);
  });

  it("seals to a public key and opens only with the matching pair", () => {
    const sigillata = sigilla(id.box.pubblica, msg);
    expect(sigillata).toHaveLength(msg.length + 48);
    expect(apriSigillata(id.box, sigillata)).toEqual(msg);
    expect(() => apriSigillata(nuovaCoppiaBox(), sigillata)).toThrow(
      new ErroreCifratura("Busta sigillata non valida."),
    );
    expect(() => apriSigillata(id.box, sigillata.subarray(1))).toThrow(
      "Busta sigillata non valida.",
    );
  });

  it("separates contexts and keys in the keyed hash", () => {
    const a = hashConChiave(sequenza(32), "uno");
    expect(a).toHaveLength(32);
    expect(hashConChiave(sequenza(32), "due")).not.toEqual(a);
    expect(hashConChiave(sequenza(32, 1), "uno")).not.toEqual(a);
    expect(identitaDa(sequenza(32, 9)).firma.pubblica).toEqual(id.firma.pubblica);
  });
});
