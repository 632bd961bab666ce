// The channel's decisions: who may call, the command name from a request path
// and the payload from a request body.

#include "ospite/canale.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;

TEST(Canale, SoloLaFinestraPrincipaleDallOrigineDellApp) {
  struct Caso {
    bool principale;
    const char *origine;
    bool ammessa;
  };
  const Caso casi[] = {
      {true, "morvel://localhost", true},
      // Another view (a second window, a page opened by a link).
      {false, "morvel://localhost", false},
      // An outside page or frame inside the main view.
      {true, "https://example.com", false},
      {true, "null", false},
      {true, "", false},
      {true, "morvel://localhost/", false},
      {true, "morvel://localhost.example.com", false},
      {true, "MORVEL://LOCALHOST", false},
      {true, "ipc://localhost", false},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(richiesta_ammessa(c.principale, c.origine), c.ammessa)
        << c.principale << " " << c.origine;
  }
}

TEST(Canale, NomeDalPercorso) {
  struct Caso {
    const char *percorso;
    std::optional<std::string> nome;
  };
  const Caso casi[] = {
      {"/esci", "esci"},
      {"/plugin%3Adialog%7Copen", "plugin:dialog|open"},
      {"/plugin:window|focus", "plugin:window|focus"},
      {"/file_leggi%20", "file_leggi "},
      {"/", ""},
      {"", std::nullopt},
      {"esci", std::nullopt},
      {"/a/b", std::nullopt},
      {"/a%2Fb", std::nullopt},
      {"/a%0Ab", std::nullopt},
      {"/a%", std::nullopt},
      {"/a%4", std::nullopt},
      {"/a%zz", std::nullopt},
  };
  for (const auto &c : casi)
    EXPECT_EQ(nome_da_percorso(c.percorso), c.nome) << c.percorso;
}

TEST(Canale, CaricoDalCorpo) {
  auto json_di = [](std::string_view tipo, std::string_view corpo) {
    auto c = leggi_carico(tipo, corpo);
    EXPECT_TRUE(std::holds_alternative<Carico>(c)) << corpo;
    return std::get<Carico>(c);
  };
  EXPECT_EQ(json_di("application/json", R"({"valore":true})").valore, json({{"valore", true}}));
  EXPECT_FALSE(json_di("application/json", "{}").byte);
  EXPECT_EQ(json_di("text/plain;charset=UTF-8", "[1]").valore, json::array({1}));
  EXPECT_TRUE(json_di("", "").valore.is_null());
  EXPECT_TRUE(json_di("application/octet-stream", "\x01\x02").byte);
  EXPECT_TRUE(json_di("application/octet-stream; x=y", "").byte);

  for (const char *rotto : {"{non json", "{\"a\":1}x", "\xff"}) {
    auto c = leggi_carico("application/json", rotto);
    ASSERT_TRUE(std::holds_alternative<Rifiuto>(c)) << rotto;
    EXPECT_EQ(std::get<Rifiuto>(c).testo, "corpo della richiesta non valido: non è JSON");
  }
}

} // namespace
} // namespace morvel
