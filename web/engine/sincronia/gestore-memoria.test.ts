// A folder put back in time (a cloud client restoring yesterday's copy, or
// whoever can write it) under a device that remembers what it accepted:
// the revocation comes back, the epoch does not go down, and the user is
// told what happened and what was lost.

import { beforeAll, describe, expect, it } from "vitest";
import type { Cassaforte } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { FileMemoria } from "../luoghi";
import { creaRichiesta, idUtenteDa } from "../utenti";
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

/** One replica file; the founder's device and Anna's, who has opened once; "posta" shared with all. */
async function casa() {
  const mondo = new Mondo();
  const file = new FileMemoria({ nome: "r0" });
  mondo.file.set("r0", file);
  const fondatore = await nuovoDispositivo(mondo, "pc");
  const telefono = await nuovoDispositivo(mondo, "telefono");
  const id = await bunchCondiviso(mondo, [fondatore, telefono], ["r0"]);
  const g = fondatore.gestore;
  await g.apri(id, PASSWORD_PROVA);
  const [t, c] = loginDiProva("posta");
  const posta = await g.salva(null, t, c);
  await g.attivaUtenti("Marco");
  const richiesta = await creaRichiesta("Anna", PW_ANNA, KDF_PROVA);
  await g.approva(richiesta.codice, richiesta.impronta, { invita: false, amministra: false });
  await telefono.gestore.apri(id, PW_ANNA, undefined, { confermaFondatore: true });
  await telefono.gestore.attendiDiffusioni();
  telefono.gestore.chiudi();
  const anna = idUtenteDa(richiesta.richiesta.pubFirma);
  return { mondo, file, fondatore, telefono, id, posta, anna };
}

describe("a folder put back to before a revocation", () => {
  it("the founder's device reopens at the epoch it knew, keeps Anna out, writes the revocation back and says what was lost", async () => {
    const { mondo, file, fondatore, telefono, id, posta, anna } = await casa();
    const g = fondatore.gestore;
    const prima = file.dati!.slice();
    await g.revoca(anna);
    const revoca = [...(await blocchiDi(mondo, "r0")).keys()];
    const [t, c] = loginDiProva("dopo");
    await g.salva(null, t, c);
    await g.attendiDiffusioni();
    g.chiudi();

    file.dati = prima;
    const aperta = (await g.apri(id, PASSWORD_PROVA)) as Cassaforte;
    await g.attendiDiffusioni();
    expect(aperta.epoca).toBeGreaterThanOrEqual(1);
    expect(aperta.utenti().find((u) => u.id === anna)?.revocato).toBe(true);
    // The save after the revocation and the revocation's move of "posta" to a new key are gone.
    expect(g.indietro).toMatchObject({ idBunch: id, descrizione: "r0", persi: 2 });
    expect(g.indietro!.riscritti).toBeGreaterThan(0);
    const ora = await blocchiDi(mondo, "r0");
    // The revocation is in the folder again, with the blocks of its epoch: of what the
    // revocation wrote, only the move of "posta" (written again since) is missing.
    expect(revoca.filter((n) => !ora.has(n))).toHaveLength(1);

    // "posta" moved to a key Anna never had, and what the founder writes now stays out of her reach.
    const testata = aperta.testataLogin(posta)!;
    testata.attr.descrizione.v = "Posta nuova";
    await g.salva(posta, testata, aperta.corpo(posta)!);
    const sua = (await telefono.gestore.apri(id, PW_ANNA)) as Cassaforte;
    expect(sua.elenco().map((v) => v.testata.attr.descrizione.v)).not.toContain("Posta nuova");
    const [t2, c2] = loginDiProva("sua");
    await expect(telefono.gestore.salva(null, t2, c2)).rejects.toThrow(
      "Non hai la chiave attuale del Bunch: ",
    );
  });

  it("the same folder opened again is not said to have gone back", async () => {
    const { file, fondatore, id, anna } = await casa();
    const g = fondatore.gestore;
    await g.revoca(anna);
    await g.attendiDiffusioni();
    g.chiudi();
    // The same bytes under a new identity, as a cloud client rewriting the file would leave them.
    file.dati = file.dati!.slice();
    await g.apri(id, PASSWORD_PROVA);
    await g.attendiDiffusioni();
    expect(g.indietro).toBeNull();
  });
});
