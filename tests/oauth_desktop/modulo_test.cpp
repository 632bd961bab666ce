// Reading one field of a form or query, and writing form bodies and query
// values, as the sign-in sends and receives them.

#include "oauth_desktop/modulo.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

struct CasoCampo {
  const char *modulo;
  const char *nome;
  std::optional<std::string> atteso;
};

TEST(CampoModulo, Tabella) {
  const CasoCampo casi[] = {
      {"a=1&b=2", "b", "2"},
      {"a=1&b=2", "c", std::nullopt},
      {"a=x+y%20z", "a", "x y z"},
      {"a=%41%4a", "a", "AJ"},
      // A "%" with fewer than two characters after it stays as it is.
      {"a=50%", "a", "50%"},
      {"a=5%4", "a", "5%4"},
      // Not hexadecimal: that piece is unusable and the next one counts.
      {"a=%zz&a=buono", "a", "buono"},
      {"a=%zz", "a", std::nullopt},
      // Bytes that are not UTF-8 make the piece unusable too.
      {"a=%ff%fe&a=ok", "a", "ok"},
      {"a=%c3%a8", "a", "è"},
      // A piece without "=" is skipped; the name must match exactly.
      {"a&a=1", "a", "1"},
      {"A=1&a=2", "a", "2"},
      {"ab=1&a=2", "a", "2"},
      {"a=", "a", ""},
      {"a==b", "a", "=b"},
      {"", "a", std::nullopt},
      {"&&a=1&&", "a", "1"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(campo_modulo(c.modulo, c.nome), c.atteso) << c.modulo << " / " << c.nome;
  }
}

TEST(CodificaModulo, SpazioPiuEPercentualiNellOrdineDato) {
  EXPECT_EQ(codifica_modulo({{"code", "4/abc def"}, {"x y", "a+b&c=d~è"}, {"vuoto", ""}}),
            "code=4%2Fabc+def&x+y=a%2Bb%26c%3Dd%7E%C3%A8&vuoto=");
  // What the loopback reads back is what was written.
  std::string testo = codifica_modulo({{"state", "s t/ä"}, {"code", "1//x+y"}});
  EXPECT_EQ(campo_modulo(testo, "state"), "s t/ä");
  EXPECT_EQ(campo_modulo(testo, "code"), "1//x+y");
}

TEST(CodificaValoreQuery, SoloNonRiservatiRestano) {
  EXPECT_EQ(codifica_valore_query("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(codifica_valore_query("consent select_account"), "consent%20select_account");
  EXPECT_EQ(codifica_valore_query("http://127.0.0.1:47391/ritorno"),
            "http%3A%2F%2F127.0.0.1%3A47391%2Fritorno");
  EXPECT_EQ(codifica_valore_query("a+b@é"), "a%2Bb%40%C3%A9");
}

} // namespace
} // namespace morvel
