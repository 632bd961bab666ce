// The test build: printing may be sent to a PDF named in the environment.

#include "../stampa_prova.hpp"

#include <cstdlib>

namespace morvel {

std::optional<std::string> pdf_stampa_prova() {
  const char *percorso = std::getenv("MORVEL_PROVA_STAMPA");
  // Relative to nothing in particular: a relative name is refused rather
  // than written wherever the process happens to run.
  if (percorso == nullptr || percorso[0] != '/') return std::nullopt;
  return std::string(percorso);
}

} // namespace morvel
