import { beforeAll, describe, expect, it } from "vitest";
import { Cassaforte } from "../../engine/cassaforte";
import { aBase64url, byteCasuali, sodioPronto } from "../../engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota, type Operazione } from "../../engine/formato";
import { LuogoMemoria } from "../../engine/luoghi";
import { registroApertura } from "./registro-apertura";
import { RegistroVerifica } from "./registro-verifica";

beforeAll(async () => {
  await sodioPronto();
});

async function bunchConLogin(descrizioni: string[]) {
  const c = await Cassaforte.crea(
    new LuogoMemoria(),
    {
      etichetta: "Casa",
      password: "Cavallo-Batteria-Graffetta-42",
      dispositivo: "dispaaaa",
      kdf: { ops: 1, mem: 8192 },
    },
    {},
  );
  const recs: string[] = [];
  for (const [i, d] of descrizioni.entries()) {
    const t = testataVuota();
    t.codice = String(i + 1);
    t.attr.descrizione.v = d;
    const corpo = corpoVuoto();
    corpo.elementi.push(nuovoElemento("password", "x"));
    recs.push((await c.salva(null, t, corpo)).rec);
  }
  return { c, recs };
}

describe("the open Bunch's lines in the check's log", () => {
  it("names a login whose header does not decrypt, and no longer calls every segment sound", async () => {
    const { c, recs } = await bunchConLogin(["Posta", "Banca"]);
    const op = c.trovaOp(recs[0]!)!;
    const rotta: Operazione = {
      ...op,
      id: "AAAAAAAAAAAAAAAA",
      hlc: c.orologio.avanza(),
      base: op.id,
      testata: aBase64url(byteCasuali(60)),
    };
    await c.scriviOperazioni([rotta]);
    const registro = new RegistroVerifica();
    registroApertura(registro, c);
    expect(registro.righe.map((r) => [r.livello, r.testo])).toEqual([
      ["info", "Con la password: 3 segmenti letti, 1 login."],
      [
        "errore",
        `Login ${recs[0]}: presente ma non si decifra (scritto male o falso): saltato dall'elenco, non cancellato.`,
      ],
    ]);
  });

  it("says all is well when every login decrypts", async () => {
    const { c } = await bunchConLogin(["Posta"]);
    const registro = new RegistroVerifica();
    registroApertura(registro, c);
    expect(registro.righe.at(-1)).toMatchObject({
      livello: "bene",
      testo: "Tutti i segmenti si decifrano e le firme sono valide.",
    });
  });
});
