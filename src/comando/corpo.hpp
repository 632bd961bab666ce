#pragma once
// What a command body is, as the subsystem that writes it sees it: the
// signature, what it may reach besides its arguments, and the answer of a
// body that is not built yet. The host's table and dispatcher sit above every
// subsystem, so this part of a command lives below them all.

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

// The rejection of a command whose body is not built yet.
Risposta non_ancora_disponibile(const Argomenti &argomenti);

} // namespace morvel
