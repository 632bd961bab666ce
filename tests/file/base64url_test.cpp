// The strict base64url decoder over a table of accepted and refused spellings,
// and encode-then-decode on every length up to 64 bytes.

#include "file/base64url.hpp"

#include <gtest/gtest.h>
#include <random>

namespace morvel {
namespace {

struct CasoBase64 {
  const char *nome;
  std::string testo;
  std::string atteso; // decoded bytes, when `errore` is empty
  std::string errore; // expected description, empty for success
};

// "TR" is refused because two characters carry 12 bits and only 8 make the byte: 'R' leaves 0001
// in the unused low bits, where 'Q' in "TQ" leaves 0000. "TW9yd" has 5 characters, and a remainder
// of 1 in 4 cannot end any byte sequence.
const CasoBase64 casi_base64[] = {
    {"vuoto", "", "", ""},
    {"un_byte", "TQ", "M", ""},
    {"un_byte_con_padding", "TQ==", "M", ""},
    {"due_byte", "TW8", "Mo", ""},
    {"tre_byte", "TW9y", "Mor", ""},
    {"alfabeto_url", "-_-_", "\xfb\xff\xbf", ""},
    {"solo_padding", "====", "", ""},
    {"piu", "+w", "", "carattere non valido «+» alla posizione 0"},
    {"barra", "ab/c", "", "carattere non valido «/» alla posizione 2"},
    {"padding_in_mezzo", "TQ==TQ", "", "carattere non valido «=» alla posizione 2"},
    {"spazio", "TW9 yy", "", "carattere non valido « » alla posizione 3"},
    {"byte_di_controllo", "TW\n9yy", "", "carattere non valido byte 0x0a alla posizione 2"},
    {"lunghezza", "TW9yd", "", "lunghezza non valida (5 caratteri)"},
    {"bit_finali", "TR", "", "bit finali non nulli nell'ultimo carattere"},
};

// Makes gtest print only a case's name when it fails, not the raw bytes of the struct.
void PrintTo(const CasoBase64 &caso, std::ostream *os) { *os << caso.nome; }

class Base64 : public testing::TestWithParam<CasoBase64> {};

TEST_P(Base64, Decodifica) {
  const auto &c = GetParam();
  DecodificaBase64 d = decodifica_base64url(c.testo);
  EXPECT_EQ(d.errore, c.errore);
  if (c.errore.empty()) {
    EXPECT_EQ(std::string(d.byte.begin(), d.byte.end()), c.atteso);
  } else {
    EXPECT_TRUE(d.byte.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, Base64, testing::ValuesIn(casi_base64),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(Base64, AndataERitornoSuOgniLunghezzaFinoA64) {
  // A fixed seed gives the same bytes on every run, so a failure repeats.
  std::mt19937 caso(7);
  // Lengths 0 to 64 pass through every remainder modulo 3, so each shape of final group is encoded
  // and decoded many times.
  for (std::size_t n = 0; n <= 64; ++n) {
    std::vector<std::uint8_t> dati(n);
    for (auto &b : dati)
      b = static_cast<std::uint8_t>(caso());
    std::string t = codifica_base64url(dati.data(), dati.size());
    // The encoded text must use only the URL alphabet and carry no padding.
    EXPECT_EQ(t.find_first_of("+/="), std::string::npos);
    DecodificaBase64 d = decodifica_base64url(t);
    ASSERT_EQ(d.errore, "") << n;
    EXPECT_EQ(d.byte, dati) << n;
  }
}

} // namespace
} // namespace morvel
