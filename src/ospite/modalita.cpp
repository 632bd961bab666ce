// The mode choice from the command line, made before anything touches GTK.

#include "modalita.hpp"

#include <cstring>

namespace morvel {

Modalita scegli_modalita(int argc, const char *const *argv) {
  static constexpr std::string_view prefisso = "chrome-extension://";
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    std::string_view argomento(argv[i], std::strlen(argv[i]));
    if (argomento.substr(0, prefisso.size()) == prefisso) return Modalita::ponte_browser;
  }
  return Modalita::applicazione;
}

} // namespace morvel
