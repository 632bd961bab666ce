import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, inHex } from "./codifiche";
import { improntaHex, sodioPronto } from "./primitivi";
import {
  apriBloccoRecupero,
  apriBloccoRecuperoAsincrono,
  cifreControlloRecupero,
  codiceRecuperoValido,
  creaBloccoRecupero,
  formattaCodiceRecupero,
  leggiBloccoRecupero,
  normalizzaCodiceRecupero,
  nuovoCodiceRecupero,
  type BloccoRecupero,
} from "./recupero";

const BUNCH = "AAAAAAAAAAAAAAAAAAAAAA";
const PICCOLI = { ops: 1, mem: 8192 };
const kek = Uint8Array.from({ length: 32 }, (_, i) => 200 - i);

// A fixed valid code: its body and the check symbols that the label gives.
const CORPO = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
let CODICE = "";

beforeAll(async () => {
  await sodioPronto();
  CODICE = formattaCodiceRecupero(CORPO + cifreControlloRecupero(CORPO));
});

/** A block file rewritten with one field changed, renamed after its new bytes. */
function riscritto(blocco: BloccoRecupero, modifica: (o: Record<string, unknown>) => void) {
  const o = structuredClone(blocco) as unknown as Record<string, unknown>;
  modifica(o);
  const dati = codificaUtf8(JSON.stringify(o, null, 2) + "\n");
  return { nome: "rec/" + improntaHex(dati) + ".json", dati };
}

describe("recovery code", () => {
  it("is 9 groups of 4 symbols and valid when new", () => {
    const c = nuovoCodiceRecupero();
    expect(c).toMatch(/^([0-9A-HJKMNP-TV-Z]{4}-){8}[0-9A-HJKMNP-TV-Z]{4}$/);
    expect(codiceRecuperoValido(c)).toBe(true);
    expect(CODICE.split("-")).toHaveLength(9);
  });

  it("reads what people type as the same code", () => {
    const n = normalizzaCodiceRecupero(CODICE);
    const digitati = [
      CODICE.toLowerCase(),
      CODICE.replace(/-/g, " "),
      CODICE.replace(/-/g, ".").replace(/^(.)/, " $1\t"),
      CODICE.replace(/-/g, "_"),
      CODICE.replace(/0/g, "o").replace(/1/g, "l"),
      CODICE.replace(/1/g, "i").replace(/V/g, "u"),
    ];
    for (const d of digitati) {
      expect(normalizzaCodiceRecupero(d)).toBe(n);
      expect(codiceRecuperoValido(d)).toBe(true);
    }
  });

  it("is invalid when one body symbol changes, short, long or outside the alphabet", () => {
    const n = normalizzaCodiceRecupero(CODICE);
    for (let i = 0; i < 32; i += 5) {
      const altro = n.slice(0, i) + (n[i] === "Z" ? "Y" : "Z") + n.slice(i + 1);
      expect(codiceRecuperoValido(altro)).toBe(false);
    }
    expect(codiceRecuperoValido(n.slice(0, 35))).toBe(false);
    expect(codiceRecuperoValido(n + "0")).toBe(false);
    expect(codiceRecuperoValido(n.slice(0, 35) + "!")).toBe(false);
    expect(codiceRecuperoValido(undefined as unknown as string)).toBe(false);
  });

  it("formats from the left and an empty text as empty", () => {
    expect(formattaCodiceRecupero("abcd-efgh ij")).toBe("ABCD-EFGH-1J");
    expect(formattaCodiceRecupero(" - . ")).toBe("");
  });
});

describe("recovery block", () => {
  it("round-trips for the founder and for a user, and only with the right code", () => {
    for (const utente of [undefined, "u0123456789abcdef0123"]) {
      const { nome, dati, blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI, utente);
      expect(nome).toBe("rec/" + improntaHex(dati) + ".json");
      expect(Object.keys(blocco)).toEqual(
        ["formato", "bunch", "creata", "numero", "kdf", "avvolta"].concat(utente ? ["utente"] : []),
      );
      expect(new TextDecoder().decode(dati).endsWith("}\n")).toBe(true);
      const letto = leggiBloccoRecupero(nome, dati, BUNCH);
      expect(letto).toEqual(blocco);
      expect(inHex(apriBloccoRecupero(letto!, CODICE.toLowerCase())!)).toBe(inHex(kek));
      expect(apriBloccoRecupero(letto!, nuovoCodiceRecupero())).toBeNull();
    }
  });

  it("gives null for a body that is wrong behind a matching check group", () => {
    const { blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI);
    const n = normalizzaCodiceRecupero(CODICE);
    const sbagliato = "Z".repeat(32) + n.slice(32);
    expect(apriBloccoRecupero(blocco, sbagliato)).toBeNull();
  });

  it("binds the wrapped key to its Bunch and holder", () => {
    const { blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI, "u0123456789abcdef0123");
    expect(apriBloccoRecupero({ ...blocco, utente: "u9999999999abcdef0123" }, CODICE)).toBeNull();
    expect(apriBloccoRecupero({ ...blocco, utente: undefined }, CODICE)).toBeNull();
    expect(apriBloccoRecupero({ ...blocco, bunch: "B" + BUNCH.slice(1) }, CODICE)).toBeNull();
  });

  it("opens off the page's thread with the same result", async () => {
    const { blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI);
    expect(await apriBloccoRecuperoAsincrono(blocco, CODICE)).toEqual(kek);
  });

  it.each([
    ["an invalid code", "AAAA-BBBB", PICCOLI, undefined, "Codice di recupero non valido."],
    ["a malformed user id", null, PICCOLI, "U0123456789abcdef0123", "Id utente non valido."],
    // Readers ignore such a block, so the printed code would never open it.
    ["9 passes", null, { ops: 9, mem: 8192 }, undefined, "troppo alti per un blocco di recupero"],
    ["more than 1 GiB", null, { ops: 1, mem: 2 ** 30 + 1 }, undefined, "troppo alti"],
  ])("refuses to make a block with %s", (_caso, codice, parametri, utente, messaggio) => {
    expect(() => creaBloccoRecupero(BUNCH, kek, codice ?? CODICE, parametri, utente)).toThrow(
      messaggio,
    );
  });

  it("ignores a block that a reader must not trust", () => {
    const { nome, dati, blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI);
    const casi: [string, { nome: string; dati: Uint8Array }][] = [
      ["a name that is not the hash", { nome: "rec/" + "0".repeat(32) + ".json", dati }],
      [
        "upper-case hex in the name",
        { nome: nome.toUpperCase().replace("REC/", "rec/").replace(".JSON", ".json"), dati },
      ],
      [
        "bytes that are not UTF-8",
        (() => {
          const d = Uint8Array.of(0xff, 0x7b);
          return { nome: "rec/" + improntaHex(d) + ".json", dati: d };
        })(),
      ],
      ["another format", riscritto(blocco, (o) => (o.formato = "morvel-recupero/2"))],
      ["9 passes", riscritto(blocco, (o) => ((o.kdf as { ops: number }).ops = 9))],
      ["more than 1 GiB", riscritto(blocco, (o) => ((o.kdf as { mem: number }).mem = 2 ** 30 + 1))],
      [
        "a 15-byte salt",
        riscritto(blocco, (o) => ((o.kdf as { sale: string }).sale = "AAAAAAAAAAAAAAAAAAAA")),
      ],
      [
        "a salt that is not base64url",
        riscritto(blocco, (o) => ((o.kdf as { sale: string }).sale = "AAAAAAAAAAAAAAAAAAAA!A")),
      ],
      [
        "a wrapped key of the wrong size",
        riscritto(blocco, (o) => (o.avvolta = (o.avvolta as string).slice(4))),
      ],
      ["a malformed holder", riscritto(blocco, (o) => (o.utente = "fondatore"))],
      ["fractional passes", riscritto(blocco, (o) => ((o.kdf as { ops: number }).ops = 1.5))],
    ];
    for (const [caso, f] of casi) {
      expect(leggiBloccoRecupero(f.nome, f.dati, BUNCH), caso).toBeNull();
    }
    expect(leggiBloccoRecupero(nome, dati, "B" + BUNCH.slice(1))).toBeNull();
  });

  it("reads a block without a creation time, which nothing depends on", () => {
    const { blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI);
    const f = riscritto(blocco, (o) => delete o.creata);
    const letto = leggiBloccoRecupero(f.nome, f.dati, BUNCH);
    expect(letto?.creata).toBe("");
    expect(apriBloccoRecupero(letto!, CODICE)).toEqual(kek);
  });

  it("writes a block above the reading bounds never, and reads one planted with them never", () => {
    const piantato = riscritto(creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI).blocco, (o) => {
      (o.kdf as { ops: number }).ops = 9;
    });
    expect(leggiBloccoRecupero(piantato.nome, piantato.dati, BUNCH)).toBeNull();
  });

  it("counts a derivation that fails on the block's own parameters as that block failing", () => {
    const { blocco } = creaBloccoRecupero(BUNCH, kek, CODICE, PICCOLI);
    expect(
      apriBloccoRecupero({ ...blocco, kdf: { ...blocco.kdf, sale: "AAAA" } }, CODICE),
    ).toBeNull();
    expect(apriBloccoRecupero({ ...blocco, kdf: { ...blocco.kdf, ops: 0 } }, CODICE)).toBeNull();
  });
});
