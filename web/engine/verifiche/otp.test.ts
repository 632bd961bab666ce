import { describe, expect, it } from "vitest";
import { daBase32 } from "./base32";
import {
  codiceHotp,
  codiceTotp,
  leggiOtpauth,
  raggruppaCodice,
  semeTotp,
  type AlgoritmoOtp,
} from "./otp";

const byte = (t: string) => new TextEncoder().encode(t);
const semeRfc: Record<AlgoritmoOtp, Uint8Array> = {
  "SHA-1": byte("12345678901234567890"),
  "SHA-256": byte("12345678901234567890123456789012"),
  "SHA-512": byte("1234567890".repeat(6) + "1234"),
};
// "12345678901234567890" in base32.
const semeRfc32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

describe("codiceHotp", () => {
  it.each([
    [0, "755224"],
    [1, "287082"],
    [2, "359152"],
    [3, "969429"],
    [4, "338314"],
    [5, "254676"],
    [6, "287922"],
    [7, "162583"],
    [8, "399871"],
    [9, "520489"],
  ])("counter %i gives %s", async (contatore, codice) => {
    expect(await codiceHotp(semeRfc["SHA-1"], contatore)).toBe(codice);
  });
});

describe("codiceTotp", () => {
  it.each([
    [59, "94287082", "46119246", "90693936"],
    [1111111109, "07081804", "68084774", "25091201"],
    [1111111111, "14050471", "67062674", "99943326"],
    [1234567890, "89005924", "91819424", "93441116"],
    [2000000000, "69279037", "90698825", "38618901"],
    [20000000000, "65353130", "77737706", "47863826"],
  ])("at %i s", async (secondi, sha1, sha256, sha512) => {
    const attesi: [AlgoritmoOtp, string][] = [
      ["SHA-1", sha1],
      ["SHA-256", sha256],
      ["SHA-512", sha512],
    ];
    for (const [algoritmo, codice] of attesi) {
      const p = { segreto: semeRfc[algoritmo], algoritmo, cifre: 8, periodo: 30 };
      expect((await codiceTotp(p, secondi * 1000)).codice).toBe(codice);
    }
  });

  it("keeps the high word of a counter past 2^32", async () => {
    const p = { segreto: semeRfc["SHA-1"], algoritmo: "SHA-1" as const, cifre: 6, periodo: 1 };
    expect(await codiceTotp(p, 20_000_000_000_000)).toEqual({
      codice: "468884",
      restano: 1,
      periodo: 1,
    });
  });

  it.each([
    [0, 30],
    [29_999, 1],
    [30_000, 30],
    [45_500, 15],
  ])("at %i ms leaves %i s", async (ms, restano) => {
    const p = { segreto: semeRfc["SHA-1"], algoritmo: "SHA-1" as const, cifre: 6, periodo: 30 };
    expect((await codiceTotp(p, ms)).restano).toBe(restano);
  });
});

describe("daBase32", () => {
  it.each([
    [semeRfc32, "12345678901234567890"],
    ["gezd gnbv-gy3t qojq gezd gnbv gy3t qojq", "12345678901234567890"],
    ["MZXW6===", "foo"],
    ["MZXW6YQ", "foob"],
  ])("%s", (testo, atteso) => {
    expect(new TextDecoder().decode(daBase32(testo))).toBe(atteso);
  });

  it.each(["", " - ", "MZXW1", "MZXW6=A", "MZXW6!"])("%j is not base32", (testo) => {
    expect(daBase32(testo)).toBeUndefined();
  });
});

describe("leggiOtpauth", () => {
  const base = `otpauth://totp/ACME%20Co:alice@example.com?secret=${semeRfc32}`;

  it("reads the defaults, the issuer and the account from the label", () => {
    expect(leggiOtpauth(`  ${base}  `)).toEqual({
      segreto: semeRfc["SHA-1"],
      algoritmo: "SHA-1",
      cifre: 6,
      periodo: 30,
      emittente: "ACME Co",
      account: "alice@example.com",
    });
  });

  it.each([
    // [address, what is expected of it (nothing when undefined)]
    [`${base}&algorithm=SHA-256&digits=8`, { algoritmo: "SHA-256", cifre: 8 }],
    [`${base}&algorithm=sha256`, { algoritmo: "SHA-256" }],
    [`${base}&algorithm=SHA512&period=60`, { algoritmo: "SHA-512", periodo: 60 }],
    [`${base}&period=1`, { periodo: 1 }],
    [`${base}&period=300&digits=7`, { periodo: 300, cifre: 7 }],
    [`OTPAUTH://TOTP/x?secret=${semeRfc32}`, { account: "x", emittente: undefined }],
    [`${base}&issuer=Altro+Nome`, { emittente: "Altro Nome", account: "alice@example.com" }],
    [`${base}&issuer=`, { emittente: "ACME Co" }],
    [`otpauth://totp/?secret=${semeRfc32}`, { emittente: undefined, account: undefined }],
    [`otpauth://totp/%zz?secret=${semeRfc32}`, { account: "%zz" }],
    [`${base}&digits=6&&digits=7`, { cifre: 7 }],
    [`${base}&digits=9`, undefined],
    [`${base}&digits=5`, undefined],
    [`${base}&digits=6.5`, undefined],
    [`${base}&digits=`, undefined],
    [`${base}&period=0`, undefined],
    [`${base}&period=301`, undefined],
    [`${base}&algorithm=MD5`, undefined],
    [`${base}&algorithm=SHA--256`, undefined],
    [`otpauth://totp/x?secret=%zz`, undefined],
    [`otpauth://totp/x?secret=MZXW6YTBOI`, undefined], // 6 bytes
    [`otpauth://totp/x`, undefined],
    [`otpauth://hotp/x?secret=${semeRfc32}`, undefined],
    [`https://example.com/?secret=${semeRfc32}`, undefined],
  ])("%s", (indirizzo, atteso) => {
    const p = leggiOtpauth(indirizzo);
    if (atteso === undefined) expect(p).toBeUndefined();
    else
      for (const [chiave, valore] of Object.entries(atteso)) {
        if (valore === undefined) expect(p).not.toHaveProperty(chiave);
        else expect(p).toHaveProperty(chiave, valore);
      }
  });
});

describe("semeTotp", () => {
  const sedici = "GEZD GNBV GY3T QOJQ"; // 16 characters, 10 bytes
  const quindici = "GEZDGNBVGY3TQOJ";

  it.each([
    ["2FA", sedici, true],
    ["  Totp seed ", sedici, true],
    ["Codice 2FA", sedici, true],
    ["authenticator", sedici.toLowerCase(), true],
    ["2FA", quindici, false],
    ["2fazzz", sedici, false],
    ["nota", sedici, false],
    ["2FA", "GEZD GNBV GY3T QOJ!", false],
    ["nota", `otpauth://totp/x?secret=${semeRfc32}`, true],
    ["nota", ` \tOTPAUTH://totp/x?secret=${semeRfc32}`, true],
    ["nota", `\u00a0Otpauth://totp/x?secret=${semeRfc32}`, true],
    ["nota", `xotpauth://totp/x?secret=${semeRfc32}`, false],
    ["nota", `0otpauth://totp/x?secret=${semeRfc32}`, false],
    ["2FA", `otpauth://totp/x?secret=${semeRfc32}&digits=9`, false],
  ])("%j with %j: %s", (etichetta, valore, seme) => {
    expect(semeTotp(etichetta, valore) !== undefined).toBe(seme);
  });

  it("gives SHA-1, 6 digits and 30 seconds to a labelled seed", () => {
    expect(semeTotp("OTP", sedici)).toEqual({
      segreto: daBase32(sedici),
      algoritmo: "SHA-1",
      cifre: 6,
      periodo: 30,
    });
  });
});

describe("raggruppaCodice", () => {
  it.each([
    ["123456", "123 456"],
    ["1234567", "123 4567"],
    ["12345678", "1234 5678"],
    ["12345", "12345"],
  ])("%s", (codice, visto) => {
    expect(raggruppaCodice(codice)).toBe(visto);
  });
});
