// Files handed between the page and the computer in a browser: a download
// of bytes under a name, and a file the user picks through a hidden input.
// The engine has no page, so its open-and-save store downloads through the
// first (named to it at boot) and the screens pick with the second.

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
