import { describe, expect, it } from "vitest";
import { bloccaReteFile, capacitaFile, edizioneFile } from "./flag-build";

/** Just enough of a document to see what the boot adds to its head. */
function documentoFinto() {
  const aggiunti: { httpEquiv: string; content: string }[] = [];
  const documento = {
    createElement: () => ({ httpEquiv: "", content: "" }),
    head: { append: (e: { httpEquiv: string; content: string }) => aggiunti.push(e) },
  } as unknown as Pick<Document, "createElement" | "head">;
  return { documento, aggiunti };
}

describe("build flags", () => {
  it("this edition is not the file edition and keeps both kinds of file data", () => {
    expect(edizioneFile).toBe(false);
    expect(capacitaFile).toEqual({ registro: true, archivio: true });
    expect(Object.isFrozen(capacitaFile)).toBe(true);
  });

  it.each([
    [false, []],
    [
      true,
      [
        {
          httpEquiv: "Content-Security-Policy",
          content: "connect-src 'none'; frame-src 'none'; form-action 'none'",
        },
      ],
    ],
  ])("bloccaReteFile with the file edition %s adds %j", (edizione, attesi) => {
    const { documento, aggiunti } = documentoFinto();
    bloccaReteFile(documento, edizione);
    expect(aggiunti).toEqual(attesi);
  });
});
