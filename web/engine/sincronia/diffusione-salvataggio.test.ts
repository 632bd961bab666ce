import { beforeAll, describe, expect, it, vi } from "vitest";
import { sodioPronto } from "../cripto";
import {
  PASSWORD_PROVA,
  loginDiProva,
  mondoTreRepliche,
  segmentiDi,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const RIF = ["r0", "r1", "r2"];

describe("a save's spread", () => {
  it("stores the registry once and asks nothing more of the replica it wrote through", async () => {
    const { mondo, dispositivi, id } = await mondoTreRepliche(["pc"]);
    const d = dispositivi[0]!;
    await d.gestore.apri(id, PASSWORD_PROVA);
    const luogo = d.gestore.aperta!.luogo;
    const scritture = vi.spyOn(luogo, "scriviMolti");
    const letture = vi.spyOn(luogo, "leggi");
    const modifiche = vi.spyOn(d.registro, "modifica");
    const [t, c] = loginDiProva("sito1");
    await d.gestore.salva(null, t, c);
    expect(modifiche).toHaveBeenCalledTimes(1);
    expect(scritture).toHaveBeenCalledTimes(1);
    expect(letture).not.toHaveBeenCalled();
    const attesi = await segmentiDi(mondo, "r0");
    for (const rif of RIF) expect(await segmentiDi(mondo, rif)).toEqual(attesi);
    for (const copia of d.registro.voce(id)!.copie) {
      expect(copia.daAllineare).toBe(false);
      expect(copia.ultimoEsito).toBe("allineata");
    }
    expect(d.registro.blocchiTenuti(id)).toEqual([]);
    d.gestore.fermaRiprova();
  });

  it("another writer appending to the replica in use before the spread loses nothing", async () => {
    const { mondo, dispositivi, id } = await mondoTreRepliche(["pc", "tel"]);
    const [d, altro] = dispositivi as [Dispositivo, Dispositivo];
    await d.gestore.apri(id, PASSWORD_PROVA);
    await altro.gestore.apri(id, PASSWORD_PROVA);
    // The other device reaches only the replica both use.
    mondo.tagli.add("tel|r1");
    mondo.tagli.add("tel|r2");
    const prima = new Set(await segmentiDi(mondo, "r0"));
    const raggiungibili = d.gestore.copieRaggiungibili.bind(d.gestore);
    vi.spyOn(d.gestore, "copieRaggiungibili").mockImplementationOnce(async (x) => {
      const [t, c] = loginDiProva("sito-tel");
      await altro.gestore.salva(null, t, c);
      return raggiungibili(x);
    });
    const [t, c] = loginDiProva("sito-pc");
    await d.gestore.salva(null, t, c);
    altro.gestore.fermaRiprova();

    const nuovi = (await segmentiDi(mondo, "r0")).filter((n) => !prima.has(n));
    expect(nuovi).toHaveLength(2);
    const nostro = (await segmentiDi(mondo, "r1")).filter((n) => !prima.has(n));
    expect(nostro).toHaveLength(1);
    expect(nuovi).toContain(nostro[0]);
    expect((await segmentiDi(mondo, "r2")).filter((n) => !prima.has(n))).toEqual(nostro);
    for (const copia of d.registro.voce(id)!.copie) expect(copia.ultimoEsito).toBe("allineata");
    expect(d.registro.blocchiTenuti(id)).toEqual([]);

    // The next save appends after the other writer's block, and the open
    // Bunch reads it in: the replica's kept read was not advanced past it.
    const [t2, c2] = loginDiProva("sito-pc-2");
    await d.gestore.salva(null, t2, c2);
    expect((await segmentiDi(mondo, "r0")).filter((n) => !prima.has(n))).toHaveLength(3);
    await d.gestore.riallinea(id);
    const codici = d.gestore.aperta!.elenco().map((v) => v.testata.codice);
    expect(codici.sort()).toEqual(["sito-pc", "sito-pc-2", "sito-tel"]);
    for (const rif of RIF)
      expect(await segmentiDi(mondo, rif)).toEqual(await segmentiDi(mondo, "r0"));
    d.gestore.fermaRiprova();
  });
});
