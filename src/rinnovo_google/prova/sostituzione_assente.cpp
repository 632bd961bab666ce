// A normal build: Google is always Google.

#include "../sostituzione_google.hpp"

namespace morvel {

std::optional<ConfigurazioneGoogle> google_di_prova() { return std::nullopt; }

} // namespace morvel
