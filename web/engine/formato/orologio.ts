// The hybrid logical clock that orders operations, and the device id that
// makes its times unique across devices.
//
// An hlc is 23 characters: milliseconds since 1970 as 9 base-36 digits, ".",
// a counter as 4 base-36 digits, ".", the 8-character device id. Every part
// has a fixed width, so comparing hlcs as plain strings orders them by time,
// then counter, then device.

import { byteCasuali } from "../cripto";

const FORMA_HLC = /^([0-9a-z]{9})\.([0-9a-z]{4})\.([0-9a-z]{8})$/;
const FORMA_DISPOSITIVO = /^[a-z0-9]{8}$/;
const ALFABETO_DISPOSITIVO = "abcdefghijklmnopqrstuvwxyz0123456789";
const CONTATORE_MASSIMO = 36 ** 4 - 1;
// An observed time further ahead than this is a broken clock or a hostile
// segment: following it would drag every later hlc of this Bunch into the
// far future, so it is ignored.
export const futuroMassimoMs = 366 * 24 * 60 * 60 * 1000;

/** The hlc of a time, counter and device id. */
export function formattaHlc(ms: number, contatore: number, dispositivo: string): string {
  return (
    ms.toString(36).padStart(9, "0") +
    "." +
    contatore.toString(36).padStart(4, "0") +
    "." +
    dispositivo
  );
}

/** Whether a text has the hlc form. */
export function hlcValido(hlc: unknown): hlc is string {
  return typeof hlc === "string" && FORMA_HLC.test(hlc);
}

// Read from the text itself once its form is checked: an opening reads
// several hlcs per login, and a match would make an array and three texts
// each time. Base-36 reading stops at the first ".", and nine digits stay
// well within a double's exact integers.
const msDi = (hlc: string): number => parseInt(hlc, 36);
const contatoreDi = (hlc: string): number => parseInt(hlc.slice(10, 14), 36);

/** The milliseconds of an hlc, or 0 for a text that is not one. */
export function msDaHlc(hlc: string): number {
  return hlcValido(hlc) ? msDi(hlc) : 0;
}

/** Whether a text is a device id: 8 characters of a-z and 0-9. */
export function idDispositivoValido(id: unknown): id is string {
  return typeof id === "string" && FORMA_DISPOSITIVO.test(id);
}

/** A new device (or replica) id; each random byte modulo 36 picks a character. */
export function nuovoIdDispositivo(casuali: (n: number) => Uint8Array = byteCasuali): string {
  let id = "";
  for (const b of casuali(8)) id += ALFABETO_DISPOSITIVO[b % 36]!;
  return id;
}

/**
 * One per open Bunch. The hlcs it gives strictly increase, even while the
 * system clock stands still or goes back, and follow every hlc it has
 * observed, so a new operation always orders after what was already read.
 */
export class Orologio {
  readonly dispositivo: string;
  readonly adesso: () => number;
  ms = 0;
  contatore = 0;

  constructor(dispositivo: string, adesso: () => number = Date.now) {
    if (!idDispositivoValido(dispositivo)) {
      throw new Error("Identificativo del dispositivo non valido (8 caratteri a-z0-9).");
    }
    this.dispositivo = dispositivo;
    this.adesso = adesso;
  }

  /** A new hlc, later than every one given or observed before. */
  avanza(): string {
    const t = this.adesso();
    if (t > this.ms) {
      this.ms = t;
      this.contatore = 0;
    } else if (++this.contatore > CONTATORE_MASSIMO) {
      this.ms += 1;
      this.contatore = 0;
    }
    return formattaHlc(this.ms, this.contatore, this.dispositivo);
  }

  /** Moves the clock past an hlc that was read; malformed or far-future ones are ignored. */
  osserva(hlc: string): void {
    if (!hlcValido(hlc)) return;
    const ms = msDi(hlc);
    if (ms > this.adesso() + futuroMassimoMs || ms < this.ms) return;
    const contatore = contatoreDi(hlc);
    if (ms > this.ms || contatore > this.contatore) {
      this.ms = ms;
      this.contatore = contatore;
    }
  }
}
