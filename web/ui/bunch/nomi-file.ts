// Names of the places a Bunch is put in: the default file name of a Bunch,
// the free name beside files that already exist, and the shapes of a path
// that Google Drive for desktop keeps. Pure functions: the screens and the
// place choice pass in the test of a taken name.

/** The extension of a single-file Bunch replica. */
export const ESTENSIONE_BUNCH = ".morvel";

/** How many names are tried before giving up: the plain one, then "-2" to "-49". */
export const CANDIDATI_NOME = 49;

/**
 * The default file name of a Bunch: accents dropped, every run of other
 * characters than ASCII letters, digits, ".", "_" and "-" made one "-",
 * hyphens trimmed, at most 40 characters, "bunch" when nothing is left,
 * then the extension. No separator survives, so the name stays inside the
 * folder it is joined to.
 */
export function nomeFileBunch(nome: string): string {
  const base = nome
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 40);
  return (base || "bunch") + ESTENSIONE_BUNCH;
}

/** The candidates in order: the default name, then "-2" … "-49" before the extension. */
export function candidatiNome(nome: string): string[] {
  const senza = nome.replace(/\.morvel$/i, "");
  const base = nomeFileBunch(senza).slice(0, -ESTENSIONE_BUNCH.length);
  const nomi = [base + ESTENSIONE_BUNCH];
  for (let n = 2; n <= CANDIDATI_NOME; n++) nomi.push(`${base}-${n}${ESTENSIONE_BUNCH}`);
  return nomi;
}

/** The first candidate that is not taken, or null when all 49 are. */
export async function nomeFileLibero(
  nome: string,
  occupato: (nomeFile: string) => Promise<boolean>,
): Promise<string | null> {
  for (const candidato of candidatiNome(nome)) {
    if (!(await occupato(candidato))) return candidato;
  }
  return null;
}

/**
 * The name promised before the folder was chosen, when the free name found
 * there is another one (the promised one was taken): the user must see the
 * final name before the Bunch is created. Null when the promise holds.
 */
export function nomePromessoCambiato(nome: string, libero: string): string | null {
  const promesso = candidatiNome(nome)[0]!;
  return promesso === libero ? null : promesso;
}

/**
 * True for a path inside a folder kept by Google Drive for desktop: a
 * "GoogleDrive-<account>" folder, or a "Il mio Drive" / "My Drive" folder,
 * with either slash and letters in any case.
 */
export function sembraDriveDesktop(percorso: string): boolean {
  return (
    /(^|[\\/])googledrive-[^\\/]+[\\/]/i.test(percorso) ||
    /(^|[\\/])(il mio drive|my drive)([\\/]|$)/i.test(percorso)
  );
}

/**
 * The path of a file named `nome` in `cartella`: the separator is "\" when
 * the folder text holds "\" and no "/", else "/"; trailing separators of the
 * folder are dropped.
 */
export function uniscePercorso(cartella: string, nome: string): string {
  const sep = cartella.includes("\\") && !cartella.includes("/") ? "\\" : "/";
  const pulita = cartella.replace(/[\\/]+$/, "");
  return pulita + sep + nome;
}

/**
 * The active replica among `copie` that already lives in `cartella`: a file
 * there, or a folder replica that is that folder or stands in it. Paths compare without
 * trailing separators and with either slash; a record that is not a path on
 * this computer, dissociated or a tombstone never matches.
 */
export function replicaNellaCartella<
  C extends { tipo: string; rif?: unknown; dissociata?: boolean; lapide?: unknown },
>(copie: readonly C[], cartella: string): C | undefined {
  const norma = (p: string) => p.replace(/\\/g, "/").replace(/\/+$/, "");
  const qui = norma(cartella);
  return copie.find((c) => {
    if (c.tipo !== "disco" || typeof c.rif !== "string" || c.dissociata || c.lapide) return false;
    const rif = norma(c.rif);
    return rif === qui || rif.slice(0, rif.lastIndexOf("/")) === qui;
  });
}

/** What the platform offers for keeping a Bunch. */
export interface Piattaforma {
  app: boolean;
  telefono: boolean;
  drive: boolean;
  selettoreCartelle: boolean;
  archivioPrivato: boolean;
  selettoreFile: boolean;
}

/** The kinds of place offered, in the order they are shown. */
export function tipiDiLuogo(p: Piattaforma): string[] {
  const tipi: string[] = [];
  if (p.drive) tipi.push("drive");
  if (p.app) {
    tipi.push(p.telefono ? "telefono" : "disco");
    return tipi;
  }
  if (p.selettoreCartelle) tipi.push("cartella");
  if (p.archivioPrivato) tipi.push("browser");
  if (!p.selettoreFile) tipi.push("aprisalva");
  return tipi;
}
