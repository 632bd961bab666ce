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
    const char *documento;
    bool ammessa;
  };
  // The document URL may carry a fragment, as the second case shows.
  const char *pagina = "morvel://localhost/index.html";
  const Caso casi[] = {
      {true, "morvel://localhost", pagina, true},
      {true, "morvel://localhost", "morvel://localhost/index.html#/bunch", true},
      // Another view (a second window, a page opened by a link).
      {false, "morvel://localhost", pagina, false},
      // An outside page or frame inside the main view.
      {true, "https://example.com", pagina, false},
      {true, "null", pagina, false},
      {true, "", pagina, false},
      {true, "morvel://localhost/", pagina, false},
      {true, "morvel://localhost.example.com", pagina, false},
      {true, "MORVEL://LOCALHOST", pagina, false},
      {true, "ipc://localhost", pagina, false},
      // A document made by the page from bytes carries the page's origin, but
      // is not the interface: it must never reach the host.
      {true, "morvel://localhost", "blob:morvel://localhost/4f1c-77", false},
      {true, "morvel://localhost", "data:text/html,<script>", false},
      {true, "morvel://localhost", "about:blank", false},
      {true, "morvel://localhost", "", false},
      {true, "morvel://localhost", "morvel://localhost.example.com/index.html", false},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(richiesta_ammessa(c.principale, c.origine, c.documento), c.ammessa)
        << c.principale << " " << c.origine << " " << c.documento;
  }
}

// nome_da_percorso needs a leading "/" and one segment, then percent-decodes it, "%3A" and "%7C"
// giving ":" and "|"; an encoded "/" or control character, or a "%" without two hex digits, gives
// no name, "/" alone gives the empty name, and a decoded trailing space is kept.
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

// The content type picks the reading: JSON and text types parse the body as JSON into valore, an
// empty type and body give a null valore, and octet-stream, with anything after ";" ignored, sets
// the byte flag instead.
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

  // Broken text, data after a complete object and a byte that is not UTF-8 all give the same
  // rejection text.
  for (const char *rotto : {"{non json", "{\"a\":1}x", "\xff"}) {
    auto c = leggi_carico("application/json", rotto);
    ASSERT_TRUE(std::holds_alternative<Rifiuto>(c)) << rotto;
    EXPECT_EQ(std::get<Rifiuto>(c).testo, "corpo della richiesta non valido: non è JSON");
  }
}

// The envelope: four bytes of length, the JSON arguments, the raw bytes.
std::string busta(std::string_view argomenti, std::string_view byte) {
  std::string b;
  // The length goes high byte first: for "{}" the prefix is 00 00 00 02.
  auto n = static_cast<std::uint32_t>(argomenti.size());
  for (int s = 24; s >= 0; s -= 8)
    b.push_back(static_cast<char>((n >> s) & 0xFF));
  b.append(argomenti);
  b.append(byte);
  return b;
}

// In an envelope the JSON part becomes valore and the rest becomes allegato byte for byte, NUL and
// 0xFF included, while the byte flag stays false.
TEST(Canale, CaricoInBusta) {
  std::string byte("\0\xff\n{}", 5);
  auto c = leggi_carico("application/x-morvel-busta", busta(R"({"percorso":"/a"})", byte));
  ASSERT_TRUE(std::holds_alternative<Carico>(c));
  const auto &carico = std::get<Carico>(c);
  EXPECT_FALSE(carico.byte);
  EXPECT_EQ(carico.valore, json({{"percorso", "/a"}}));
  ASSERT_TRUE(carico.allegato.has_value());
  EXPECT_EQ(std::string(carico.allegato->begin(), carico.allegato->end()), byte);

  // No bytes beside the arguments is an empty attachment, not a missing one.
  auto vuota = std::get<Carico>(leggi_carico("application/x-morvel-busta", busta("{}", "")));
  EXPECT_TRUE(vuota.allegato.has_value() && vuota.allegato->empty());

  // substr(0, 5) keeps the four length bytes announcing 2 but only "{", one byte short, so it is
  // refused as truncated like a body under four bytes; a JSON array is refused just as text that
  // is not JSON.
  struct {
    const char *nome;
    std::string corpo;
    std::string atteso;
  } rotte[] = {
      {"meno di quattro byte", "\0\0\0", "corpo della richiesta non valido: busta troncata"},
      {"lunghezza oltre il corpo", busta("{}", "").substr(0, 5),
       "corpo della richiesta non valido: busta troncata"},
      {"argomenti non JSON", busta("{x", "ab"),
       "corpo della richiesta non valido: gli argomenti della busta non sono un oggetto JSON"},
      {"argomenti non oggetto", busta("[1]", "ab"),
       "corpo della richiesta non valido: gli argomenti della busta non sono un oggetto JSON"},
  };
  for (const auto &r : rotte) {
    auto esito = leggi_carico("application/x-morvel-busta", r.corpo);
    ASSERT_TRUE(std::holds_alternative<Rifiuto>(esito)) << r.nome;
    EXPECT_EQ(std::get<Rifiuto>(esito).testo, r.atteso) << r.nome;
  }
}

} // namespace
} // namespace morvel
