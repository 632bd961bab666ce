// How each kind of answer is encoded for the page: a value, file bytes (the
// NUL and a high byte survive) and a rejection, each with its status and type.

#include "comando/risposta.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;

TEST(Risposta, Codifiche) {
  auto v = codifica_risposta(json::array({"a", "b"}));
  EXPECT_EQ(v.stato, 200);
  EXPECT_EQ(v.tipo, "application/json");
  EXPECT_EQ(v.corpo, R"(["a","b"])");
  auto b = codifica_risposta(Byte{0, 255, 10});
  EXPECT_EQ(b.tipo, "application/octet-stream");
  EXPECT_EQ(b.corpo, std::string("\0\xff\n", 3));
  auto r = codifica_risposta(Rifiuto{"Lettura non riuscita"});
  EXPECT_EQ(r.stato, 400);
  EXPECT_EQ(r.corpo, "Lettura non riuscita");
}

} // namespace
} // namespace morvel
