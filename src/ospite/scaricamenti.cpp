// A download's file name made safe, and a new file reserved under it without
// ever replacing one that exists.

#include "scaricamenti.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace morvel {

std::string nome_scaricamento(std::string_view suggerito) {
  auto barra = suggerito.find_last_of("/\\");
  if (barra != std::string_view::npos) suggerito = suggerito.substr(barra + 1);
  std::string nome;
  for (char c : suggerito) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    nome.push_back(c);
  }
  if (nome.empty() || nome == "." || nome == "..") return "download";
  // A leading dot would hide the file from the user.
  if (nome.front() == '.') nome.insert(nome.begin(), '_');
  return nome;
}

std::optional<std::string> riserva_file_nuovo(const std::string &cartella, std::string_view nome) {
  std::string base(nome);
  std::string estensione;
  auto punto = base.find_last_of('.');
  if (punto != std::string::npos && punto > 0) {
    estensione = base.substr(punto);
    base.resize(punto);
  }
  for (int n = 1; n < 10000; ++n) {
    std::string candidato = cartella + "/" + base;
    if (n > 1) candidato += " (" + std::to_string(n) + ")";
    candidato += estensione;
    int fd = ::open(candidato.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidato;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

} // namespace morvel
