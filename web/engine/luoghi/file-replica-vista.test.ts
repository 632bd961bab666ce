import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, improntaHex, sodioPronto } from "../cripto";
import { bloccoConIntestazione, concatena, scriviContenitore, type Blocco } from "../formato";
import { FileReplica } from "./file-replica";
import { FileMemoria } from "./memoria";

beforeAll(async () => {
  await sodioPronto();
});

const testo = (s: string) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: testo('{"formato":"morvel/1"}\n') };
const seg = (n: string, contenuto = n) => ({ nome: `seg/${n}.kz`, dati: testo(contenuto) });
const conImpronta = (hlc: string, dati: Uint8Array): Blocco => ({
  nome: `seg/${hlc}.0000.provaaaa_${improntaHex(dati)}.kz`,
  dati,
});
const senzaAttesa = { attendi: async () => {} };

describe("FileReplica view reads", () => {
  // The view read is the last block, so that a write cutting the file's
  // tail lands on its very bytes.
  it.each<[string, (file: FileMemoria, replica: FileReplica) => Promise<unknown>]>([
    [
      "another writer appends into the file's room",
      (file) => new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).scriviMolti([seg("c")]),
    ],
    ["the same replica appends", (_, replica) => replica.scriviMolti([seg("c")])],
    [
      "an append cuts the tail and writes over its last bytes",
      (file) => {
        const n = file.dati!.length;
        return file.accoda!(n - 2, testo("XYZ"), n);
      },
    ],
    [
      "the file is replaced by other bytes of the same length",
      (file, replica) =>
        replica.sostituisciSeInvariato(
          scriviContenitore([testata, seg("a"), seg("b", "BBBBBBBB")]),
          file.dati!.length,
        ),
    ],
    ["the file is rewritten without a block", (_, replica) => replica.riscriviSenza(["seg/a.kz"])],
    [
      "another writer rewrites a file that cannot append",
      (file) => {
        file.accoda = undefined;
        return new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).scriviMolti([seg("c")]);
      },
    ],
  ])("keeps what it handed out as it was read when %s", async (_, scrivi) => {
    const file = new FileMemoria({ dati: scriviContenitore([testata, seg("a")]) });
    // Appended, so that the file has room beyond its bytes for the next append.
    await new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).scriviMolti([seg("b", "bbbbbbbb")]);
    const replica = new FileReplica(file, senzaAttesa);
    const vista = await replica.leggiVista("seg/b.kz");
    expect(vista).toEqual(testo("bbbbbbbb"));
    await scrivi(file, replica);
    replica.rinfresca();
    await replica.stato(true);
    expect(vista).toEqual(testo("bbbbbbbb"));
  });

  it("never hands out the array a block was written from", async () => {
    const file = new FileMemoria({ dati: scriviContenitore([testata]) });
    const replica = new FileReplica(file, senzaAttesa);
    const mio = conImpronta("000000001", testo("mio"));
    await replica.scriviMolti([mio]);
    const vista = await replica.leggiVista(mio.nome);
    mio.dati.fill(0);
    expect(vista).toEqual(testo("mio"));
    expect(await new FileReplica(file, senzaAttesa).leggi(mio.nome)).toEqual(testo("mio"));
  });

  const sano = conImpronta("000000001", testo("sano"));
  const rotto = conImpronta("000000002", testo("rotto"));
  it.each<[string, () => Uint8Array[]]>([
    [
      "bytes changed after they were framed",
      () => {
        const cornice = bloccoConIntestazione(rotto);
        cornice[cornice.length - 1]! ^= 1;
        return [cornice, bloccoConIntestazione(sano)];
      },
    ],
    [
      "bytes other than those its name was hashed from",
      () => [
        bloccoConIntestazione({ nome: rotto.nome, dati: testo("finto") }),
        bloccoConIntestazione(sano),
      ],
    ],
    [
      "a damaged length in the middle",
      () => {
        const cornice = bloccoConIntestazione(rotto);
        new DataView(cornice.buffer).setUint32(0, 60000, false);
        return [cornice, bloccoConIntestazione(sano)];
      },
    ],
    [
      "a frame torn at the end",
      () => [bloccoConIntestazione(sano), bloccoConIntestazione(rotto).subarray(0, 20)],
    ],
  ])("refuses a damaged frame as a copying read does: %s", async (_, cornici) => {
    const file = new FileMemoria({
      dati: concatena([scriviContenitore([testata]), ...cornici()]),
    });
    const replica = new FileReplica(file, senzaAttesa);
    expect(await replica.leggiVista(rotto.nome)).toBeNull();
    expect(await replica.leggi(rotto.nome)).toBeNull();
    expect(await replica.leggiVista(sano.nome)).toEqual(sano.dati);
  });
});
