import { describe, expect, it } from "vitest";
import { hashDi, rottaCambiata, rottaDi } from "./rotte";

describe("rottaDi", () => {
  it.each([
    ["", { vista: "cassaforti" }],
    ["#/cassaforti", { vista: "cassaforti" }],
    ["#/sconosciuta/x", { vista: "cassaforti" }],
    ["#/login", { vista: "login" }],
    ["#login", { vista: "login" }],
    ["#/login/nuovo", { vista: "login", modo: "nuovo" }],
    ["#/login/r%2F1", { vista: "login", rec: "r/1" }],
    ["#/login/r1/modifica", { vista: "login", rec: "r1", modo: "modifica" }],
    ["#/login/r1/versione/op%207", { vista: "login", rec: "r1", modo: "versione", op: "op 7" }],
    ["#/login/r1/altro", { vista: "login", rec: "r1" }],
    ["#/aiuto", { vista: "aiuto" }],
    ["#/aiuto/416-codici-a-due-fattori", { vista: "aiuto", ancora: "416-codici-a-due-fattori" }],
    ["#/impostazioni", { vista: "impostazioni" }],
    ["#/login/%E0%A4%A", { vista: "cassaforti" }],
    ["#/aiuto/100%", { vista: "cassaforti" }],
  ])("%j", (hash, attesa) => {
    expect(rottaDi(hash)).toEqual(attesa);
  });

  it.each([
    "#/login/nuovo",
    "#/login/a%2Fb",
    "#/login/a/modifica",
    "#/login/a/versione/o%201",
    "#/aiuto/x",
    "#/impostazioni",
  ])("reads back what hashDi writes: %s", (hash) => {
    expect(hashDi(rottaDi(hash))).toBe(hash);
  });
});

describe("rottaCambiata", () => {
  it.each([
    [{ vista: "login" }, { vista: "login", rec: "a" }, true],
    [{ vista: "login", rec: "a" }, { vista: "login", rec: "a" }, false],
    [{ vista: "aiuto", ancora: "a" }, { vista: "aiuto", ancora: "b" }, true],
    [{ vista: "cassaforti" }, { vista: "impostazioni" }, true],
  ] as const)("%j → %j", (a, b, attesa) => {
    expect(rottaCambiata(a, b)).toBe(attesa);
  });
});
