import sodium from "libsodium-wrappers-sumo";
import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const password = "Ippocastano-Vetrata-Lucciola-83";
const segretoLogin = "Segreto-del-login-Quarzo-5517";

/** Where the bytes occur in libsodium's whole WebAssembly memory. */
function nelHeap(ago: Uint8Array): number[] {
  const heap = (sodium as unknown as { libsodium: { HEAPU8: Uint8Array } }).libsodium.HEAPU8;
  const pagliaio = Buffer.from(heap.buffer, heap.byteOffset, heap.byteLength);
  const trovati: number[] = [];
  for (let i = pagliaio.indexOf(ago); i !== -1; i = pagliaio.indexOf(ago, i + 1)) trovati.push(i);
  return trovati;
}

function login(codice: string) {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = "Banca";
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", segretoLogin));
  return { testata, corpo };
}

describe("after closing, nothing secret is left in libsodium's heap", () => {
  it.each([
    ["a folder-like place", () => new LuogoMemoria()],
    ["a single-file replica", () => new FileReplica(new FileMemoria())],
  ])(
    "over %s: the Bunch key, a login key, the Bunch password and a login's password",
    async (_, luogo) => {
      const l = luogo();
      const creata = await Cassaforte.crea(l, {
        etichetta: "Casa",
        password,
        dispositivo: "dispaaaa",
        kdf,
      });
      const { rec } = await creata.salva(null, login("1").testata, login("1").corpo);
      creata.chiudi();

      const c = await Cassaforte.apri(l, password, "dispbbbb");
      expect(c.corpo(rec)!.elementi[0]!.valore).toBe(segretoLogin);
      await c.salva(rec, c.testataLogin(rec)!, c.corpo(rec)!);
      const segreti = {
        chiaveBunch: c.chiave.slice(),
        chiaveLogin: c.chiaveDi(c.trovaOp(rec)!).slice(),
        password: codificaUtf8(password),
        passwordLogin: codificaUtf8(segretoLogin),
      };
      c.chiudi();

      for (const [nome, byte] of Object.entries(segreti))
        expect([nome, nelHeap(byte)]).toEqual([nome, []]);
    },
  );

  it("the scan does find a secret that is still in use", () => {
    const chiave = sodium.crypto_aead_xchacha20poly1305_ietf_keygen();
    const libsodium = (
      sodium as unknown as {
        libsodium: { _malloc(n: number): number; _free(p: number): void; HEAPU8: Uint8Array };
      }
    ).libsodium;
    const p = libsodium._malloc(chiave.length);
    libsodium.HEAPU8.set(chiave, p);
    expect(nelHeap(chiave)).toEqual([p]);
    libsodium._free(p);
    expect(nelHeap(chiave)).toEqual([]);
  });
});
