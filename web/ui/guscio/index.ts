// The shell and what it shares with the screens: the contract the screens
// take (`Interfaccia`, `Schermi`), the engine as the interface sees it
// (contratti.ts), the routes and the settings; and the boot, which the
// application's entry calls with the manager to build and the screens.

export * from "./interfaccia";
export * from "./contratti";
export * from "./rotte";
export * from "./impostazioni";
export { avvio, type DatiAvvio } from "./avvio";
export type { CreaGestore } from "./collegamento-motore";
export { Guscio } from "./guscio";
export { PannelloSync } from "./pannello-sync";
export * from "./regole-sync";
