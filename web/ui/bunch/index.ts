// The Bunch screens: the panel of every Bunch this device knows, the place
// choice, opening, creating and adding a Bunch. The shell reaches the
// screens through `schermiBunch`; the application's entry builds the manager.

export { schermiBunch } from "./pannello-bunch";
export { nomeFileBunch } from "./nomi-file";
export { agganci } from "./apertura";
export { agganciScheda, type PulsantePannello } from "./scheda-bunch";
export { scegliLuogoSicuro } from "./scelta-luogo";
export { consiglioTradotto } from "./consigli-password";
export { testoVista } from "./riga-sorella";
export { riassuntoMappa } from "./disegno-mappa";
