import { describe, expect, it } from "vitest";
import type { Copia } from "./copia";
import { discoConMontaggio, discoDiPercorso, sorteDiCopia } from "./disco";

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
    ["/Volumes/Personale.morvel", "/"],
    ["/Volumes/Chiavetta/", "/Volumes/Chiavetta"],
    ["/media/anna/P.morvel", "/"],
    ["/run/media/anna/P.morvel", "/"],
    ["/mnt/P.morvel", "/"],
    ["/media/anna/CHIAVETTA/Bunch/P.morvel", "/media/anna/CHIAVETTA"],
    ["/run/media/anna/USB/P.morvel", "/run/media/anna/USB"],
    ["/mnt/archivio/P.morvel", "/mnt/archivio"],
    ["/run/user/1000/gvfs/smb-share:server=nas,share=casa/P.morvel", null],
    ["\\\\nas\\casa\\P.morvel", null],
    ["/home/anna/Nextcloud/P.morvel", null],
    ["/home/anna/Nextcloud2/Bunch/P.morvel", null],
    ["/home/anna/ownCloud/P.morvel", null],
    ["/home/anna/ownCloud - Ufficio/P.morvel", null],
    ["/home/anna/pCloudDrive/P.morvel", null],
    // Sync clients whose folders are plain local folders, no mount at all.
    ["/home/anna/MEGA/Bunch/P.morvel", null],
    ["/home/anna/MEGAsync/P.morvel", null],
    ["C:\\Users\\anna\\MEGA Uploads\\P.morvel", null],
    ["/home/anna/Seafile/La mia libreria/P.morvel", null],
    ["/home/anna/SeaDrive/P.morvel", null],
    ["/Users/anna/Library/Mobile Documents/com~apple~CloudDocs/P.morvel", null],
    ["C:\\Users\\anna\\iCloudDrive\\P.morvel", null],
    ["/home/anna/Sync/P.morvel", null],
    ["/home/anna/Tresorit/P.morvel", null],
    ["/home/anna/Megafono/P.morvel", "/"],
    ["/home/anna/Seafiles-vecchi/P.morvel", "/"],
    ["/net/nas/casa/P.morvel", null],
    ["/home/anna/net/P.morvel", "/"],
    ["Personale.morvel", null],
    ["", null],
  ])("%s -> %s", (percorso, atteso) => {
    expect(discoDiPercorso(percorso)).toBe(atteso);
  });
});

describe("the disk of a path once its mount is known", () => {
  it.each([
    ["no mount read", "/home/anna/P.morvel", null, "/"],
    ["a local file system", "/home/anna/P.morvel", ["ext4", "/home/anna/P.morvel"], "/"],
    ["NFS", "/home/anna/nas/P.morvel", ["nfs4", "/home/anna/nas/P.morvel"], null],
    ["SMB", "/srv/casa/P.morvel", ["cifs", "/srv/casa/P.morvel"], null],
    ["SMB 3", "/srv/casa/P.morvel", ["smb3", "/srv/casa/P.morvel"], null],
    ["sshfs", "/home/anna/r/P.morvel", ["fuse.sshfs", "/home/anna/r/P.morvel"], null],
    ["a FUSE cloud client", "/home/anna/d/P.morvel", ["fuse", "/home/anna/d/P.morvel"], null],
    [
      "a link into a USB stick",
      "/home/anna/P.morvel",
      ["vfat", "/media/anna/USB/P.morvel"],
      "/media/anna/USB",
    ],
    [
      "a link into a cloud folder",
      "/home/anna/P.morvel",
      ["ext4", "/home/anna/Dropbox/P.morvel"],
      null,
    ],
    [
      "a cloud folder on a local disk",
      "/home/anna/Nextcloud/P.morvel",
      ["ext4", "/home/anna/Nextcloud/P.morvel"],
      null,
    ],
  ] as const)("%s", (_n, percorso, m, atteso) => {
    const montaggio = m === null ? null : { tipo: m[0], percorso: m[1] };
    expect(discoConMontaggio(percorso, montaggio)).toBe(atteso);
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
    ["a Nextcloud folder", copia("disco", "/home/anna/Nextcloud/P.morvel"), "lapide"],
    ["a MEGA folder", copia("disco", "/home/anna/MEGA/P.morvel"), "lapide"],
    ["a Seafile library", copia("disco", "/home/anna/Seafile/Libreria/P.morvel"), "lapide"],
    ["the automounter's hosts", copia("disco", "/net/nas/P.morvel"), "lapide"],
    ["a Drive file", copia("drive", "id123"), "lapide"],
    ["a folder picked in the browser", copia("cartella", {}), "lapide"],
    ["the browser's own storage", copia("browser", "p"), "distruggi"],
    ["memory", copia("memoria", "m"), "distruggi"],
  ])("%s", (_n, c, atteso) => {
    expect(sorteDiCopia(c)).toBe(atteso);
  });

  it.each([
    ["an NFS mount", "nfs", "/home/anna/P.morvel", "lapide"],
    ["an sshfs mount", "fuse.sshfs", "/home/anna/P.morvel", "lapide"],
    ["a link to a USB stick", "vfat", "/media/anna/USB/P.morvel", "lapide"],
    ["a local disk", "ext4", "/home/anna/P.morvel", "distruggi"],
  ])("a fixed-disk path that is really %s", (_n, tipo, percorso, atteso) => {
    const c = copia("disco", "/home/anna/P.morvel");
    expect(sorteDiCopia(c, { tipo, percorso })).toBe(atteso);
  });
});
