import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, codificaUtf8, jsonBlocco, sodioPronto } from "../cripto";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { identitaReplica } from "./identita-replica";

beforeAll(() => sodioPronto());

const ID = "AAAAAAAAAAAAAAAAAAAAAA";

describe("replica identity", () => {
  it("is created once, then read back", async () => {
    const l = new LuogoMemoria();
    expect(await identitaReplica(l, ID, false, byteCasuali)).toBeNull();
    const creata = await identitaReplica(l, ID, true, byteCasuali);
    expect(creata).toMatch(/^[A-Za-z0-9_-]{12}$/);
    expect(await identitaReplica(l, ID, true, byteCasuali)).toBe(creata);
    expect(await identitaReplica(l, "BBBBBBBBBBBBBBBBBBBBBB", false, byteCasuali)).toBeNull();
  });

  it("two devices creating it at once in one file both end with the one written first", async () => {
    const file = new FileMemoria();
    const uno = new FileReplica(file);
    await uno.scriviMolti([{ nome: "morvel.json", dati: codificaUtf8("{}") }]);
    const due = new FileReplica(file.vistaSenzaBlocco());
    const [a, b] = await Promise.all([
      identitaReplica(uno, ID, true, byteCasuali),
      identitaReplica(due, ID, true, byteCasuali),
    ]);
    expect(a).not.toBeNull();
    expect(a).toBe(b);
  });

  it.each([
    [
      "of another Bunch",
      jsonBlocco({ formato: "morvel-copia/1", cassaforte: "B", copia: "x", creata: "" }),
    ],
    [
      "of another format",
      jsonBlocco({ formato: "morvel-copia/9", cassaforte: ID, copia: "x", creata: "" }),
    ],
    ["that does not parse", codificaUtf8("{non json")],
  ])("a copia.json %s gives no identity and is never overwritten", async (_n, dati) => {
    const l = new LuogoMemoria();
    l.file.set("copia.json", dati);
    expect(await identitaReplica(l, ID, true, byteCasuali)).toBeNull();
    expect(l.file.get("copia.json")).toEqual(dati);
  });
});
