// Which disk a replica path lies on.
//
// Two uses depend on it. The family check warns when every replica of a
// Bunch sits on one disk, since one broken disk would then take them all.
// And deleting a Bunch destroys outright only the replicas that no other
// device can be using: a path on a disk of this computer. A folder that a
// cloud client keeps in sync, a network share or a removable volume may be
// shared with other devices, so it must receive a tombstone that tells them
// of the deletion; destroying it instead would look to them like lost data.

import type { Copia, Sorte } from "./copia";

// Folders kept in sync by a cloud or sync client, by the names the clients
// give them: their content spans devices even when they are plain local
// folders and no mount at all.
const CARTELLE_NUVOLA = new Set([
  "cloudstorage",
  "dropbox",
  "onedrive",
  "google drive",
  "pclouddrive",
  "mega",
  "megasync",
  "seafile",
  "seadrive",
  "icloud drive",
  "iclouddrive",
  "com~apple~clouddocs",
  "box",
  "box sync",
  "tresorit",
  "proton drive",
  "sync",
  "syncthing",
  "resilio sync",
  "yandex.disk",
  "koofr",
  "jottacloud",
]);

function componenti(percorso: string): string[] {
  return percorso.split(/[\\/]+/).filter((c) => c !== "");
}

function cartellaNellaNuvola(nome: string): boolean {
  const n = nome.toLowerCase();
  // "OneDrive - Contoso" is the folder of a work or school account;
  // "Nextcloud2" or "ownCloud - Ufficio" are a second account's folders;
  // "MEGA Uploads", "Seafile (2)" or "Dropbox (Personale)" likewise.
  return (
    CARTELLE_NUVOLA.has(n) ||
    n.startsWith("onedrive") ||
    n.startsWith("nextcloud") ||
    n.startsWith("owncloud") ||
    /^(dropbox|mega|seafile|seadrive|tresorit|proton drive|icloud drive)[ (-]/.test(n) ||
    nome.startsWith("GoogleDrive-")
  );
}

/** The mount that holds a path, as the host reads it: its type and the path with links resolved. */
export interface Montaggio {
  tipo: string;
  percorso: string;
}

// File system types served over a network or by a program in user space (a
// cloud client, sshfs): the files may be reached by other devices, or vanish
// with the program, so they are never one disk of this computer.
const TIPI_IN_RETE = new Set([
  "nfs",
  "nfs4",
  "cifs",
  "smb",
  "smb3",
  "smbfs",
  "sshfs",
  "9p",
  "afs",
  "ceph",
  "glusterfs",
  "lustre",
  "davfs",
  "coda",
  "ncpfs",
]);

/** Whether a mount type means the files are not on one disk of this computer. */
export function montaggioInRete(tipo: string): boolean {
  const t = tipo.toLowerCase();
  return TIPI_IN_RETE.has(t) || t.startsWith("fuse");
}

/**
 * The volume of a path, or null when it has none that is one disk: a folder
 * of a cloud client, a network path, or a path that is not absolute.
 * "C:" for a drive letter; "/Volumes/<name>" on macOS; on Linux
 * "/media/<user>/<name>", "/run/media/<user>/<name>" and "/mnt/<name>" for
 * mounted volumes, and "/" for the rest of the root file system.
 */
export function discoDiPercorso(percorso: string): string | null {
  if (typeof percorso !== "string") return null;
  const parti = componenti(percorso);
  // The last component is the file itself; only folders count.
  const cartelle = /[\\/]$/.test(percorso) ? parti : parti.slice(0, -1);
  if (cartelle.some(cartellaNellaNuvola)) return null;
  const lettera = /^([A-Za-z]):[\\/]/.exec(percorso);
  if (lettera !== null) return (lettera[1] as string).toUpperCase() + ":";
  if (!percorso.startsWith("/")) return null;
  // Network mounts of the desktop (SMB, SFTP, WebDAV, online accounts), and
  // the automounter's hosts map.
  if (parti[0] === "run" && parti[1] === "user" && parti[3] === "gvfs") return null;
  if (parti[0] === "net") return null;
  // A volume is a folder: a file lying in /Volumes or /mnt itself names none.
  const volume = (n: number): string | null =>
    cartelle.length > n ? "/" + cartelle.slice(0, n + 1).join("/") : null;
  if (parti[0] === "Volumes") return volume(1) ?? "/";
  if (parti[0] === "media") return volume(2) ?? "/";
  if (parti[0] === "run" && parti[1] === "media") return volume(3) ?? "/";
  if (parti[0] === "mnt") return volume(1) ?? "/";
  return "/";
}

/**
 * The volume of a path once its mount is known: none when the mount is a
 * network or user-space file system, or when either the path as given or
 * the path with its links resolved names no single disk (a link into a
 * cloud folder counts as that folder).
 */
export function discoConMontaggio(percorso: string, montaggio: Montaggio | null): string | null {
  const v = discoDiPercorso(percorso);
  if (montaggio === null || v === null) return v;
  if (montaggioInRete(montaggio.tipo)) return null;
  return discoDiPercorso(montaggio.percorso);
}

/**
 * Whether the volume of a path may travel or be shared: a removable or
 * mounted volume (a USB stick, a disk plugged into another computer
 * tomorrow, a share mounted under /mnt).
 */
export function volumeCondivisibile(percorso: string): boolean {
  const v = discoDiPercorso(percorso);
  return v !== null && v !== "/" && !/^[A-Z]:$/.test(v);
}

/**
 * What deleting the Bunch does to one of its replicas here: "distruggi" only
 * for places no other device can reach (this browser's storage, memory, a
 * disk path on a fixed disk of this computer that is not occasional);
 * "lapide" for everything else, so that devices sharing it learn of the
 * deletion. `montaggio` is what the host says of the replica's path, when
 * it was asked.
 */
export function sorteDiCopia(copia: Copia, montaggio: Montaggio | null = null): Sorte {
  if (copia.tipo === "browser" || copia.tipo === "memoria") return "distruggi";
  if (
    copia.tipo === "disco" &&
    copia.occasionale !== true &&
    typeof copia.rif === "string" &&
    discoConMontaggio(copia.rif, montaggio) !== null &&
    !volumeCondivisibile(copia.rif) &&
    (montaggio === null || !volumeCondivisibile(montaggio.percorso))
  ) {
    return "distruggi";
  }
  return "lapide";
}
