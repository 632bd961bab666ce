// Marks on the page's performance timeline, for the benchmarks that drive
// the real application and for a profile: each phase keeps one mark of its
// name, the last, so the timeline never grows with a long session.

/** Leaves the mark `nome` (with `detail` when given) in place of the last one of that name. */
export function segnaFase(nome: string, detail?: unknown): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  performance.clearMarks(nome);
  performance.mark(nome, detail === undefined ? undefined : { detail });
}
