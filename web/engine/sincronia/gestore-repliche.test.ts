import { beforeAll, describe, expect, it } from "vitest";
import { Cassaforte } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { LuogoMemoria } from "../luoghi";
import { ArchivioMemoria, Registro } from "../registro";
import { byteCasuali } from "../cripto";
import { Gestore, TESTO_SENZA_BUNCH, type ApritoreCassaforti } from "./gestore";
import { KDF_PROVA, PASSWORD_PROVA } from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const info = (rif: string) => ({ tipo: "memoria" as const, descrizione: rif, rif });

describe("creating a Bunch and adding places", () => {
  it("opens the Bunch it created without deriving the password again", async () => {
    let aperture = 0;
    const apritore: ApritoreCassaforti<Cassaforte> = {
      leggiTestata: (l) => Cassaforte.leggiTestata(l),
      crea: (l, d) => Cassaforte.crea(l, d),
      apri: (...a) => {
        aperture++;
        return Cassaforte.apri(...a);
      },
      apriConRecupero: (...a) => Cassaforte.apriConRecupero(...a),
    };
    const luoghi = new Map<string, LuogoMemoria>();
    const fabbrica = {
      apri: async (c: { rif?: unknown }) => luoghi.get(String(c.rif))!,
    };
    const registro = await Registro.carica(new ArchivioMemoria(), byteCasuali);
    const g = new Gestore(registro, fabbrica, { apritore });
    const a = new LuogoMemoria("a");
    luoghi.set("a", a);
    const voce = await g.crea(a, info("a"), "Casa", PASSWORD_PROVA, { kdf: KDF_PROVA });
    await g.attendiDiffusioni();
    expect(aperture).toBe(0);
    expect(g.aperta?.id).toBe(voce.id);
    expect(voce.copie.map((c) => c.rif)).toEqual(["a"]);

    // The same place again is a sister of a known Bunch; a dissociated one says so.
    const b = new LuogoMemoria("b");
    luoghi.set("b", b);
    await expect(g.aggiungiEsistente(b, info("b"))).rejects.toThrow(TESTO_SENZA_BUNCH);
    const copia = registro.voce(voce.id)!.copie[0]!;
    await registro.dissocia(voce.id, copia.id);
    const r = await g.aggiungiEsistente(a, info("a"));
    expect(r).toMatchObject({ sorella: true, esito: "dissociata" });
    g.chiudi();
  });
});
