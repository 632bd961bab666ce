#pragma once
// Where the test build prints: the page's window.print() writes a PDF there
// with no dialog, so a test can read what a user would have printed. A
// normal build links the inert version and always shows the print dialog.

#include <optional>
#include <string>

namespace morvel {

// In a test build: the file MORVEL_PROVA_STAMPA names, when it is an
// absolute path. Nothing otherwise, and always nothing in a normal build.
std::optional<std::string> pdf_stampa_prova();

} // namespace morvel
