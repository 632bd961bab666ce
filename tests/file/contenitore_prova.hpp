#pragma once
// A tiny reader and writer of the single-file container, for the tests of
// concurrent and interrupted writes: the signature "MORVEL-F1\n", then
// blocks of a 4-byte big-endian header length, a JSON header {"n","l","h"}
// and `l` data bytes. The hash is not checked here.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace morvel::prova {

inline const std::string firma_contenitore = "MORVEL-F1\n";

struct BloccoProva {
  std::string nome;
  std::string dati;
};

struct LetturaContenitore {
  bool valido = false; // signature present, every whole header parses
  std::vector<BloccoProva> blocchi;
  std::size_t fine_intera = 0;  // offset after the last whole block
  bool coda_incompleta = false; // bytes after it that do not make a block
};

inline std::string blocco_prova(const std::string &nome, const std::string &dati) {
  std::string intestazione = nlohmann::json{{"n", nome}, {"l", dati.size()}, {"h", "00"}}.dump();
  auto n = static_cast<std::uint32_t>(intestazione.size());
  std::string b;
  b.push_back(static_cast<char>(n >> 24));
  b.push_back(static_cast<char>(n >> 16));
  b.push_back(static_cast<char>(n >> 8));
  b.push_back(static_cast<char>(n));
  return b + intestazione + dati;
}

inline std::string contenitore_prova(const std::vector<BloccoProva> &blocchi) {
  std::string c = firma_contenitore;
  for (const auto &b : blocchi)
    c += blocco_prova(b.nome, b.dati);
  return c;
}

inline LetturaContenitore leggi_contenitore(const std::string &c) {
  LetturaContenitore l;
  if (c.compare(0, firma_contenitore.size(), firma_contenitore) != 0) return l;
  std::size_t i = firma_contenitore.size();
  l.fine_intera = i;
  while (i < c.size()) {
    if (c.size() - i < 4) break;
    auto u = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(c[k]));
    };
    std::uint32_t n = (u(i) << 24) | (u(i + 1) << 16) | (u(i + 2) << 8) | u(i + 3);
    if (c.size() - i - 4 < n) break;
    auto intestazione = nlohmann::json::parse(c.substr(i + 4, n), nullptr, false);
    if (intestazione.is_discarded() || !intestazione.contains("n") || !intestazione.contains("l")) {
      return l; // a whole header that does not parse: the file is corrupt
    }
    auto lunghezza = intestazione["l"].get<std::size_t>();
    if (c.size() - i - 4 - n < lunghezza) break;
    l.blocchi.push_back({intestazione["n"].get<std::string>(), c.substr(i + 4 + n, lunghezza)});
    i += 4 + n + lunghezza;
    l.fine_intera = i;
  }
  l.coda_incompleta = l.fine_intera < c.size();
  l.valido = true;
  return l;
}

} // namespace morvel::prova
