// The check's log: time-stamped lines with a level mark and, when a line
// is about one replica, its description in square brackets.

export type LivelloVerifica = "info" | "bene" | "avviso" | "errore" | "riparato";

export const segniLivello: Readonly<Record<LivelloVerifica, string>> = Object.freeze({
  info: "·",
  bene: "✓",
  avviso: "!",
  errore: "✗",
  riparato: "⟳",
});

export interface RigaVerifica {
  ora: string;
  livello: LivelloVerifica;
  replica?: string;
  testo: string;
}

const due = (n: number) => String(n).padStart(2, "0");

/**
 * A count in the check's own words, which stay Italian in both languages
 * (log lines, verdicts): "1 blocco", "2 blocchi", "0 blocchi".
 */
export function contati(n: number, uno: string, molti: string): string {
  return `${n} ${n === 1 ? uno : molti}`;
}

export class RegistroVerifica {
  readonly righe: RigaVerifica[] = [];
  constructor(private readonly adesso: () => Date = () => new Date()) {}

  scrivi(livello: LivelloVerifica, testo: string, replica?: string): void {
    const d = this.adesso();
    const ora = `${due(d.getHours())}:${due(d.getMinutes())}:${due(d.getSeconds())}`;
    const riga: RigaVerifica = { ora, livello, testo };
    if (replica !== undefined) riga.replica = replica;
    this.righe.push(riga);
  }

  testo(): string {
    return this.righe
      .map(
        (r) =>
          r.ora +
          " " +
          segniLivello[r.livello] +
          " " +
          (r.replica !== undefined ? "[" + r.replica + "] " : "") +
          r.testo,
      )
      .join("\n");
  }
}

/** The local date and time for file names: 2026-12-13_08-05-09. */
export function marcaTempo(d: Date = new Date()): string {
  return (
    `${d.getFullYear()}-${due(d.getMonth() + 1)}-${due(d.getDate())}_` +
    `${due(d.getHours())}-${due(d.getMinutes())}-${due(d.getSeconds())}`
  );
}
