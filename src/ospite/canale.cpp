// The command channel's decisions: the caller check, the command name from a
// request path (percent-decoded, one segment, no control bytes) and the body
// read as a JSON or bytes payload.

#include "canale.hpp"

#include "contesto_app.hpp"

namespace morvel {

bool richiesta_ammessa(bool da_finestra_principale, std::string_view origine) {
  return da_finestra_principale && origine == origine_app;
}

namespace {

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
      if (i + 2 >= percorso.size()) return std::nullopt;
      int alto = valore_esadecimale(percorso[i + 1]);
      int basso = valore_esadecimale(percorso[i + 2]);
      if (alto < 0 || basso < 0) return std::nullopt;
      c = static_cast<char>(alto * 16 + basso);
      i += 2;
    } else if (c == '/') {
      return std::nullopt;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/') return std::nullopt;
    nome.push_back(c);
  }
  return nome;
}

std::variant<Carico, Rifiuto> leggi_carico(std::string_view tipo_contenuto,
                                           std::string_view corpo) {
  auto fine = tipo_contenuto.find(';');
  std::string_view tipo = tipo_contenuto.substr(0, fine);
  while (!tipo.empty() && tipo.back() == ' ')
    tipo.remove_suffix(1);
  if (tipo == "application/octet-stream") return Carico::da_byte();
  if (corpo.empty()) return Carico::da_json(nullptr);
  auto valore = nlohmann::json::parse(corpo, nullptr, false);
  if (valore.is_discarded()) {
    return Rifiuto{"corpo della richiesta non valido: non è JSON"};
  }
  return Carico::da_json(std::move(valore));
}

} // namespace morvel
