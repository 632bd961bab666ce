// The Bunch screens: the panel of every Bunch this device knows, the place
// choice, opening, creating and adding a Bunch, and the manager with the
// create and add-existing calls those screens need. The shell reaches the
// screens through `schermiBunch`; the application's entry builds the manager.

export { schermiBunch } from "./pannello-bunch";
export { GestoreInterfaccia } from "./gestore-interfaccia";
export { nomeFileBunch } from "./nomi-file";
