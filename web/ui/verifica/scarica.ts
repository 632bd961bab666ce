// Downloads in a browser: bytes under a name, through a temporary link.

const revoca = 30_000;

export function scaricaDati(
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
  setTimeout(() => URL.revokeObjectURL(url), revoca);
}
