#pragma once
// The table of the named commands and the dispatcher that serves them.

#include "comando/corpo.hpp"

#include <span>
#include <string>
#include <string_view>

namespace morvel {

// Where a command body runs: on the main thread, inside the request handler,
// or as a task on the shared runtime's pool. Everything that may wait (for
// the disk, another program's file lock, the network) is a task: the main
// thread only dispatches and answers.
enum class Filo { principale, attivita };

struct Comando {
  std::string_view nome;
  Filo filo;
  CorpoComando corpo;
  // For a task that acts on one file or place: the argument that names it.
  // Tasks whose argument names the same one run one at a time, in the order
  // of the calls (CodePerChiave).
  const char *chiave_serie = nullptr;
};

// The 45 commands, in a fixed order. Checked for duplicate names at start-up.
std::span<const Comando> tabella_comandi();

// Fails (throws std::logic_error) when two entries share a name, so that a
// mistake in the table stops the start instead of hiding a command.
void verifica_tabella(std::span<const Comando> tabella);

const Comando *trova_comando(std::string_view nome);

// Runs one invocation. Returns false for an unknown name (the caller answers
// "Command {cmd} not found"); otherwise the answer reaches `risolvi` exactly
// once: at once for a main-thread command, later from the pool for a task
// (then `risolvi` is called on a pool thread).
bool smista_comando(const std::string &nome, Carico carico, ContestoComando contesto,
                    Risolutore risolvi);

// Runs a body and turns every failure into a rejection, so no path leaves a
// call unanswered.
Risposta esegui_corpo(const Comando &comando, const Argomenti &argomenti,
                      ContestoComando &contesto);

// The framework's text for an unknown command, quoting at most a few hundred
// characters of the name.
std::string testo_comando_sconosciuto(const std::string &nome);

} // namespace morvel
