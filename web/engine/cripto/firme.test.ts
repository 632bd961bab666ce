import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import {
  codificaUtf8,
  dimenticaFirme,
  firmaStaccata,
  identitaDa,
  sodioPronto,
  verificaFirma,
  verificaFirmaRicordata,
  verificaFirme,
  verificatoreFirme,
  type FirmaDaVerificare,
} from ".";

const daHex = (h: string) => Uint8Array.from(h.match(/../g)!, (x) => parseInt(x, 16));
const con = (a: Uint8Array, b: Uint8Array) => new Uint8Array([...a, ...b]);
const zeri = (n: number) => new Uint8Array(n);

// Small-order points and other encodings that lax implementations accept.
const NEUTRO = con(Uint8Array.of(1), zeri(31));
const NEUTRO_NON_CANONICO = daHex("ee" + "ff".repeat(30) + "7f"); // 1 + p
const ORDINE_8 = daHex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05");
const L = daHex("edd3f55c1a631258d69cf7a2def9de14" + "00".repeat(15) + "10");

/** s + L, as 32 little-endian bytes: the same scalar, not in its canonical form. */
function piuOrdine(s: Uint8Array): Uint8Array {
  const r = new Uint8Array(32);
  let riporto = 0;
  for (let i = 0; i < 32; i++) {
    const x = s[i]! + L[i]! + riporto;
    r[i] = x & 0xff;
    riporto = x >> 8;
  }
  return r;
}

let casi: [string, FirmaDaVerificare, boolean][];

beforeAll(async () => {
  await sodioPronto();
  const io = identitaDa(new Uint8Array(32).fill(9)).firma;
  const altro = identitaDa(new Uint8Array(32).fill(10)).firma;
  const m = codificaUtf8('{"v":1,"dispositivo":"disp0001","ops":[]}');
  const firma = firmaStaccata(io.privata, m);
  const vuota = firmaStaccata(io.privata, new Uint8Array(0));
  const alterata = firma.slice();
  alterata[10]! ^= 1;
  const altroMessaggio = m.slice();
  altroMessaggio[5]! ^= 1;
  // A signature whose commitment carries a point of order 8: a cofactored check accepts it.
  const misto = {
    pubblica: daHex("ea4a6c63e29c520abef5507b132ec5f9954776aebebe7b92421eea691446d22c"),
    messaggio: codificaUtf8("firma con R di ordine misto"),
    firma: daHex(
      "e2148748bd6a3e87e5b3b435311be0c52ad79c4d5a6a291c063ad6e3f7210d69" +
        "6df593bc3ba19506ff6b11619e16822f17b047efad828d64a869ba82d1318a05",
    ),
  };
  // Key and commitment of small order with a zero scalar: [0]B = R + [h]A holds.
  const banale = (chiave: Uint8Array, r: Uint8Array) => ({
    pubblica: chiave,
    messaggio: m,
    firma: con(r, zeri(32)),
  });
  casi = [
    ["a sound signature", { pubblica: io.pubblica, messaggio: m, firma }, true],
    [
      "a sound signature of nothing",
      { pubblica: io.pubblica, messaggio: zeri(0), firma: vuota },
      true,
    ],
    ["another key", { pubblica: altro.pubblica, messaggio: m, firma }, false],
    ["another message", { pubblica: io.pubblica, messaggio: altroMessaggio, firma }, false],
    ["a changed byte", { pubblica: io.pubblica, messaggio: m, firma: alterata }, false],
    ["truncated", { pubblica: io.pubblica, messaggio: m, firma: firma.slice(0, 63) }, false],
    ["too long", { pubblica: io.pubblica, messaggio: m, firma: con(firma, zeri(1)) }, false],
    ["a short key", { pubblica: io.pubblica.slice(0, 31), messaggio: m, firma }, false],
    [
      "the scalar plus the group order",
      {
        pubblica: io.pubblica,
        messaggio: m,
        firma: con(firma.slice(0, 32), piuOrdine(firma.slice(32))),
      },
      false,
    ],
    ["a mixed-order commitment", misto, false],
    ["the neutral key and commitment", banale(NEUTRO, NEUTRO), false],
    ["a non-canonical neutral key", banale(NEUTRO_NON_CANONICO, NEUTRO), false],
    ["a key of order 8", banale(ORDINE_8, NEUTRO), false],
    ["the zero key (order 4)", banale(zeri(32), NEUTRO), false],
    ["a sound key, a neutral commitment", banale(io.pubblica, NEUTRO), false],
    ["all zeros", { pubblica: zeri(32), messaggio: m, firma: zeri(64) }, false],
  ];
});

afterEach(() => {
  dimenticaFirme();
  vi.unstubAllGlobals();
});

describe("checking signatures in batches", () => {
  it("gives libsodium's verdict on every case, batched, remembered or not", async () => {
    const batch = await verificaFirme(casi.map(([, f]) => f));
    for (const [i, [nome, f, atteso]] of casi.entries()) {
      const nudo = verificaFirma(f.pubblica, f.messaggio, f.firma);
      expect([
        nome,
        nudo,
        batch[i],
        verificaFirmaRicordata(f.pubblica, f.messaggio, f.firma),
      ]).toEqual([nome, atteso, atteso, atteso]);
    }
  });

  it("remembers a signature for its own key and message only", async () => {
    const [buona] = casi;
    const f = buona![1];
    expect(verificaFirmaRicordata(f.pubblica, f.messaggio, f.firma)).toBe(true);
    const altro = f.messaggio.slice();
    altro[0]! ^= 1;
    expect(verificaFirmaRicordata(f.pubblica, altro, f.firma)).toBe(false);
    expect(verificaFirmaRicordata(casi[2]![1].pubblica, f.messaggio, f.firma)).toBe(false);
    expect(verificaFirmaRicordata(f.pubblica, f.messaggio, f.firma)).toBe(true);
  });

  it("uses the platform's Ed25519 where it passes its test (Node has it)", async () => {
    const verifica = vi.spyOn(globalThis.crypto.subtle, "verify");
    expect(await verificaFirme([casi[0]![1]])).toEqual([true]);
    // the platform's test (two checks), then the signature itself
    expect(verifica).toHaveBeenCalledTimes(3);
    verifica.mockRestore();
  });

  it("starts a check under a prepared key before the call returns, with libsodium's verdicts", async () => {
    const verificatore = await verificatoreFirme();
    const { pubblica } = casi[0]![1];
    const attesa = verificatore.prepara(pubblica);
    if (attesa) await attesa;
    expect(verificatore.prepara(pubblica)).toBeNull();
    const verifica = vi.spyOn(globalThis.crypto.subtle, "verify");
    const esiti = casi.map(([, f]) => verificatore.verifica(f));
    // The checks under the prepared key are already with the platform.
    expect(verifica.mock.calls.length).toBeGreaterThanOrEqual(1);
    expect(await Promise.all(esiti)).toEqual(casi.map(([, , atteso]) => atteso));
    verifica.mockRestore();
  });

  it("keeps libsodium's verdicts on a platform without Ed25519 or with a lax one", async () => {
    const vere = globalThis.crypto;
    const piattaforme = {
      "without subtle": { getRandomValues: vere.getRandomValues.bind(vere) },
      "accepting everything": {
        getRandomValues: vere.getRandomValues.bind(vere),
        subtle: { importKey: async () => ({}), verify: async () => true },
      },
      "refusing to import": {
        getRandomValues: vere.getRandomValues.bind(vere),
        subtle: {
          importKey: async () => Promise.reject(new Error("no")),
          verify: async () => true,
        },
      },
    };
    for (const [nome, p] of Object.entries(piattaforme)) {
      dimenticaFirme();
      vi.stubGlobal("crypto", p);
      const esiti = await verificaFirme(casi.map(([, f]) => f));
      expect([nome, esiti]).toEqual([nome, casi.map(([, , atteso]) => atteso)]);
    }
  });

  it("keeps libsodium's verdicts on a platform lax where implementations differ", async () => {
    // Passes the platform test, and accepts every scalar not reduced, small-order
    // key or neutral commitment, as lax implementations may.
    const vere = globalThis.crypto;
    const ridotto = (f: Uint8Array) => {
      for (let i = 31; i >= 0; i--) if (f[32 + i] !== L[i]) return f[32 + i]! < L[i]!;
      return false;
    };
    const lassa = {
      importKey: async (_f: string, chiave: Uint8Array) => ({
        chiave,
        vera: await vere.subtle
          .importKey("raw", chiave.slice(), { name: "Ed25519" }, false, ["verify"])
          .catch(() => null),
      }),
      verify: async (
        _a: string,
        k: { chiave: Uint8Array; vera: CryptoKey | null },
        firma: Uint8Array,
        messaggio: Uint8Array,
      ) => {
        const r = firma.subarray(0, 32);
        if (!ridotto(firma) || r.every((b, i) => b === NEUTRO[i])) return true;
        if (
          [NEUTRO, NEUTRO_NON_CANONICO, ORDINE_8, zeri(32)].some((p) =>
            p.every((b, i) => b === k.chiave[i]),
          )
        )
          return true;
        return (
          k.vera !== null && vere.subtle.verify("Ed25519", k.vera, firma.slice(), messaggio.slice())
        );
      },
    };
    vi.stubGlobal("crypto", { getRandomValues: vere.getRandomValues.bind(vere), subtle: lassa });
    const esiti = await verificaFirme(casi.map(([, f]) => f));
    expect(casi.map(([nome], i) => [nome, esiti[i]])).toEqual(
      casi.map(([nome, , atteso]) => [nome, atteso]),
    );
  });

  it("checks many signatures of many signers", async () => {
    const firmatari = [1, 2, 3].map((n) => identitaDa(new Uint8Array(32).fill(n)).firma);
    const firme = Array.from({ length: 3000 }, (_, i) => {
      const chi = firmatari[i % 3]!;
      const messaggio = codificaUtf8(`segmento ${i}`);
      const firma = firmaStaccata(chi.privata, messaggio);
      if (i % 1000 === 7) firma[40]! ^= 4;
      return { pubblica: chi.pubblica, messaggio, firma };
    });
    const esiti = await verificaFirme(firme);
    expect(esiti.flatMap((v, i) => (v ? [] : [i]))).toEqual([7, 1007, 2007]);
  });
});
