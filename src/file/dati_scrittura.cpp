// Turning the `dati` of a write into bytes, with the failure text of a bad
// base64url text.

#include "dati_scrittura.hpp"

#include "base64url.hpp"
#include "percorsi.hpp"

namespace morvel {

std::vector<std::uint8_t> decodifica_dati(const std::string &dati) {
  DecodificaBase64 d = decodifica_base64url(dati);
  if (!d.errore.empty()) throw ErroreFile("Dati non validi: " + d.errore);
  return std::move(d.byte);
}

std::vector<std::uint8_t> byte_di(DatiScrittura &&dati) {
  if (auto *testo = std::get_if<std::string>(&dati)) return decodifica_dati(*testo);
  return std::move(std::get<std::vector<std::uint8_t>>(dati));
}

} // namespace morvel
