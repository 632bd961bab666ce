// Any place path: either refused with its exact text, or a full path that
// stays inside the place folder, made only of valid names. Any name from the
// disk: its text for the page is valid UTF-8.

#include "comando/testo_utf8.hpp"
#include "file/percorsi.hpp"

#include <cstdlib>
#include <string>

namespace {

void verifica_percorso(const std::string &percorso) {
  const std::string cartella = "/luogo";
  std::string pieno;
  try {
    pieno = morvel::percorso_nel_luogo(cartella, percorso);
  } catch (const morvel::ErroreFile &e) {
    if (e.testo() != "Percorso non valido: " + percorso) std::abort();
    return;
  }
  if (pieno.compare(0, cartella.size() + 1, cartella + "/") != 0) std::abort();
  std::string resto = pieno.substr(cartella.size() + 1);
  if (resto != percorso) std::abort();
  int pezzi = 0;
  for (std::size_t inizio = 0;;) {
    auto barra = resto.find('/', inizio);
    std::string pezzo = resto.substr(inizio, barra - inizio);
    ++pezzi;
    if (!morvel::componente_valido(pezzo) || pezzo == "." || pezzo == "..") std::abort();
    for (char c : pezzo) {
      if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) std::abort();
    }
    if (barra == std::string::npos) break;
    inizio = barra + 1;
  }
  if (pezzi < 1 || pezzi > 2) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dati, std::size_t n) {
  std::string testo(reinterpret_cast<const char *>(dati), n);
  verifica_percorso(testo);
  std::string sostituito = morvel::utf8_con_sostituzioni(testo);
  if (!morvel::utf8_valido(sostituito)) std::abort();
  if (morvel::utf8_valido(testo) != (sostituito == testo)) std::abort();
  return 0;
}
