import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../../engine/cripto";
import { FileMemoria, LuogoMemoria } from "../../engine/luoghi";
import { esameVerifica, type BersaglioVerifica } from "./esame-verifica";
import {
  conCodaTagliata,
  conCornici,
  conLunghezzaRovinata,
  contenitore,
  identita,
  lapide,
  segmento,
  testata,
} from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
});

let n = 0;
function file(dati: Uint8Array | null): BersaglioVerifica {
  n++;
  return { id: "r" + n, descrizione: "f" + n, file: new FileMemoria({ nome: "f" + n, dati }) };
}

describe("esameVerifica", () => {
  it("finds sound, aligned replicas in health, the identity record apart", async () => {
    const esito = await esameVerifica([
      file(contenitore([testata(), segmento(1), identita])),
      file(contenitore([testata(), segmento(1), { nome: "copia.json", dati: codificaUtf8("{}") }])),
    ]);
    expect(esito.sana).toBe(true);
    expect(esito.proposte).toEqual([]);
    expect(esito.unione.has("copia.json")).toBe(false);
    expect(esito.registro.testo()).not.toContain("contenuti diversi");
  });

  it("lets the majority header win and proposes nothing for the other Bunch", async () => {
    const altro = file(contenitore([testata("B".repeat(22)), segmento(9)]));
    const esito = await esameVerifica([
      altro,
      file(contenitore([testata(), segmento(1)])),
      file(contenitore([testata(), segmento(2)])),
    ]);
    expect(esito.idBunch).toBe("A".repeat(22));
    expect(esito.unione.has(segmento(9).nome)).toBe(false);
    expect(esito.proposte.map((p) => p.replica)).not.toContain(altro.id);
    expect(esito.proposte.map((p) => p.tipo)).toEqual(["completa", "completa"]);
    expect(esito.registro.testo()).toContain(
      "Bunch DIVERSI (BBBBBBBBBBBBBBBBBBBBBB, AAAAAAAAAAAAAAAAAAAAAA)",
    );
    expect(esito.sana).toBe(false);
  });

  it("keeps the first bytes of a block that differs between replicas and logs it", async () => {
    const a = { nome: "altro/x.json", dati: codificaUtf8("uno") };
    const b = { nome: a.nome, dati: codificaUtf8("due") };
    const esito = await esameVerifica([
      file(contenitore([testata(), a])),
      file(contenitore([testata(), b])),
    ]);
    expect(esito.unione.get(a.nome)).toEqual(a.dati);
    expect(esito.registro.testo()).toMatch(
      /\[f\d+\] Il blocco «altro\/x\.json» ha contenuti diversi/,
    );
  });

  it("never repairs a tombstone, which keeps the Bunch from being sound", async () => {
    const tomba = file(lapide());
    const esito = await esameVerifica([file(contenitore([testata(), segmento(1)])), tomba]);
    expect(esito.proposte).toEqual([]);
    expect(esito.repliche[1]!.problemi).toEqual(["lapide"]);
    expect(esito.sana).toBe(false);
  });

  it("proposes the header, the missing blocks and a compaction with its reasons", async () => {
    const sano = contenitore([testata(), segmento(1), segmento(2)]);
    const rotto = conCodaTagliata(conCornici([segmento(1), segmento(1)]), segmento(3), 3);
    const esito = await esameVerifica([file(sano), file(rotto)]);
    const [, secondo] = esito.repliche;
    expect(esito.proposte.filter((p) => p.replica === secondo!.id)).toEqual([
      {
        tipo: "testata",
        replica: secondo!.id,
        spiegazione: "Copiare 2 blocchi dalle altre repliche, compresa la testata.",
      },
      {
        tipo: "compatta",
        replica: secondo!.id,
        spiegazione: expect.stringMatching(
          /^Riscrivere il file con i soli blocchi sani \(via \d+ byte di coda interrotta, 1 doppione\)\.$/,
        ),
      },
    ]);
  });

  it("never proposes to compact a file damaged in its middle", async () => {
    const esito = await esameVerifica([
      file(conLunghezzaRovinata([testata(), segmento(1), segmento(2)], 1)),
    ]);
    expect(esito.proposte.map((p) => p.tipo)).not.toContain("compatta");
    expect(esito.repliche[0]!.problemi).toContain("danneggiato in mezzo");
  });

  it("logs unreachable, empty and foreign files without throwing", async () => {
    const rotto: BersaglioVerifica = {
      id: "x",
      descrizione: "rotto",
      file: Object.assign(new FileMemoria(), {
        leggi: () => Promise.reject(new Error("disco staccato")),
      }),
    };
    const esito = await esameVerifica([
      { id: "e", descrizione: "Drive", errore: "senza rete" },
      rotto,
      file(null),
      file(codificaUtf8("ciao")),
    ]);
    expect(esito.repliche.map((r) => r.problemi)).toEqual([
      ["non raggiungibile"],
      ["lettura non riuscita"],
      ["vuoto"],
      ["non è un file di morvel"],
    ]);
    const t = esito.registro.testo();
    expect(t).toContain("[Drive] Non raggiungibile: senza rete.");
    expect(t).toContain("[rotto] Lettura non riuscita: disco staccato.");
  });

  it("gives a folder replica only its missing folder blocks, never a compaction", async () => {
    const cartella = new LuogoMemoria("vecchia");
    await cartella.scriviSeNonEsiste("morvel.json", testata().dati);
    await cartella.scriviSeNonEsiste(segmento(1).nome, segmento(1).dati);
    const esito = await esameVerifica([
      file(conCornici([testata(), segmento(1), segmento(2), segmento(2), identita])),
      { id: "c", descrizione: "vecchia", cartella },
    ]);
    expect(esito.repliche[1]!.mancanti).toEqual([segmento(2).nome]);
    expect(esito.proposte.filter((p) => p.replica === "c").map((p) => p.tipo)).toEqual([
      "completa",
    ]);
  });
});
