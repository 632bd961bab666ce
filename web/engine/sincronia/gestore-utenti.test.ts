import { beforeAll, describe, expect, it, vi } from "vitest";
import type { Cassaforte } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import { creaRichiesta } from "../utenti";
import {
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const PW_ANNA = "Anna-ha-una-password-sua-77";
const RIF = ["r0", "r1"];

/** The founder's device with the Bunch open and users on, Anna's device knowing the Bunch. */
async function fondatoreEAnna(permessi = { invita: false, amministra: true }) {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.cartelle.set("r1", new LuogoMemoria("r1"));
  const fondatore = await nuovoDispositivo(mondo, "pc");
  const telefono = await nuovoDispositivo(mondo, "telefono");
  const id = await bunchCondiviso(mondo, [fondatore, telefono], RIF);
  const g = fondatore.gestore;
  await g.apri(id, PASSWORD_PROVA);
  await g.attendiDiffusioni();
  const [t, c] = loginDiProva("posta");
  const rec = await g.salva(null, t, c);
  await g.attivaUtenti("Marco");
  const richiesta = await creaRichiesta("Anna", PW_ANNA, KDF_PROVA);
  await g.approva(richiesta.codice, richiesta.impronta, permessi);
  return { mondo, fondatore, telefono, id, rec, richiesta };
}

describe("users through the manager", () => {
  it("carries users and Anna's access block to every replica, and Anna opens another one", async () => {
    const { mondo, fondatore, telefono, id, rec } = await fondatoreEAnna();
    const aperta = fondatore.gestore.aperta as Cassaforte;
    expect(aperta.utenti().map((u) => u.nome)).toEqual(["Marco", "Anna"]);
    expect(fondatore.registro.voce(id)?.amministratori).toEqual(aperta.amministratori());
    for (const rif of RIF) {
      const nomi = [...(await blocchiDi(mondo, rif)).keys()];
      expect(nomi.filter((n) => n.startsWith("acc/"))).toHaveLength(1);
    }
    // Anna's device prefers the replica the founder did not write through.
    const r1 = telefono.registro.voce(id)!.copie.find((c) => c.rif === "r1")!;
    const chieste: string[] = [];
    const anna = (await telefono.gestore.apri(id, PW_ANNA, r1.id, {
      confermaFondatore: (impronta) => {
        chieste.push(impronta);
        return true;
      },
    })) as Cassaforte;
    expect(chieste).toEqual([aperta.improntaFondatore]);
    expect(anna.io.nome).toBe("Anna");
    expect(anna.corpo(rec)?.elementi[0]?.valore).toBe("segreta");
    await telefono.gestore.attendiDiffusioni();
    // What lets the next opening find her block first is remembered.
    expect(Object.keys(telefono.registro.voce(id)?.accessi ?? {})).toHaveLength(1);
  });

  it("revoking synchronises first, and afterwards Anna's save fails", async () => {
    const { fondatore, telefono, id, rec } = await fondatoreEAnna();
    const anna = (await telefono.gestore.apri(id, PW_ANNA, undefined, {
      confermaFondatore: true,
    })) as Cassaforte;
    await telefono.gestore.attendiDiffusioni();
    const g = fondatore.gestore;
    const ordine: string[] = [];
    const riallinea = g.riallinea.bind(g);
    vi.spyOn(g, "riallinea").mockImplementation((...a) => {
      ordine.push("sincronia");
      return riallinea(...a);
    });
    const aperta = g.aperta as Cassaforte;
    const revoca = aperta.revoca.bind(aperta);
    vi.spyOn(aperta, "revoca").mockImplementation((u) => {
      ordine.push("revoca");
      return revoca(u);
    });
    await g.revoca(anna.io.id);
    expect(ordine.slice(0, 2)).toEqual(["sincronia", "revoca"]);
    expect(aperta.utenti().find((u) => u.nome === "Anna")?.revocato).toBe(true);

    await telefono.gestore.riallinea(id);
    await expect(
      telefono.gestore.salva(rec, anna.testataLogin(rec)!, anna.corpo(rec)!),
    ).rejects.toThrow("Non hai la chiave attuale del Bunch: ");
  });

  it("after Anna leaves, the founder's next opening gives those who stay a key she lacks", async () => {
    const { fondatore, telefono, id, rec } = await fondatoreEAnna({
      invita: false,
      amministra: false,
    });
    const anna = (await telefono.gestore.apri(id, PW_ANNA, undefined, {
      confermaFondatore: true,
    })) as Cassaforte;
    await telefono.gestore.attendiDiffusioni();
    await telefono.gestore.diffondiSegmento(await anna.esci());
    const g = fondatore.gestore;
    g.chiudi();
    const aperta = (await g.apri(id, PASSWORD_PROVA)) as Cassaforte;
    expect(aperta.epoca).toBe(1);
    expect(aperta.utenti().find((u) => u.nome === "Anna")).toMatchObject({
      uscito: true,
      revocato: true,
    });
    const testata = aperta.testataLogin(rec)!;
    testata.attr.descrizione.v = "Posta dopo l'uscita";
    await g.salva(rec, testata, aperta.corpo(rec)!);

    telefono.gestore.chiudi();
    const dinuovo = (await telefono.gestore.apri(id, PW_ANNA)) as Cassaforte;
    expect(dinuovo.elenco().map((v) => v.testata.attr.descrizione.v)).not.toContain(
      "Posta dopo l'uscita",
    );
  });

  it("refuses users' changes with no Bunch open", async () => {
    const mondo = new Mondo();
    const d = await nuovoDispositivo(mondo, "pc");
    await expect(d.gestore.attivaUtenti("Marco")).rejects.toThrow("Nessun");
  });
});
