import { beforeAll, describe, expect, it } from "vitest";
import { Cassaforte } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { leggiContenitore } from "../formato";
import { FileMemoria, FileReplica, nomeCopiaBlocco } from "../luoghi";
import { KDF_PROVA, PASSWORD_PROVA, loginDiProva } from "./mondo-di-prova";
import { trascodificaBunch } from "./trascodifica";

beforeAll(() => sodioPronto());

const NUOVA = "quercia-lanterna-fiume-1987";

// Logins whose texts take every width of UTF-8, one large body, one edited
// (a second version the new Bunch must carry as it reads now) and one deleted.
async function vecchiaCon(): Promise<Cassaforte> {
  const luogo = new FileReplica(new FileMemoria({ nome: "vecchia" }), { attendi: async () => {} });
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Vecchia",
    password: PASSWORD_PROVA,
    dispositivo: "pc000001",
    kdf: KDF_PROVA,
  });
  const voci = [
    loginDiProva("ascii"),
    loginDiProva("accenti", "perché-€-ß"),
    loginDiProva("emoji", "🔑😀\u{10FFFF}"),
    loginDiProva("lungo", "x".repeat(100_000)),
    loginDiProva("modificato"),
    loginDiProva("eliminato"),
  ].map(([testata, corpo]) => ({ rec: null, testata, corpo }));
  const scritti = await c.salvaMolti(voci);
  const modificato = scritti[4]!.rec;
  const t = c.testataLogin(modificato)!;
  t.attr.descrizione.v = "Descrizione cambiata ☂";
  await c.salva(modificato, t, c.corpo(modificato)!);
  await c.elimina(scritti[5]!.rec);
  return c;
}

// Every login as the list shows it, header and body, by its code (ids and times of writing aside).
function contenuto(c: Cassaforte): Map<string, unknown> {
  return new Map(
    c.elenco().map((v) => {
      const corpo = c.corpo(v.rec)!;
      return [
        v.testata.codice,
        {
          descrizione: v.testata.attr.descrizione.v,
          valori: corpo.elementi.map((e) => [e.etichetta, e.valore]),
        },
      ];
    }),
  );
}

describe("a transcoded Bunch", () => {
  it("opens under the new password to the same logins, and not under the old one", async () => {
    const vecchia = await vecchiaCon();
    const prima = contenuto(vecchia);
    const r = await trascodificaBunch(vecchia, {
      password: NUOVA,
      dispositivo: "pc000001",
      kdf: KDF_PROVA,
    });
    vecchia.chiudi();
    expect(r).toMatchObject({ login: 5, eliminatiLasciati: 1 });
    // One container framed as a file taken out after the append: no replica
    // identity, the Bunch's blocks first and the one new segment last.
    const nomi = leggiContenitore(r.file).blocchi.map((b) => b.nome);
    expect(nomi).not.toContain(nomeCopiaBlocco);
    expect(nomi.filter((n) => n.startsWith("seg/"))).toEqual([nomi.at(-1)]);

    const memoria = new FileMemoria({ nome: "nuova", dati: r.file });
    const luogo = new FileReplica(memoria, { attendi: async () => {} });
    await expect(Cassaforte.apri(luogo, PASSWORD_PROVA, "pc000001")).rejects.toThrow(
      "Password sbagliata.",
    );
    const nuova = await Cassaforte.apri(luogo, NUOVA, "pc000001");
    try {
      expect(nuova.id).toBe(r.idNuovo);
      expect(contenuto(nuova)).toEqual(prima);
      for (const v of nuova.elenco()) expect(nuova.versioni(v.rec)).toHaveLength(1);
    } finally {
      nuova.chiudi();
    }
  });
});
