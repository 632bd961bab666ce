// Stand-ins for the engine parts that the interface boots with until the
// real registry and manager are wired in (`collegamento-motore.ts`). They
// hold nothing, open nothing and never hold back an exit.

import type { FabbricaVista, Fase, GestoreVista, RegistroVista, VoceVista } from "./contratti";

const CIFRE = "abcdefghijklmnopqrstuvwxyz0123456789";

/** 8 characters of [a-z0-9], unbiased. */
export function nuovoIdDispositivo(): string {
  let id = "";
  const byte = new Uint8Array(1);
  while (id.length < 8) {
    crypto.getRandomValues(byte);
    const b = byte[0] ?? 255;
    if (b < 252) id += CIFRE[b % 36];
  }
  return id;
}

/** A registry of no Bunches; the device id lives as long as the page. */
export class RegistroVuoto implements RegistroVista {
  readonly dispositivo = nuovoIdDispositivo();
  private nome: string | undefined;

  get nomeDispositivo(): string {
    return this.nome ?? this.dispositivo;
  }
  cassaforti(): readonly VoceVista[] {
    return [];
  }
  voce(): VoceVista | undefined {
    return undefined;
  }
  inAttesa(): number {
    return 0;
  }
  impostaNomeDispositivo(nome: string): Promise<void> {
    const n = nome.trim();
    if (n !== "") this.nome = n;
    return Promise.resolve();
  }
  ricarica(): Promise<void> {
    return Promise.resolve();
  }
}

export class FabbricaSenzaLuoghi implements FabbricaVista {
  puoChiedere = false;
}

/** A manager with no open Bunch and nothing pending. */
export class GestoreSenzaBunch extends EventTarget implements GestoreVista {
  readonly aperta = null;
  readonly fase: Fase = "ferma";
  readonly puoUscire = true;
  readonly lavoriInCorso = 0;
  readonly sincronizzazioneProgrammata = null;
  readonly sincronizzazione = null;
  prossimaOrigine: "automatica" | "utente" = "automatica";

  constructor(readonly registro: RegistroVista) {
    super();
  }
  chiudi(): void {}
  attendiDiffusioni(): Promise<void> {
    return Promise.resolve();
  }
  impostaSincroniaPeriodica(): void {}
  programmaRiprova(): void {}
  fermaRiprova(): void {}
  tentaPrimaDiUscire(): Promise<boolean> {
    return Promise.resolve(true);
  }
}
