import { describe, expect, it } from "vitest";
import type { CopiaVista, VoceVista } from "../guscio";
import { sembraDriveDesktop } from "./nomi-file";
import {
  candidatoIdentita,
  copieDriveDesktop,
  nuovaAllineata,
  origineConflitto,
} from "./regole-copie";

const c = (id: string, altro: Partial<CopiaVista> = {}): CopiaVista => ({
  id,
  tipo: "disco",
  descrizione: id,
  formato: "file",
  ...altro,
});

describe("the record of a copied group that gets a new identity", () => {
  const cartella = { formato: undefined, tipo: "cartella" } as const;
  it.each<[string, CopiaVista[], string | null, string | null]>([
    ["the last added single file", [c("a"), c("b"), c("c")], null, "c"],
    ["never the one in use", [c("a"), c("b")], "b", "a"],
    ["a file before a later folder", [c("a"), c("b", cartella)], null, "a"],
    ["a folder when it is the only other one", [c("a"), c("b", cartella)], "a", "b"],
    ["none when the only one is in use", [c("a")], "a", null],
  ])("%s", (_, repliche, inUso, atteso) => {
    expect(candidatoIdentita(repliche, inUso)?.id ?? null).toBe(atteso);
  });
});

describe("where blocks brought back came from", () => {
  it.each([
    ["Google Drive · casa.morvel · versione sovrascritta", "sovrascritta"],
    ["/home/anna/P (conflicted copy).morvel", "copia"],
    // A conflict copy that merely mentions the words elsewhere is still a copy.
    ["/home/versione sovrascritta/P (1).morvel", "copia"],
  ] as const)("%s → %s", (file, atteso) => {
    expect(origineConflitto({ idCopia: "x", file, ripresi: 2 })).toBe(atteso);
  });
});

describe("the folder replicas kept by Google Drive for desktop", () => {
  const voce = (copie: CopiaVista[]): VoceVista => ({ id: "B", etichetta: "Casa", copie });
  const dentro = "/home/anna/GoogleDrive-anna@example.com/Il mio Drive/casa.morvel";
  it.each<[string, CopiaVista, boolean]>([
    ["by its path", c("a", { rif: dentro }), true],
    ["by a Mac's My Drive path", c("a", { rif: "/Users/a/My Drive/casa.morvel" }), true],
    [
      "by the refusal its last synchronisation met",
      c("a", {
        rif: "/srv/condivisa/casa.morvel",
        ultimoEsito:
          "Questa replica è nella cartella di Google Drive per il desktop: morvel non ci scrive mai.",
      }),
      true,
    ],
    ["an ordinary folder", c("a", { rif: "/home/anna/casa.morvel" }), false],
    ["dissociated already", c("a", { rif: dentro, dissociata: true }), false],
    ["a tombstone", c("a", { rif: dentro, lapide: {} }), false],
    ["a Drive online replica", c("a", { tipo: "drive", rif: "1abc" }), false],
    ["a record without a path", c("a"), false],
  ])("%s", (_, copia, atteso) => {
    expect(copieDriveDesktop(voce([copia]), sembraDriveDesktop).length).toBe(atteso ? 1 : 0);
  });
});

describe("whether a switch to Drive online took", () => {
  const prima = new Set(["a"]);
  const dopo = [c("a"), c("n", { tipo: "drive" })];
  it.each<[string, CopiaVista[], { copie?: { id?: string; stato?: string }[] } | null, boolean]>([
    ["the new record in line", dopo, { copie: [{ id: "n", stato: "allineata" }] }, true],
    ["the new record unreachable", dopo, { copie: [{ id: "n", stato: "irraggiungibile" }] }, false],
    ["only the old record in line", dopo, { copie: [{ id: "a", stato: "allineata" }] }, false],
    ["no synchronisation result", dopo, null, false],
    ["no new record", [c("a")], { copie: [{ id: "a", stato: "allineata" }] }, false],
  ])("%s", (_, copie, esito, riuscito) => {
    expect(nuovaAllineata(prima, copie, esito) !== null).toBe(riuscito);
  });
});
