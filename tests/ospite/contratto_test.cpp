// Replays the command contract that the page's disk wrappers are tested
// against (tests/contratto/comandi.json): the same command names, argument
// objects, answers and rejection texts, here through the real dispatcher and
// file service over a temporary folder. A change on either side that breaks
// the other fails one of the two replays.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace morvel {
namespace {

using nlohmann::json;

json contratto() {
  std::ifstream f(MORVEL_CONTRATTO_COMANDI);
  return json::parse(f);
}

std::string decodifica(const std::string &testo) {
  auto d = decodifica_base64url(testo);
  EXPECT_TRUE(d.errore.empty()) << d.errore;
  return {d.byte.begin(), d.byte.end()};
}

// Every "{dir}" in the case's texts becomes the temporary folder.
json con_cartella(const json &v, const std::string &cartella) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    for (std::size_t i = s.find("{dir}"); i != std::string::npos; i = s.find("{dir}", i)) {
      s.replace(i, 5, cartella);
      i += cartella.size();
    }
    return s;
  }
  if (v.is_array() || v.is_object()) {
    json copia = v;
    for (auto &x : copia)
      x = con_cartella(x, cartella);
    return copia;
  }
  return v;
}

TEST(Contratto, OgniCasoDelleRisposteDelDisco) {
  const json casi = contratto().at("casi");
  ASSERT_GT(casi.size(), 0u);
  for (const auto &grezzo : casi) {
    prova::CartellaProva cartella;
    const json caso = con_cartella(grezzo, cartella.radice());
    const std::string nome = caso.at("nome").get<std::string>();
    SCOPED_TRACE(nome);

    if (caso.contains("prima")) {
      for (const auto &[percorso, contenuto] : caso.at("prima").items()) {
        prova::scrivi(cartella / percorso, decodifica(contenuto.get<std::string>()));
      }
    }

    const Risposta r = prova::chiama(caso.at("comando").get<std::string>(), caso.at("argomenti"));
    const json &attesa = caso.at("risposta");
    if (attesa.contains("rifiuto")) {
      EXPECT_EQ(prova::rifiuto(r), attesa.at("rifiuto").get<std::string>());
    } else if (attesa.contains("byte")) {
      EXPECT_EQ(prova::byte_di(r), decodifica(attesa.at("byte").get<std::string>()));
    } else {
      EXPECT_EQ(prova::valore(r), attesa.at("valore"));
    }

    if (caso.contains("dopo")) {
      for (const auto &[percorso, contenuto] : caso.at("dopo").items()) {
        if (contenuto.is_null()) {
          EXPECT_FALSE(std::filesystem::exists(cartella / percorso)) << percorso;
        } else {
          EXPECT_EQ(prova::leggi(cartella / percorso), decodifica(contenuto.get<std::string>()))
              << percorso;
        }
      }
    }
  }
}

} // namespace
} // namespace morvel
