/*
 * Checks the native-messaging framing helpers. Each message gets a four-byte little-endian length
 * in front, and the test checks that this length decodes back. It checks a nesting-depth count
 * that skips brackets inside strings, and a parser that refuses input that is too deep, empty or
 * not valid UTF-8. It also checks the rewriting of a reply for the browser, which adds the
 * request's n and keeps the whole reply within the size cap.
 */
#include "ponte_browser/cornice_nativa.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

// Builds a byte string from integer values, so an expected header can hold zero bytes that would
// end a C string literal early.
std::string byte(std::initializer_list<int> valori) {
  std::string s;
  for (int v : valori)
    s += static_cast<char>(v);
  return s;
}

TEST(CorniceNativa, LunghezzaInPiccoloEndianDavantiAlTesto) {
  EXPECT_EQ(cornice_nativa(""), byte({0, 0, 0, 0}));
  EXPECT_EQ(cornice_nativa("{}"), byte({2, 0, 0, 0}) + "{}");
  // 300 is 0x012C, so the low byte 0x2C comes first, then 0x01, then two zeros.
  EXPECT_EQ(cornice_nativa(std::string(300, 'x')).substr(0, 4), byte({0x2C, 0x01, 0, 0}));
  // The cap encodes as 00 00 10 00, that is 0x100000, so massimo_messaggio_ponte is 1048576 bytes.
  EXPECT_EQ(cornice_nativa(std::string(massimo_messaggio_ponte, 'x')).substr(0, 4),
            byte({0, 0, 0x10, 0}));
  // Decoding inverts the encoding over the whole 32-bit range: the value comes back as is, even
  // one past the cap and at 0xFFFFFFFF.
  for (std::uint32_t n : {0u, 1u, 1048576u, 1048577u, 0xFFFFFFFFu}) {
    unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                          static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    EXPECT_EQ(lunghezza_cornice(b), n);
  }
}

TEST(CorniceNativa, ProfonditaContaSoloFuoriDalleStringhe) {
  EXPECT_EQ(profondita_json("1"), 0u);
  EXPECT_EQ(profondita_json(R"({"a":[{"b":[]}]})"), 4u);
  // Brackets inside a string, including one after an escaped quote, do not count, so only the
  // outer object adds a level.
  EXPECT_EQ(profondita_json(R"({"a":"[[[[\"[[["})"), 1u);
  std::string profondo(profondita_massima_ponte, '[');
  profondo += std::string(profondita_massima_ponte, ']');
  // Nesting exactly at profondita_massima_ponte parses; one more level is refused.
  EXPECT_TRUE(analizza_json_ponte(profondo));
  EXPECT_FALSE(analizza_json_ponte("[" + profondo + "]"));
  // Deep enough to break a recursive parser: refused before parsing.
  EXPECT_FALSE(analizza_json_ponte(std::string(1000000, '[')));
  EXPECT_FALSE(analizza_json_ponte("\"\xC3\""));
  EXPECT_FALSE(analizza_json_ponte(""));
}

TEST(CorniceNativa, RispostaPerIlBrowser) {
  struct Caso {
    nlohmann::json risposta;
    nlohmann::json n;
    std::string atteso;
  };
  // In the fifth case {"n":7,"v":" takes 12 bytes and "} takes 2, so a value of massimo minus 14
  // gives a reply of exactly the cap. One more byte gives the size error. The reply's own n is
  // replaced, and members come out in name order. Non-objects pass unchanged. When n alone is too
  // large, the error has no n.
  const Caso casi[] = {
      {{{"b", 1}, {"a", 2}}, 7, R"({"a":2,"b":1,"n":7})"},
      {{{"n", "suo"}}, nullptr, R"({"n":null})"},
      {"testo", 7, R"("testo")"},
      {nlohmann::json::array({1, 2}), 7, "[1,2]"},
      {{{"v", std::string(massimo_messaggio_ponte - 12 - 2, 'x')}},
       7,
       R"({"n":7,"v":")" + std::string(massimo_messaggio_ponte - 14, 'x') + "\"}"},
      {{{"v", std::string(massimo_messaggio_ponte - 13, 'x')}},
       7,
       R"({"errore":"risposta troppo grande","n":7})"},
      {std::string(massimo_messaggio_ponte, 'x'), 7,
       R"({"errore":"risposta troppo grande","n":7})"},
      {{{"a", 1}},
       std::string(massimo_messaggio_ponte, 'n'),
       R"({"errore":"risposta troppo grande"})"},
  };
  for (const auto &c : casi) {
    std::string fuori = testo_per_browser(c.risposta, c.n);
    EXPECT_LE(fuori.size(), massimo_messaggio_ponte);
    // The strings are compared only on their first 80 characters, plus their size, so a failure
    // does not print a megabyte of x.
    EXPECT_EQ(fuori.substr(0, 80), c.atteso.substr(0, 80));
    EXPECT_EQ(fuori.size(), c.atteso.size());
  }
}

} // namespace
} // namespace morvel
