// How each kind of answer is encoded for the page: a value, file bytes (the
// NUL and a high byte survive) and a rejection, each with its status and type;
// and what cannot travel as it is, encoded without ever throwing.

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

TEST(Risposta, CioCheNonETestoNonFermaMaiIlProcesso) {
  // A value holding a name that is not UTF-8: JSON cannot carry it, and a
  // throw here would end the host with the page's call unanswered.
  Risposta valore = json::array({"/home/u/caff\xE8"});
  RispostaCodificata v;
  ASSERT_NO_THROW(v = codifica_risposta(valore));
  EXPECT_EQ(v.stato, 400);
  EXPECT_EQ(v.tipo, "text/plain; charset=utf-8");
  EXPECT_EQ(v.corpo, "Risposta non inviabile: contiene un nome che non è testo UTF-8 valido.");
  // A message quoting such a name reaches the page as text.
  auto r = codifica_risposta(Rifiuto{"Lettura non riuscita (/caff\xE8): errore"});
  EXPECT_EQ(r.corpo, "Lettura non riuscita (/caff\xEF\xBF\xBD): errore");
}

} // namespace
} // namespace morvel
