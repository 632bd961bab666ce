// Wiping the copies of what a call carried: every string at any depth goes,
// the shape stays; appending through growth keeps the text whole.

#include "comando/segreti_in_memoria.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(SegretiInMemoria, AzzeraJsonSvuotaOgniTestoATutteLeProfondita) {
  struct Caso {
    const char *nome;
    nlohmann::json prima;
    nlohmann::json dopo;
  };
  const Caso casi[] = {
      {"testo", "segreto", ""},
      {"oggetto",
       {{"tipo", "salva"}, {"password", "p4ss"}, {"n", 7}},
       {{"tipo", ""}, {"password", ""}, {"n", 7}}},
      {"annidato",
       {{"msg", {{"valori", {{{"password", "uno"}}, {{"password", "due"}}}}}}},
       {{"msg", {{"valori", {{{"password", ""}}, {{"password", ""}}}}}}}},
      {"senza testi",
       {{"a", true}, {"b", nullptr}, {"c", {1, 2.5}}},
       {{"a", true}, {"b", nullptr}, {"c", {1, 2.5}}}},
      {"binario", nlohmann::json::binary({1, 2, 3}), nlohmann::json::binary({})},
  };
  for (const auto &c : casi) {
    auto v = c.prima;
    azzera_json(v);
    EXPECT_EQ(v, c.dopo) << c.nome;
  }
}

TEST(SegretiInMemoria, AzzeraTestoAzzeraAncheOltreLaLunghezza) {
  std::string s(64, 'x');
  s.resize(3); // the rest of the buffer still holds the longer text
  const char *dati = s.data();
  azzera_testo(s);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.data(), dati); // the same buffer, not a new one
  for (std::size_t i = 0; i < 64; ++i)
    EXPECT_EQ(dati[i], '\0') << i;
}

TEST(SegretiInMemoria, AggiungiSenzaTracceTieneIlTestoIntero) {
  std::string s;
  std::string atteso;
  for (int i = 0; i < 200; ++i) {
    std::string pezzo(static_cast<std::size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
    aggiungi_senza_tracce(s, pezzo.data(), pezzo.size());
    atteso += pezzo;
  }
  EXPECT_EQ(s, atteso);
}

} // namespace
} // namespace morvel
