#pragma once
// What a command body is, as the subsystem that writes it sees it: the
// signature, and what it may reach besides its arguments. The host's table
// and dispatcher sit above every subsystem, so this part of a command lives
// below them all.

#include "argomenti.hpp"
#include "risposta.hpp"

namespace morvel {

class Applicazione;

// What a body may reach besides its arguments. `app` is null in unit tests
// and for task commands, which must not touch the application off the main
// thread.
struct ContestoComando {
  Applicazione *app = nullptr;
};

using CorpoComando = Risposta (*)(const Argomenti &, ContestoComando &);

} // namespace morvel
