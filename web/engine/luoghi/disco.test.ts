import { describe, expect, it } from "vitest";
import type { Copia } from "./copia";
import { discoDiPercorso, sorteDiCopia } from "./disco";

describe("discoDiPercorso", () => {
  it.each([
    ["C:\\Users\\anna\\Bunch\\Personale.morvel", "C:"],
    ["c:/dati/Personale.morvel", "C:"],
    ["C:\\Users\\anna\\Dropbox\\Personale.morvel", null],
    ["C:\\Users\\anna\\dropbox\\x\\Personale.morvel", null],
    ["C:\\Users\\anna\\OneDrive\\Personale.morvel", null],
    ["C:\\Users\\anna\\OneDrive - Contoso\\Personale.morvel", null],
    ["/Users/anna/Library/CloudStorage/Box-Box/P.morvel", null],
    ["/Users/anna/Library/CloudStorage/GoogleDrive-a@b.c/Il mio Drive/P.morvel", null],
    ["G:\\Il mio Drive\\GoogleDrive-x\\P.morvel", null],
    ["/home/anna/Google Drive/P.morvel", null],
    ["/home/anna/Dropbox", "/"],
    ["/home/anna/Bunch/Personale.morvel", "/"],
    ["/Volumes/Chiavetta/Personale.morvel", "/Volumes/Chiavetta"],
    ["/media/anna/CHIAVETTA/Bunch/P.morvel", "/media/anna/CHIAVETTA"],
    ["/run/media/anna/USB/P.morvel", "/run/media/anna/USB"],
    ["/mnt/archivio/P.morvel", "/mnt/archivio"],
    ["/run/user/1000/gvfs/smb-share:server=nas,share=casa/P.morvel", null],
    ["\\\\nas\\casa\\P.morvel", null],
    ["Personale.morvel", null],
    ["", null],
  ])("%s -> %s", (percorso, atteso) => {
    expect(discoDiPercorso(percorso)).toBe(atteso);
  });
});

describe("what deleting a Bunch does to a replica", () => {
  const copia = (tipo: Copia["tipo"], rif: unknown, extra: Partial<Copia> = {}): Copia => ({
    id: "abcdefgh",
    tipo,
    descrizione: String(rif),
    rif,
    formato: "file",
    dissociata: false,
    daAllineare: false,
    aggiunta: "",
    ...extra,
  });
  it.each([
    ["a file on a fixed disk", copia("disco", "/home/anna/P.morvel"), "distruggi"],
    ["a file on drive C:", copia("disco", "C:\\Bunch\\P.morvel"), "distruggi"],
    [
      "an occasional replica",
      copia("disco", "/home/anna/P.morvel", { occasionale: true }),
      "lapide",
    ],
    ["a USB stick", copia("disco", "/media/anna/USB/P.morvel"), "lapide"],
    ["a volume mounted under /mnt", copia("disco", "/mnt/nas/P.morvel"), "lapide"],
    ["a cloud folder", copia("disco", "/home/anna/Dropbox/P.morvel"), "lapide"],
    ["a network share", copia("disco", "\\\\nas\\casa\\P.morvel"), "lapide"],
    ["a Drive file", copia("drive", "id123"), "lapide"],
    ["a folder picked in the browser", copia("cartella", {}), "lapide"],
    ["the browser's own storage", copia("browser", "p"), "distruggi"],
    ["memory", copia("memoria", "m"), "distruggi"],
  ])("%s", (_n, c, atteso) => {
    expect(sorteDiCopia(c)).toBe(atteso);
  });
});
