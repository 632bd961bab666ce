// Types of test-completo.mjs, for its unit tests.

export interface Conteggi {
  passati: number;
  falliti: number;
  saltati: number;
}

export interface RigaStrato {
  nome: string;
  ms: number;
  uscitaPulita: boolean;
  conteggi?: Conteggi;
}

export function contaVitest(testo: string): Conteggi;
export function contaJunit(testo: string): Conteggi;
export function contaTap(testo: string): Conteggi;
export function contaFuzz(testo: string): Conteggi;
export function passato(riga: RigaStrato): boolean;
export function durata(ms: number): string;
export function riepilogo(righe: RigaStrato[]): { testo: string; esito: number };
