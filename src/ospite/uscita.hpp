#pragma once
// Exit control: the can-exit flag the page mirrors, and what a close of the
// window or an exit request does with it.

namespace morvel {

// True when a close or exit may go ahead. Every process starts with true.
bool puo_uscire();

// Stores `valore` by atomic exchange and returns the previous value.
bool imposta_puo_uscire(bool valore);

enum class Trattenuta {
  lascia,    // let the close or exit go ahead
  trattieni, // prevent it and tell the page ("richiesta-chiusura")
};

// A close request of window "main".
Trattenuta su_chiusura_finestra();

// An exit request of the event loop; `con_codice` is true when the request
// carries an explicit exit code (such a request comes from `esci` and is
// never held).
Trattenuta su_richiesta_uscita(bool con_codice);

} // namespace morvel
