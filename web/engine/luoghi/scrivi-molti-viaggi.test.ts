import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { scriviContenitore } from "../formato";
import { FileReplica } from "./file-replica";
import { FileMemoria } from "./memoria";

beforeAll(() => sodioPronto());

const testata = { nome: "morvel.json", dati: codificaUtf8('{"formato":"morvel/1"}\n') };
const seg = (n: string) => ({ nome: `seg/${n}.kz`, dati: codificaUtf8(n) });
const senzaAttesa = { attendi: async () => {} };

/** A replica that has read its file once, and the count of its trips to the file. */
async function replicaContata() {
  const file = new FileMemoria({ dati: scriviContenitore([testata, seg("a")]) });
  const replica = new FileReplica(file, senzaAttesa);
  await replica.stato(true);
  const viaggi = { letture: 0, accodamenti: 0 };
  const leggiDa = file.leggiDa.bind(file);
  file.leggiDa = (p) => {
    viaggi.letture++;
    return leggiDa(p);
  };
  const accoda = file.accoda!.bind(file);
  file.accoda = (p, d, l) => {
    viaggi.accodamenti++;
    return accoda(p, d, l);
  };
  return { file, replica, viaggi };
}

describe("the trips of a write to a single-file replica", () => {
  it.each([
    {
      caso: "a block the last read lacks",
      scrive: "nuovo",
      altro: null,
      attesi: 1,
      accodamenti: 1,
    },
    { caso: "a block already there", scrive: "a", altro: null, attesi: 0, accodamenti: 0 },
    {
      caso: "a block another writer appended since the last read",
      scrive: "n",
      altro: "n",
      attesi: 0,
      accodamenti: 0,
    },
    {
      caso: "a new block after another writer's append",
      scrive: "nuovo",
      altro: "n",
      attesi: 1,
      accodamenti: 1,
    },
  ])("$caso: one read, the same answer", async ({ scrive, altro, attesi, accodamenti }) => {
    const { file, replica, viaggi } = await replicaContata();
    if (altro !== null) {
      expect(
        await new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).scriviMolti([seg(altro)]),
      ).toBe(1);
    }
    expect(await replica.scriviMolti([seg(scrive)])).toBe(attesi);
    expect(viaggi.letture).toBe(1);
    expect(viaggi.accodamenti).toBe(accodamenti);
    const dopo = await new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).stato(true);
    expect([...dopo.blocchi.keys()].sort()).toEqual(
      [
        ...new Set([
          "morvel.json",
          "seg/a.kz",
          `seg/${scrive}.kz`,
          ...(altro ? [`seg/${altro}.kz`] : []),
        ]),
      ].sort(),
    );
  });
});
