// The UTF-8 check and the replacement of ill-formed sequences, over a table of
// well-formed and broken byte sequences.

#include "comando/testo_utf8.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvel {
namespace {

struct CasoUtf8 {
  const char *nome;
  std::string ingresso;
  bool valido;
  std::string sostituito;
};

const std::string rep = "\xEF\xBF\xBD";

const CasoUtf8 casi_utf8[] = {
    {"ascii", "abc.morvel", true, "abc.morvel"},
    {"accenti", "caff\xC3\xA8", true, "caff\xC3\xA8"},
    {"quattro_byte", "\xF0\x9F\x94\x91", true, "\xF0\x9F\x94\x91"},
    {"latin1", "caff\xE8", false, "caff" + rep},
    {"surrogato", "a\xED\xA0\x80z", false, "a" + rep + rep + rep + "z"},
    {"troppo_lungo", "\xC0\xAF", false, rep + rep},
    {"oltre_10FFFF", "\xF4\x90\x80\x80", false, rep + rep + rep + rep},
    {"troncato_in_fondo", "ab\xE2\x82", false, "ab" + rep},
    {"troncato_in_mezzo", "\xE2\x82z", false, rep + "z"},
    {"continuazione_sola", "\x80", false, rep},
};

void PrintTo(const CasoUtf8 &caso, std::ostream *os) { *os << caso.nome; }

class Utf8 : public testing::TestWithParam<CasoUtf8> {};

TEST_P(Utf8, ValiditaESostituzioni) {
  const auto &c = GetParam();
  EXPECT_EQ(utf8_valido(c.ingresso), c.valido);
  std::string s = utf8_con_sostituzioni(c.ingresso);
  EXPECT_EQ(s, c.sostituito);
  EXPECT_TRUE(utf8_valido(s));
  // What the page receives must always survive JSON encoding.
  EXPECT_NO_THROW((void)nlohmann::json(s).dump());
}

INSTANTIATE_TEST_SUITE_P(Casi, Utf8, testing::ValuesIn(casi_utf8),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace morvel
