// Flags of the build that other parts of the interface read.

/**
 * The page runs as a single file opened from the computer. Always false in
 * this edition: the interface is served by the app or by a web server.
 */
export const edizioneFile: boolean = false;

/** What a page opened as a file can keep between visits. */
export const capacitaFile: Readonly<{ registro: boolean; archivio: boolean }> = Object.freeze({
  registro: true,
  archivio: true,
});

/** The extra page policy of the file edition: it reaches nothing on the network. */
export const politicaReteFile = "connect-src 'none'; frame-src 'none'; form-action 'none'";

/**
 * Called first at boot. In the file edition it adds a page policy that
 * shuts the network out; in every other edition it does nothing.
 */
export function bloccaReteFile(
  documento: Pick<Document, "createElement" | "head"> = document,
  edizione: boolean = edizioneFile,
): void {
  if (!edizione) return;
  const meta = documento.createElement("meta");
  meta.httpEquiv = "Content-Security-Policy";
  meta.content = politicaReteFile;
  documento.head.append(meta);
}
