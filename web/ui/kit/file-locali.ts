// Files handed between the page and the computer in a browser: a download
// of bytes under a name, a file the user picks through a hidden input, and
// its bytes, read only once its size is known to fit.
// The engine has no page, so its open-and-save store downloads through the
// first (named to it at boot) and the screens pick with the second.

import { massimoLetturaFile } from "../../engine/base";
import { traduci } from "./lingua";

const revocaUrl = 60_000;

/** Downloads the bytes under `nome`; the object URL lives 60 s, long enough for the download to start. */
export function scaricaFile(
  nome: string,
  dati: Uint8Array,
  tipo = "application/octet-stream",
): void {
  const url = URL.createObjectURL(new Blob([dati as BlobPart], { type: tipo }));
  const a = document.createElement("a");
  a.href = url;
  a.download = nome;
  a.rel = "noopener";
  a.style.display = "none";
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), revocaUrl);
}

/** A hidden file input: the file the user chose, or null when they cancel. */
export function scegliFileLocale(accetta = ".morvel"): Promise<File | null> {
  return new Promise((risolvi) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accetta;
    input.style.display = "none";
    let finito = false;
    const fine = (f: File | null) => {
      if (finito) return;
      finito = true;
      input.remove();
      risolvi(f);
    };
    input.addEventListener("change", () => fine(input.files?.[0] ?? null));
    input.addEventListener("cancel", () => fine(null));
    document.body.append(input);
    input.click();
  });
}

/**
 * The bytes of a file the user picked, refused by its size (the same bound
 * as the host's reads) before a byte is read: a browser that cannot hold a
 * file fails the read with a permission text that says nothing of size.
 */
export async function leggiFileScelto(file: File): Promise<Uint8Array> {
  if (file.size > massimoLetturaFile)
    throw new Error(traduci("Non leggo «{0}»: file troppo grande (oltre 1 GiB).", file.name));
  return new Uint8Array(await file.arrayBuffer());
}
