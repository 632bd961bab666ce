import { describe, expect, it } from "vitest";
import {
  ErroreCassaforte,
  ErroreCifratura,
  ErroreFondatoreDaConfermare,
  ErroreLapide,
  ErroreLogin,
  ErroreLuogo,
  ErroreUtenti,
  dataLapide,
  type RecordLapide,
} from "./errori";

describe("error classes", () => {
  it.each([
    [
      new ErroreCifratura(),
      "ErroreCifratura",
      "Decifratura non riuscita: password sbagliata o dati alterati.",
    ],
    [new ErroreUtenti("Scrivi il tuo nome."), "ErroreUtenti", "Scrivi il tuo nome."],
    [new ErroreLogin("Manca la descrizione."), "ErroreLogin", "Manca la descrizione."],
    [new ErroreCassaforte("Password sbagliata."), "ErroreCassaforte", "Password sbagliata."],
    [
      new ErroreLuogo("Cartella non trovata: /x", "native"),
      "ErroreLuogo",
      "Cartella non trovata: /x",
    ],
  ])("%s carries its name and sentence", (errore, nome, messaggio) => {
    expect(errore).toBeInstanceOf(Error);
    expect(errore.name).toBe(nome);
    expect(errore.message).toBe(messaggio);
  });

  it("keeps the cause of a place failure", () => {
    expect(new ErroreLuogo("x", "__non_trovato__").causa).toBe("__non_trovato__");
    expect(new ErroreLuogo("x").causa).toBeUndefined();
  });

  it("makes the founder's confirmation a refusal of the open Bunch", () => {
    const e = new ErroreFondatoreDaConfermare("ABCD-EFGH-JKMN-PQRS", "radice");
    expect(e).toBeInstanceOf(ErroreCassaforte);
    expect(e.name).toBe("ErroreFondatoreDaConfermare");
    expect([e.impronta, e.radice]).toEqual(["ABCD-EFGH-JKMN-PQRS", "radice"]);
    expect(e.message).toBe(
      "Primo ingresso su questo dispositivo: confronta a voce con chi ti ha invitato l'impronta del fondatore ABCD-EFGH-JKMN-PQRS prima di aprire.",
    );
  });

  it("tells where and when a Bunch was deleted, in local time", () => {
    const quando = new Date(2025, 2, 5, 9, 7).toISOString();
    const lapide: RecordLapide = {
      formato: "morvel-lapide/1",
      bunch: "AAAAAAAAAAAAAAAAAAAAAA",
      etichetta: "Casa",
      quando,
      dispositivo: "abcd1234",
      nomeDispositivo: "Portatile",
      prova: "p",
    };
    const e = new ErroreLapide(lapide);
    expect(e.name).toBe("ErroreLapide");
    expect(e.lapide).toBe(lapide);
    expect(e.message).toBe(
      "Il Bunch «Casa» è stato cancellato da «Portatile» il 05/03/2025 09:07: questa replica è una lapide.",
    );
    expect(dataLapide("ieri")).toBe("ieri");
    expect(dataLapide("")).toBe("");
  });
});
