// A normal build: Google is always Google, the range service the published one.

#include "../sostituzione_google.hpp"

namespace morvel {

std::optional<ConfigurazioneGoogle> google_di_prova() { return std::nullopt; }

std::optional<std::string> violazioni_di_prova() { return std::nullopt; }

} // namespace morvel
