import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../cripto";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import {
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

/** Two devices on one Bunch kept in a file and a folder, both in line. */
async function dueDispositivi(): Promise<{ pc: Dispositivo; tel: Dispositivo; id: string }> {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.cartelle.set("r1", new LuogoMemoria("r1"));
  const pc = await nuovoDispositivo(mondo, "pc");
  const tel = await nuovoDispositivo(mondo, "tel");
  const id = await bunchCondiviso(mondo, [pc, tel], ["r0", "r1"]);
  return { pc, tel, id };
}

async function salva(d: Dispositivo, codice: string): Promise<void> {
  const [t, c] = loginDiProva(codice);
  await d.gestore.salva(null, t, c);
}

describe("segments come from the replicas", () => {
  it("are not counted for this session's own saves, synchronised or not", async () => {
    const { pc, id } = await dueDispositivi();
    await pc.gestore.apri(id, PASSWORD_PROVA);
    const prima = pc.gestore.segmentiArrivati;
    await salva(pc, "posta");
    await salva(pc, "banca");
    await pc.gestore.riallinea(id);
    await pc.gestore.ricaricaSicura();
    expect(pc.gestore.segmentiArrivati).toBe(prima);
    expect(pc.gestore.aperta!.elenco().length).toBe(2);
  });

  it("are counted when another device's save is taken in", async () => {
    const { pc, tel, id } = await dueDispositivi();
    await pc.gestore.apri(id, PASSWORD_PROVA);
    await tel.gestore.apri(id, PASSWORD_PROVA);
    // What the other device's opening wrote is taken in first.
    await pc.gestore.riallinea(id);
    const prima = pc.gestore.segmentiArrivati;
    await salva(tel, "posta");
    await salva(pc, "banca");
    await pc.gestore.riallinea(id);
    expect(pc.gestore.segmentiArrivati).toBe(prima + 1);
    expect(pc.gestore.aperta!.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(
      expect.arrayContaining(["Sito posta", "Sito banca"]),
    );
  });
});
