import { beforeAll, describe, expect, it, vi } from "vitest";
import { Cassaforte } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import type { Copia } from "../registro";
import { creaRichiesta } from "../utenti";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  infoReplica,
  loginDiProva,
  nuovoDispositivo,
} from "./mondo-di-prova";
import { TESTO_FONDATORE_RESTA, TESTO_NUOVO_INCOMPLETO } from "./gestore";

beforeAll(() => sodioPronto());

const PW_ANNA = "Anna-ha-una-password-sua-77";
const PW_NUOVA = "Il-Bunch-tutto-mio-di-Anna-31";

/**
 * The founder's device with one shared login and Anna, who does not
 * administer, open on her phone with one login of her own (private).
 */
async function conAnna() {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.cartelle.set("r1", new LuogoMemoria("r1"));
  const fondatore = await nuovoDispositivo(mondo, "pc");
  const telefono = await nuovoDispositivo(mondo, "telefono");
  const id = await bunchCondiviso(mondo, [fondatore, telefono], ["r0", "r1"]);
  const g = fondatore.gestore;
  await g.apri(id, PASSWORD_PROVA);
  await g.attendiDiffusioni();
  const [t, c] = loginDiProva("posta");
  const comune = await g.salva(null, t, c);
  await g.attivaUtenti("Marco");
  const richiesta = await creaRichiesta("Anna", PW_ANNA, KDF_PROVA);
  await g.approva(richiesta.codice, richiesta.impronta, { invita: false, amministra: false });
  const anna = (await telefono.gestore.apri(id, PW_ANNA, undefined, {
    confermaFondatore: true,
  })) as Cassaforte;
  await telefono.gestore.attendiDiffusioni();
  const [ta, ca] = loginDiProva("banca", "di-anna");
  const suo = await telefono.gestore.salva(null, ta, ca);
  await g.riallinea(id);
  return { mondo, fondatore, telefono, id, comune, suo, anna };
}

describe("private logins through the manager", () => {
  it("Anna shares her login for reading and every replica carries it to the founder", async () => {
    const { fondatore, telefono, id, suo, anna } = await conAnna();
    const marco = fondatore.gestore.aperta as Cassaforte;
    expect(marco.loginNascosti).toBe(1);
    await telefono.gestore.condividi(suo, { fondatore: "lettura" });
    expect(anna.chiLoVede(suo).accesso.map((a) => [a.id, a.accesso])).toEqual([
      ["fondatore", "lettura"],
    ]);
    // The founder reads it through the replica Anna's phone did not write through.
    const r1 = fondatore.registro.voce(id)!.copie.find((c) => c.rif === "r1")!;
    fondatore.gestore.chiudi();
    const riaperta = (await fondatore.gestore.apri(id, PASSWORD_PROVA, r1.id)) as Cassaforte;
    expect(riaperta.loginNascosti).toBe(0);
    expect(riaperta.chiLoVede(suo).posso).toBe("lettura");
    expect(riaperta.corpo(suo)?.elementi[0]?.valore).toBe("di-anna");
  });

  it("the founder makes the shared logins private once: the count before, then 0", async () => {
    const { fondatore, telefono, id, comune } = await conAnna();
    await expect(telefono.gestore.rendiPrivati()).rejects.toThrow(
      "Solo il fondatore rende privati i login di tutti.",
    );
    expect(await fondatore.gestore.rendiPrivati()).toBe(1);
    expect(await fondatore.gestore.rendiPrivati()).toBe(0);
    const marco = fondatore.gestore.aperta as Cassaforte;
    expect(marco.elenco().map((v) => v.rec)).not.toContain(comune);
    await telefono.gestore.riallinea(id);
    expect((telefono.gestore.aperta as Cassaforte).loginNascosti).toBe(1);
  });

  it("Anna leaves with her login into a new Bunch, which becomes the open one", async () => {
    const { mondo, fondatore, telefono, id, suo } = await conAnna();
    mondo.file.set("r2", new FileMemoria({ nome: "r2" }));
    const luogo = await new FabbricaDiProva(mondo, "telefono").apri({
      rif: "r2",
      formato: "file",
    } as Copia);
    const g = telefono.gestore;
    const { portati, voce } = await g.esciDalBunch(
      luogo,
      infoReplica(mondo, "r2", false),
      "Mio",
      PW_NUOVA,
      { kdf: KDF_PROVA },
    );
    expect(portati).toBe(1);
    const nuova = g.aperta as Cassaforte;
    expect(nuova.id).toBe(voce.id);
    expect(nuova.id).not.toBe(id);
    expect(voce.copie.map((c) => c.rif)).toEqual(["r2"]);
    expect(nuova.elenco().map((v) => v.testata.codice)).toEqual(["banca"]);
    expect(nuova.corpo(nuova.elenco()[0]!.rec)?.elementi[0]?.valore).toBe("di-anna");
    await g.attendiDiffusioni();

    // The old Bunch knows she left, and her login is gone from it.
    await fondatore.gestore.riallinea(id);
    const marco = fondatore.gestore.aperta as Cassaforte;
    expect(marco.utenti().find((u) => u.nome === "Anna")?.uscito).toBe(true);
    expect(marco.loginNascosti).toBe(0);
    expect(marco.elenco(true).find((v) => v.rec === suo)?.eliminato ?? true).toBe(true);

    await expect(
      fondatore.gestore.esciDalBunch(luogo, infoReplica(mondo, "r2", false), "X", PW_NUOVA),
    ).rejects.toThrow(TESTO_FONDATORE_RESTA);
  });

  it("a new Bunch that does not read back complete leaves the old one untouched", async () => {
    const { mondo, telefono, id, anna } = await conAnna();
    mondo.file.set("r2", new FileMemoria({ nome: "r2" }));
    const luogo = await new FabbricaDiProva(mondo, "telefono").apri({
      rif: "r2",
      formato: "file",
    } as Copia);
    const salva = vi.spyOn(Cassaforte.prototype, "salvaMolti").mockResolvedValueOnce([]);
    await expect(
      telefono.gestore.esciDalBunch(luogo, infoReplica(mondo, "r2", false), "Mio", PW_NUOVA, {
        kdf: KDF_PROVA,
      }),
    ).rejects.toThrow(TESTO_NUOVO_INCOMPLETO);
    salva.mockRestore();
    expect(telefono.gestore.aperta).toBe(anna);
    expect(anna.utenti().find((u) => u.nome === "Anna")?.uscito).toBeFalsy();
    expect(telefono.registro.voce(id)?.copie).toHaveLength(2);
  });
});
