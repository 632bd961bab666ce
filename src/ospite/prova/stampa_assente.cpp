// A normal build: printing always goes through the print dialog.

#include "../stampa_prova.hpp"

namespace morvel {

std::optional<std::string> pdf_stampa_prova() { return std::nullopt; }

} // namespace morvel
