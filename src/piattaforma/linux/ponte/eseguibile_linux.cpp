// The running executable's path from the kernel's own link, so it follows the
// program wherever it was started from.

#include "piattaforma/eseguibile.hpp"

#include <filesystem>
#include <system_error>

namespace morvel {

std::variant<std::string, std::string> percorso_eseguibile() {
  std::error_code errore;
  auto percorso = std::filesystem::read_symlink("/proc/self/exe", errore);
  if (errore)
    return std::variant<std::string, std::string>(std::in_place_index<1>, errore.message());
  return std::variant<std::string, std::string>(std::in_place_index<0>, percorso.string());
}

} // namespace morvel
