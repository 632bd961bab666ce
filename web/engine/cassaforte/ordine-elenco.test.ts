import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import { corpoVuoto, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";

beforeAll(sodioPronto);

const password = "Cavallo-Batteria-Graffetta-42";

function login(descrizione: string, codice: string) {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = descrizione;
  return { testata, corpo: corpoVuoto() };
}

// Descriptions that tie once case and accents are ignored, and a code used
// twice: the order among equals and the duplicate marks are where an update
// in place could part from a full build.
const iniziali: [string, string][] = [
  ["Banca", "1"],
  ["banca", "2"],
  ["Bànca", "3"],
  ["Posta", "4"],
  ["Caffè", "6"],
  ["alfa", "7"],
  ["Òmega", "8"],
];

async function bunch() {
  const luogo = new LuogoMemoria();
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Prova",
    password,
    dispositivo: "dispaaaa",
    kdf: { ops: 1, mem: 8192 },
  });
  // Another device, which has not seen this one's logins, takes a code used here.
  const altro = await Cassaforte.apri(luogo, password, "dispbbbb");
  const recs: string[] = [];
  for (const [d, k] of iniziali) recs.push((await c.salva(null, ...valori(login(d, k)))).rec);
  recs.push((await altro.salva(null, ...valori(login("Zeta", "4")))).rec);
  await c.ricarica();
  return { c, recs, altro };
}

const valori = (l: ReturnType<typeof login>) => [l.testata, l.corpo] as const;

async function ritocca(
  c: Cassaforte,
  rec: string,
  cambia: (t: ReturnType<typeof testataVuota>) => void,
) {
  const t = c.testataLogin(rec)!;
  cambia(t);
  await c.salva(rec, t, c.corpo(rec)!);
}

type Cambio = (c: Cassaforte, recs: string[], altro: Cassaforte) => Promise<unknown>;
const cambi: [string, Cambio, number][] = [
  ["a new login among equal descriptions", (c) => c.salva(null, ...valori(login("BANCA", "9"))), 0],
  [
    "another device's new login under a code in use here",
    async (c, r, altro) => {
      await altro.salva(null, ...valori(login("Nuovo", "6")));
      await c.ricarica();
    },
    -1,
  ],
  [
    "an edit that moves a login",
    (c, r) => ritocca(c, r[6]!, (t) => (t.attr.descrizione.v = "Zz")),
    6,
  ],
  [
    "an edit to a tied description",
    (c, r) => ritocca(c, r[4]!, (t) => (t.attr.descrizione.v = "banca")),
    4,
  ],
  ["an edit that frees a doubled code", (c, r) => ritocca(c, r[7]!, (t) => (t.codice = "40")), 7],
  [
    "another device's change of a code, which frees one and doubles another",
    async (c, r, altro) => {
      await ritocca(altro, r[7]!, (t) => (t.codice = "1"));
      await c.ricarica();
    },
    7,
  ],
  ["an edit of the note only", (c, r) => ritocca(c, r[1]!, (t) => (t.attr.note.v = "x")), 1],
  ["a deletion", (c, r) => c.elimina(r[3]!), 3],
  [
    "a restore after a deletion",
    async (c, r) => {
      await c.elimina(r[0]!);
      c.elenco();
      c.elenco(true);
      await c.salva(r[0]!, c.testataLogin(r[0]!)!, c.corpo(r[0]!)!);
    },
    0,
  ],
];

describe("the kept list after a change to one login", () => {
  it.each(cambi)(
    "after %s, equals a full build and re-reads only that login",
    async (_n, cambio, i) => {
      const { c, recs, altro } = await bunch();
      const prima = new Map([false, true].map((x) => [x, c.elenco(x)]));
      await cambio(c, recs, altro);
      const aggiornate = new Map([false, true].map((x) => [x, c.elenco(x)]));
      c.invalidaElenco();
      for (const conEliminati of [false, true]) {
        expect(aggiornate.get(conEliminati)).toEqual(c.elenco(conEliminati));
        // Every entry the change left alone is the very object kept before;
        // one whose duplicate mark changed is a copy, so holders of the old one see it.
        const vecchie = new Map(prima.get(conEliminati)!.map((v) => [v.rec, v]));
        for (const v of aggiornate.get(conEliminati)!) {
          const vecchia = vecchie.get(v.rec);
          if (v.rec === recs[i] || vecchia === undefined) continue;
          if (vecchia.codiceDoppio === v.codiceDoppio) expect(v).toBe(vecchia);
          else expect(v).toEqual({ ...vecchia, codiceDoppio: v.codiceDoppio });
        }
      }
    },
  );

  it("builds the list whole again when many logins changed at once", async () => {
    const { c } = await bunch();
    c.elenco();
    await c.salvaMolti(
      Array.from({ length: 70 }, (_, k) => ({ rec: null, ...login(`Molti ${k}`, `m${k}`) })),
    );
    const dopo = c.elenco();
    c.invalidaElenco();
    expect(dopo).toEqual(c.elenco());
    expect(dopo).toHaveLength(iniziali.length + 1 + 70);
  });
});
