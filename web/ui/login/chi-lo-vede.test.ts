import { describe, expect, test } from "vitest";
import type { ChiLoVedeVista } from "../guscio";
import { accessoScelto, testoChiLoVede, utentiSceglibili } from "./chi-lo-vede";

const anna = { id: "u-anna", nome: "Anna" };
const bruno = { id: "u-bruno", nome: "Bruno" };
const marco = { id: "fondatore", nome: "Marco" };

function vista(parziale: Partial<ChiLoVedeVista>): ChiLoVedeVista {
  return {
    privato: true,
    proprietario: anna,
    accesso: [],
    mio: false,
    posso: "lettura",
    ...parziale,
  };
}

describe("the line of who sees a login", () => {
  test.each<[string, ChiLoVedeVista, string, string, string]>([
    [
      "a login of the whole Bunch",
      vista({ privato: false, proprietario: marco, mio: true, posso: "tutti" }),
      "fondatore",
      "Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).",
      "public",
    ],
    [
      "own, shared with nobody",
      vista({ mio: true, posso: "proprietario" }),
      "u-anna",
      "Privato: lo vedi solo tu.",
      "lock",
    ],
    [
      "own, shared with two",
      vista({
        mio: true,
        posso: "proprietario",
        accesso: [
          { ...bruno, accesso: "lettura" },
          { ...marco, accesso: "modifica" },
        ],
      }),
      "u-anna",
      "Di te, condiviso con: Bruno (lettura), Marco (modifica).",
      "folder_shared",
    ],
    [
      "someone else's, shared with me alone for reading",
      vista({ accesso: [{ ...bruno, accesso: "lettura" }] }),
      "u-bruno",
      "Privato di Anna. Tu puoi solo leggerlo.",
      "lock",
    ],
    [
      "someone else's, shared with me for editing and with another",
      vista({
        posso: "modifica",
        accesso: [
          { ...bruno, accesso: "modifica" },
          { ...marco, accesso: "lettura" },
        ],
      }),
      "u-bruno",
      "Di Anna, condiviso con: Bruno (modifica), Marco (lettura).",
      "folder_shared",
    ],
  ])("%s", (_, v, io, testo, icona) => {
    expect(testoChiLoVede(v, io)).toEqual({ testo, icona });
  });
});

describe("the owner's choice", () => {
  test("only users who see the login go to the manager", () => {
    const scelte = new Map([
      ["u-bruno", "lettura"],
      ["fondatore", "nessuno"],
      ["u-carla", "modifica"],
    ] as const);
    expect(accessoScelto(scelte)).toEqual({ "u-bruno": "lettura", "u-carla": "modifica" });
  });

  test("neither the owner nor anyone revoked or departed is offered", () => {
    const u = (id: string, revocato = false, uscito = false) => ({
      id,
      nome: id,
      chiave: "",
      revocato,
      uscito,
    });
    const utenti = [u("u-anna"), u("u-bruno"), u("u-carla", true), u("u-dario", false, true)];
    expect(utentiSceglibili(utenti, "u-anna").map((x) => x.id)).toEqual(["u-bruno"]);
  });
});
