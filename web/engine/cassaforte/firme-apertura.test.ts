import { beforeAll, describe, expect, it } from "vitest";
import {
  aBase64url,
  decifra,
  decodificaUtf8,
  dimenticaFirme,
  identitaDa,
  sodioPronto,
} from "../cripto";
import {
  corpoVuoto,
  datiAssociati,
  fileSegmento,
  formattaHlc,
  leggiNomeSegmento,
  msDaHlc,
  nuovoElemento,
  testataVuota,
  testoSegmento,
  type ContenutoSegmento,
} from "../formato";
import { LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";
import { motivi } from "./cassaforte-lettura";

const password = "Una-password-lunga-per-le-firme-1";
const kdf = { ops: 1, mem: 8192 };

async function conLogin(c: Cassaforte, descrizione: string): Promise<void> {
  const testata = testataVuota();
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta", { segreto: true }));
  await c.scriviOperazioni([c.preparaOp(null, testata, corpo, undefined, { privato: false })]);
}

/**
 * A Bunch with users and one shared login written by the founder, and beside
 * its genuine signed segment, segments made from it by hand: each encrypted
 * under the Bunch's write key, so only the signature can refuse them.
 */
let luogo: LuogoMemoria;
let piantati: Map<string, string>;

beforeAll(async () => {
  await sodioPronto();
  luogo = new LuogoMemoria();
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Firme",
    password,
    dispositivo: "dispaaaa",
    kdf,
  });
  await c.attivaUtenti("Marco");
  const prima = new Set(await luogo.elenca("seg"));
  await conLogin(c, "Posta");
  const [nome] = (await luogo.elenca("seg")).filter((n) => !prima.has(n));
  const forma = leggiNomeSegmento(nome!)!;
  const chiave = c.chiaveScrittura();
  const testo = decodificaUtf8(
    decifra(chiave, (await luogo.leggi("seg/" + nome))!, datiAssociati.segmento(c.id, forma.hlc)),
  );
  const letto = JSON.parse(testo) as ContenutoSegmento & { chiave: string; firma: string };
  const radice = letto.chiave;
  // Later hlcs, each a millisecond apart, for the planted segments.
  let passo = 0;
  const hlc = () => formattaHlc(msDaHlc(forma.hlc) + ++passo, 0, "dispaaaa");
  const estraneo = identitaDa(new Uint8Array(32).fill(77));
  const contenuto: ContenutoSegmento = { v: 1, dispositivo: letto.dispositivo, ops: letto.ops };
  const firmaBreve = letto.firma.slice(0, 60);
  const varianti: [string, (h: string) => string][] = [
    [
      "the signed text changed, signature kept",
      () => testo.replace('"v":1,"dispositivo":"', '"v":1,"dispositivo":"x'),
    ],
    ["the signature truncated", () => testo.replace(letto.firma, firmaBreve)],
    ["the signature of another hlc", () => testo],
    [
      "signed by another key, claiming the founder's",
      (h) =>
        testoSegmento(contenuto, c.id, h, { id: "fondatore", identita: estraneo }).replace(
          aBase64url(estraneo.firma.pubblica),
          radice,
        ),
    ],
    [
      "the signature of another segment",
      (h) => {
        const altro = testoSegmento({ ...contenuto, dispositivo: "dispzzzz" }, c.id, h, {
          id: "fondatore",
          identita: estraneo,
        });
        return testo.replace(letto.firma, JSON.parse(altro).firma as string);
      },
    ],
  ];
  piantati = new Map();
  for (const [caso, fai] of varianti) {
    const h = hlc();
    const file = fileSegmento(chiave, c.id, h, fai(h));
    await luogo.scriviSeNonEsiste(file.nome, file.dati);
    piantati.set(caso, file.nome.slice("seg/".length));
  }
  c.chiudi();
});

describe("opening a Bunch whose segments are signed", () => {
  it("refuses every altered signature, whether checked afresh or remembered", async () => {
    // Fresh, then again with every valid signature of the first opening remembered.
    for (const prova of ["fresh", "remembered"]) {
      if (prova === "fresh") dimenticaFirme();
      const c = await Cassaforte.apri(luogo, password, "dispbbbb");
      const motiviVisti = [...piantati].map(([caso, nome]) => [prova, caso, c.scartati.get(nome)]);
      expect(motiviVisti).toEqual([...piantati.keys()].map((caso) => [prova, caso, motivi.firma]));
      expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta"]);
      c.chiudi();
    }
  });
});
