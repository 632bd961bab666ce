import { describe, expect, it } from "vitest";
import { copiaDati } from "./copia-dati";

/** Every object of the tree, in the order met, for checking what is shared. */
function oggetti(x: unknown, visti = new Set<object>()): Set<object> {
  if (x !== null && typeof x === "object" && !visti.has(x)) {
    visti.add(x);
    for (const v of Object.values(x)) oggetti(v, visti);
  }
  return visti;
}

const condiviso = { v: "x", t: "2026-01-01T00:00:00.000Z" };
const ciclico: Record<string, unknown> = { a: 1 };
ciclico.me = ciclico;
const buco: unknown[] = [1, , 3];
const conMembro = Object.assign([1, 2], { extra: "sì" });
const senzaPrototipo = Object.assign(Object.create(null) as object, { a: 1 });
const proto = JSON.parse('{"__proto__": {"x": 1}, "b": 2}') as unknown;

describe("copiaDati", () => {
  it.each([
    ["a login's shape", { codice: "a", attr: { d: { v: "x", t: "" } }, elementi: [{ id: "1" }] }],
    [
      "text, numbers, booleans, null, undefined",
      { s: "è", n: -0, f: 1.5, b: false, z: null, u: undefined },
    ],
    ["nested arrays", [[1, [2, [3]]], []]],
    ["a shared member", { a: condiviso, b: condiviso }],
    ["a cycle", ciclico],
    ["an array with a hole", { buco }],
    ["an array with an extra member", { conMembro }],
    ["a date, a map, bytes", { d: new Date(0), m: new Map([["k", 1]]), u: new Uint8Array([1, 2]) }],
    ["an object without prototype", { senzaPrototipo }],
    ["a member named __proto__", proto],
    ["a bare value", "testo"],
  ])("gives what structuredClone gives: %s", (_, valore) => {
    const copia = copiaDati(valore);
    const atteso = structuredClone(valore);
    expect(copia).toStrictEqual(atteso);
    // The same sharing inside, and nothing shared with the source.
    expect(oggetti(copia).size).toBe(oggetti(atteso).size);
    for (const o of oggetti(copia)) expect(oggetti(valore).has(o)).toBe(false);
  });

  it("keeps -0, holes and own __proto__ members as they were", () => {
    expect(Object.is((copiaDati({ n: -0 }) as { n: number }).n, -0)).toBe(true);
    expect(1 in (copiaDati(buco) as unknown[])).toBe(false);
    const p = copiaDati(proto) as Record<string, unknown>;
    expect(Object.getPrototypeOf(p)).toBe(Object.prototype);
    expect(Object.keys(p)).toEqual(["__proto__", "b"]);
  });

  it("refuses a function as structuredClone does", () => {
    expect(() => copiaDati({ f: () => 1 })).toThrow(DOMException);
  });
});
