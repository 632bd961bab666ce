// The command channel's decisions: the caller check, the command name from a
// request path (percent-decoded, one segment, no control bytes) and the body
// read as a JSON or bytes payload.

#include "canale.hpp"

#include "contesto_app.hpp"

namespace morvel {

bool richiesta_ammessa(bool da_finestra_principale, std::string_view origine,
                       std::string_view documento) {
  // Adding "/" means that an address which only begins with the origin text and then continues the
  // host name does not pass the prefix test.
  std::string radice = std::string(origine_app) + "/";
  return da_finestra_principale && origine == origine_app && documento.starts_with(radice);
}

namespace {

// Returns -1 for a non-hex character; the caller rejects the whole name.
int valore_esadecimale(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

std::optional<std::string> nome_da_percorso(std::string_view percorso) {
  if (percorso.empty() || percorso.front() != '/') return std::nullopt;
  percorso.remove_prefix(1);
  std::string nome;
  for (size_t i = 0; i < percorso.size(); ++i) {
    char c = percorso[i];
    if (c == '%') {
      // Two characters must follow '%'. For example, "/a%2" leaves "a%2": at i = 1, i + 2 = 3 is
      // not below its size of 3, so the name is rejected.
      if (i + 2 >= percorso.size()) return std::nullopt;
      int alto = valore_esadecimale(percorso[i + 1]);
      int basso = valore_esadecimale(percorso[i + 2]);
      if (alto < 0 || basso < 0) return std::nullopt;
      // For example, "%41" gives 4 * 16 + 1 = 65, which is 'A'.
      c = static_cast<char>(alto * 16 + basso);
      i += 2;
    } else if (c == '/') {
      return std::nullopt;
    }
    // This check covers decoded bytes too, so "%2F", "%0A" and "%7F" are rejected like raw ones. A
    // bare "/" yields an empty name, not nothing.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/') return std::nullopt;
    nome.push_back(c);
  }
  return nome;
}

std::variant<Carico, Rifiuto> leggi_carico(std::string_view tipo_contenuto,
                                           std::string_view corpo) {
  // Parameters after ';' are dropped and trailing spaces trimmed. The type is then compared
  // exactly, with case mattering.
  auto fine = tipo_contenuto.find(';');
  std::string_view tipo = tipo_contenuto.substr(0, fine);
  while (!tipo.empty() && tipo.back() == ' ')
    tipo.remove_suffix(1);
  if (tipo == "application/octet-stream") return Carico::da_byte();
  if (tipo == tipo_busta) {
    if (corpo.size() < 4) return Rifiuto{"corpo della richiesta non valido: busta troncata"};
    std::size_t n = 0;
    // Reads the length most significant byte first. For example, 00 00 01 02 gives 258.
    for (int i = 0; i < 4; ++i)
      n = (n << 8) | static_cast<unsigned char>(corpo[static_cast<std::size_t>(i)]);
    // Since size is at least 4 here, size − 4 cannot wrap.
    if (n > corpo.size() - 4) return Rifiuto{"corpo della richiesta non valido: busta troncata"};
    // Parsed without exceptions; bad JSON comes back discarded and is rejected on the next line.
    auto valore = nlohmann::json::parse(corpo.substr(4, n), nullptr, false);
    if (valore.is_discarded() || !valore.is_object()) {
      return Rifiuto{"corpo della richiesta non valido: gli argomenti della busta non sono un "
                     "oggetto JSON"};
    }
    std::string_view byte = corpo.substr(4 + n);
    return Carico::da_busta(std::move(valore), Byte(byte.begin(), byte.end()));
  }
  // An empty body becomes a null value rather than a parse error.
  if (corpo.empty()) return Carico::da_json(nullptr);
  auto valore = nlohmann::json::parse(corpo, nullptr, false);
  if (valore.is_discarded()) {
    return Rifiuto{"corpo della richiesta non valido: non è JSON"};
  }
  return Carico::da_json(std::move(valore));
}

} // namespace morvel
