#pragma once
// Start of the desktop application and the exit control around window "main".

namespace morvel {

class Applicazione;

// Builds the application (window "main" with the embedded interface, the
// command channel, exit control), runs its event loop and ends the process
// inside it. Never returns.
[[noreturn]] void avvia_app(int argc, char **argv);

// The setup hook: runs once on the main thread when the event loop is ready
// and window "main" exists. Starts what lives beside the window (the browser
// bridge's socket server).
void prepara_app(Applicazione &app);

// Sends "richiesta-chiusura" with a null payload. False when it could not be
// sent; every caller ignores that.
bool emetti_richiesta_chiusura(Applicazione &app);

// A close request of window "main". True when the close is prevented: the
// can-exit flag is false, and the page has been told.
bool su_evento_finestra(Applicazione &app);

// An exit request of the event loop; `con_codice` is true for an explicit
// exit with a code (from `esci`), which always goes ahead. True when the exit
// is prevented: the window is shown and focused and the page is told, or,
// with no window, nothing happens at all.
bool su_evento_app(Applicazione &app, bool con_codice);

} // namespace morvel
