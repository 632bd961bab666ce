import { beforeAll, describe, expect, it } from "vitest";
import {
  aBase64url,
  byteCasuali,
  eseguiAnnidati,
  impacchettaVoci,
  sodioPronto,
  spacchetta,
  type Decifratori,
} from "../cripto";
import { corpoVuoto, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";
import { apriTestateInParallelo, testateDaAprire } from "./testate-parallele";

// The headers opened by the pool must leave the list exactly as the list
// opening them itself: same entries, same order, the same logins counted
// unreadable, and a damaged header judged by the list alone.

beforeAll(async () => {
  await sodioPronto();
});

const password = "Cavallo-Batteria-Graffetta-42";

/** Runs the worker's own function in place, as a worker of the pool would. */
function poolInPosto(): Decifratori & { chieste: number } {
  const pool = {
    chieste: 0,
    decifraAnnidati(
      chiavi: readonly Uint8Array[],
      voci: Parameters<Decifratori["decifraAnnidati"]>[1],
    ) {
      pool.chieste += voci.length;
      const r = eseguiAnnidati({
        id: 0,
        chiavi: chiavi.map((k) => k.slice()),
        voci: impacchettaVoci(voci),
      });
      return Promise.resolve(spacchetta(r.testi));
    },
    chiudi() {},
  };
  return pool;
}

/**
 * Equal descriptions apart in case and accent, a code written twice, a
 * deleted login, one whose current header is random bytes and a deleted one
 * likewise, and a login written as two versions.
 */
async function bunch(): Promise<LuogoMemoria> {
  const luogo = new LuogoMemoria();
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password,
    dispositivo: "dispaaaa",
    kdf: { ops: 1, mem: 8192 },
  });
  const ops = [];
  for (const [d, k] of [
    ["Posta", "posta"],
    ["posta", "posta"],
    ["Città", "citta"],
    ["citta", "citta2"],
    ["Banca", "banca"],
    ["Rotto", "rotto"],
    ["Rotto via", "rotto-via"],
    ["Via", "via"],
    ["Due versioni", "due"],
  ]) {
    const t = testataVuota();
    t.codice = k!;
    t.attr.descrizione.v = d!;
    ops.push(c.preparaOp(null, t, corpoVuoto()));
  }
  await c.scriviOperazioni(ops);
  const rec = (codice: string) => c.elenco(true).find((v) => v.testata.codice === codice)!.rec;
  const rotto = (r: string) => ({
    ...c.trovaOp(r)!,
    id: "AAAAAAAAAAAAAAAA",
    hlc: c.orologio.avanza(),
    base: c.trovaOp(r)!.id,
    testata: aBase64url(byteCasuali(60)),
  });
  const [rottoVia, via, due] = [rec("rotto-via"), rec("via"), rec("due")];
  await c.scriviOperazioni([rotto(rec("rotto"))]);
  await c.elimina(rottoVia);
  await c.scriviOperazioni([rotto(rottoVia)]);
  await c.elimina(via);
  const t = c.testataLogin(due)!;
  t.attr.descrizione.v = "Due versioni, la seconda";
  await c.salva(due, t, corpoVuoto());
  c.chiudi();
  return luogo;
}

describe("headers opened by the pool ahead of the list", () => {
  it("leave both lists, the unreadable count and the kept headers as the list alone gives them", async () => {
    const luogo = await bunch();
    const sola = await Cassaforte.apri(luogo, password, "dispaaaa");
    const conPool = await Cassaforte.apri(luogo, password, "dispaaaa");
    const pool = poolInPosto();
    await apriTestateInParallelo(conPool, pool, 1);
    // every login's header but the two damaged ones was kept ahead
    expect(pool.chieste).toBe(9);
    expect(conPool.cacheTestate.size).toBe(7);

    expect(conPool.elenco(true)).toEqual(sola.elenco(true));
    expect(conPool.elenco()).toEqual(sola.elenco());
    expect([...conPool.illeggibili].sort()).toEqual([...sola.illeggibili].sort());
    expect(conPool.illeggibili.size).toBe(2);
    // what the comparison is about is in the fixture
    const voci = sola.elenco(true);
    expect(voci.some((v) => v.eliminato)).toBe(true);
    expect(voci.filter((v) => v.codiceDoppio)).toHaveLength(2);
    // the headers kept are the list's own: only the damaged ones are still to open
    expect(testateDaAprire(conPool)).toHaveLength(2);
  });

  it.each<[string, (c: Cassaforte) => Decifratori]>([
    [
      "the pool fails",
      () => ({ decifraAnnidati: () => Promise.reject(new Error("no")), chiudi() {} }),
    ],
    [
      "the Bunch is locked while the pool works",
      (c) => {
        const pool = poolInPosto();
        return {
          decifraAnnidati: async (chiavi, voci) => {
            const testi = await pool.decifraAnnidati(chiavi, voci);
            c.chiudi();
            return testi;
          },
          chiudi() {},
        };
      },
    ],
    ["the Bunch holds fewer headers than a pool is worth", () => poolInPosto()],
  ])("keep nothing when %s", async (caso, pool) => {
    const luogo = await bunch();
    const c = await Cassaforte.apri(luogo, password, "dispaaaa");
    await apriTestateInParallelo(c, pool(c), caso.startsWith("the Bunch holds") ? 10 : 1);
    expect(c.cacheTestate.size).toBe(0);
    if (!c.chiusa) {
      const sola = await Cassaforte.apri(luogo, password, "dispaaaa");
      expect(c.elenco(true)).toEqual(sola.elenco(true));
    }
  });
});
