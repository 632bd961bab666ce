// The secret-text helpers: exact byte comparison and a wipe of the whole
// buffer, not just the visible text.

#include "ospite/testo_segreto.hpp"

#include <gtest/gtest.h>
#include <string>

namespace morvel {
namespace {

TEST(TestoSegreto, ConfrontaByteEsatti) {
  struct Caso {
    std::string a, b;
    bool uguali;
  };
  const Caso casi[] = {
      {"", "", true},
      {"p4ss", "p4ss", true},
      {"p4ss", "p4sS", false},
      {"p4ss", "p4ss ", false},
      {"p4ss", "", false},
      // A NUL inside is a byte like any other.
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {"città", "città", true},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(uguali_a_tempo_costante(c.a, c.b), c.uguali) << c.a << " / " << c.b;
  }
}

TEST(TestoSegreto, AzzeraTuttoIlBuffer) {
  std::string s(64, 'x');
  s.resize(3); // the bytes past the end still hold the old text
  const char *dati = s.data();
  azzera(s);
  EXPECT_TRUE(s.empty());
  ASSERT_EQ(s.data(), dati);
  for (std::size_t i = 0; i < 64; ++i)
    EXPECT_EQ(dati[i], '\0') << i;
}

} // namespace
} // namespace morvel
