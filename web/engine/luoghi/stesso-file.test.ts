import { describe, expect, it } from "vitest";
import { rifGiaRegistrato, type LuogoDaConfrontare } from "./stesso-file";

// A link /home/a/Sync -> /mnt/dati/Sync, as the host would resolve it.
const collegamenti: Record<string, string> = {
  "/home/a/Sync/P.morvel": "/mnt/dati/Sync/P.morvel",
  "/home/a/Sync/../Sync/P.morvel": "/mnt/dati/Sync/P.morvel",
  "/home/a/Sync/Cartella": "/mnt/dati/Sync/Cartella",
};
const risolvi = (p: string) => Promise.resolve(collegamenti[p] ?? p);

const file = (rif: unknown): LuogoDaConfrontare => ({ tipo: "disco", rif, formato: "file" });
const cartella = (rif: unknown): LuogoDaConfrontare => ({ tipo: "disco", rif });

describe("a disk place already registered", () => {
  it.each([
    [
      "the very same path",
      [file("/mnt/dati/Sync/P.morvel")],
      file("/mnt/dati/Sync/P.morvel"),
      "/mnt/dati/Sync/P.morvel",
    ],
    [
      "through a symlinked folder",
      [file("/mnt/dati/Sync/P.morvel")],
      file("/home/a/Sync/P.morvel"),
      "/mnt/dati/Sync/P.morvel",
    ],
    [
      "known through the link, added by the real path",
      [file("/home/a/Sync/P.morvel")],
      file("/mnt/dati/Sync/P.morvel"),
      "/home/a/Sync/P.morvel",
    ],
    [
      "through a dot-dot",
      [file("/home/a/Sync/P.morvel")],
      file("/home/a/Sync/../Sync/P.morvel"),
      "/home/a/Sync/P.morvel",
    ],
    [
      "a folder through a link",
      [cartella("/mnt/dati/Sync/Cartella")],
      cartella("/home/a/Sync/Cartella"),
      "/mnt/dati/Sync/Cartella",
    ],
    ["another file", [file("/mnt/dati/Sync/P.morvel")], file("/mnt/dati/Sync/Q.morvel"), null],
    [
      "a folder where a file is known",
      [file("/mnt/dati/Sync/Cartella")],
      cartella("/home/a/Sync/Cartella"),
      null,
    ],
    [
      "a Drive replica with the same id",
      [{ tipo: "drive", rif: "/mnt/dati/Sync/P.morvel" } as LuogoDaConfrontare],
      file("/mnt/dati/Sync/P.morvel"),
      null,
    ],
    ["nothing known", [], file("/home/a/Sync/P.morvel"), null],
  ])("%s", async (_caso, copie, nuovo, atteso) => {
    expect(await rifGiaRegistrato(copie, nuovo, risolvi)).toBe(atteso);
  });

  it("compares as written a path the host cannot resolve", async () => {
    const fallisce = (p: string) =>
      p === "/home/a/Sync/P.morvel" ? Promise.reject(new Error("giù")) : risolvi(p);
    expect(
      await rifGiaRegistrato(
        [file("/home/a/Sync/P.morvel")],
        file("/home/a/Sync/P.morvel"),
        fallisce,
      ),
    ).toBe("/home/a/Sync/P.morvel");
    expect(
      await rifGiaRegistrato(
        [file("/mnt/dati/Sync/P.morvel")],
        file("/home/a/Sync/P.morvel"),
        fallisce,
      ),
    ).toBeNull();
  });
});
