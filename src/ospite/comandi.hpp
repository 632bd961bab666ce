#pragma once
// The table of the 40 named commands and the dispatcher that serves them.

#include "comando/corpo.hpp"

#include <span>
#include <string>
#include <string_view>

namespace morvel {

// Where a command body runs: on the main thread, inside the request handler,
// or as a task on the shared runtime's pool.
enum class Filo { principale, attivita };

struct Comando {
  std::string_view nome;
  Filo filo;
  CorpoComando corpo;
};

// The 40 commands, in a fixed order. Checked for duplicate names at start-up.
std::span<const Comando> tabella_comandi();

// Fails (throws std::logic_error) when two entries share a name, so that a
// mistake in the table stops the start instead of hiding a command.
void verifica_tabella(std::span<const Comando> tabella);

const Comando *trova_comando(std::string_view nome);

// Runs one invocation. Returns false for an unknown name (the caller answers
// "Command {cmd} not found"); otherwise the answer reaches `risolvi` exactly
// once: at once for a main-thread command, later from the pool for a task.
bool smista_comando(const std::string &nome, Carico carico, ContestoComando contesto,
                    Risolutore risolvi);

// Runs a body and turns every failure into a rejection, so no path leaves a
// call unanswered.
Risposta esegui_corpo(const Comando &comando, const Argomenti &argomenti,
                      ContestoComando &contesto);

// The framework's text for an unknown command.
std::string testo_comando_sconosciuto(const std::string &nome);

} // namespace morvel
