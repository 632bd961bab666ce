// The argument readers' failure texts, byte for byte as the page expects them,
// the bytes payload refused at the first key, and the optional readers.

#include "comando/argomenti.hpp"
#include "comune/nome_caso.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;

// Gives the what() text of an ErroreArgomenti, or an empty string when nothing throws. A reader
// that wrongly succeeds therefore fails against the non-empty expected text. Other exceptions
// escape and fail the test.
std::string errore_di(const std::function<void()> &f) {
  try {
    f();
  } catch (const ErroreArgomenti &e) {
    return e.what();
  }
  return "";
}

// One failure case: the payload, the reader call made on it and the exact text expected.
struct CasoErrore {
  const char *nome;
  json carico;
  std::function<void(const Argomenti &)> leggi;
  std::string atteso;
};

// Makes gtest print the case name rather than the raw bytes of the struct, which holds a
// std::function.
void PrintTo(const CasoErrore &caso, std::ostream *os) { *os << caso.nome; }

class ArgomentiErrori : public ::testing::TestWithParam<CasoErrore> {};

TEST_P(ArgomentiErrori, TestoEsatto) {
  const auto &caso = GetParam();
  // Each case uses the command name cmd_prova, which is why every expected text carries it.
  Argomenti a("cmd_prova", Carico::da_json(caso.carico));
  EXPECT_EQ(errore_di([&] { caso.leggi(a); }), caso.atteso) << caso.nome;
}

// The table pins down several distinctions. A non-object payload counts as a missing key. Key
// lookup is case-sensitive. A required null is a type error, not a missing key. A wrong sign or
// size is "invalid value", while a fraction is "invalid type". 4294967296 is 2^32, one past the
// u32 maximum. A bad list element is reported under the list's key.
INSTANTIATE_TEST_SUITE_P(
    Tabella, ArgomentiErrori,
    ::testing::Values(
        CasoErrore{"chiave mancante", json::object(), [](auto &a) { (void)a.testo("percorso"); },
                   "command cmd_prova missing required key percorso"},
        CasoErrore{"carico non oggetto", json::array(), [](auto &a) { (void)a.booleano("valore"); },
                   "command cmd_prova missing required key valore"},
        CasoErrore{"chiave con altre maiuscole", json{{"Percorso", "x"}},
                   [](auto &a) { (void)a.testo("percorso"); },
                   "command cmd_prova missing required key percorso"},
        CasoErrore{"testo al posto di booleano", json{{"superata", "true"}},
                   [](auto &a) { (void)a.booleano("superata"); },
                   "invalid args `superata` for command `cmd_prova`: invalid type: string "
                   "\"true\", expected a boolean"},
        CasoErrore{"nullo obbligatorio", json{{"valore", nullptr}},
                   [](auto &a) { (void)a.booleano("valore"); },
                   "invalid args `valore` for command `cmd_prova`: invalid type: null, expected "
                   "a boolean"},
        CasoErrore{"negativo per u64", json{{"posizione", -1}},
                   [](auto &a) { (void)a.u64("posizione"); },
                   "invalid args `posizione` for command `cmd_prova`: invalid value: integer "
                   "`-1`, expected u64"},
        CasoErrore{"frazione per u32", json{{"profondita", 1.5}},
                   [](auto &a) { (void)a.u32_opz("profondita"); },
                   "invalid args `profondita` for command `cmd_prova`: invalid type: floating "
                   "point `1.5`, expected u32"},
        CasoErrore{"oltre u32", json{{"profondita", 4294967296ULL}},
                   [](auto &a) { (void)a.u32_opz("profondita"); },
                   "invalid args `profondita` for command `cmd_prova`: invalid value: integer "
                   "`4294967296`, expected u32"},
        CasoErrore{"numero per testo", json{{"percorso", 5}},
                   [](auto &a) { (void)a.testo("percorso"); },
                   "invalid args `percorso` for command `cmd_prova`: invalid type: integer `5`, "
                   "expected a string"},
        CasoErrore{"lista con un numero", json{{"account", json::array({"a", 1})}},
                   [](auto &a) { (void)a.lista_testi("account"); },
                   "invalid args `account` for command `cmd_prova`: invalid type: integer `1`, "
                   "expected a string"},
        CasoErrore{"testo per lista", json{{"account", "a"}},
                   [](auto &a) { (void)a.lista_testi("account"); },
                   "invalid args `account` for command `cmd_prova`: invalid type: string \"a\", "
                   "expected a sequence"},
        CasoErrore{"testo per i64", json{{"scade", "1"}}, [](auto &a) { (void)a.i64("scade"); },
                   "invalid args `scade` for command `cmd_prova`: invalid type: string \"1\", "
                   "expected i64"}),
    nome_caso<CasoErrore>);

// A bytes payload has no keys, so the very first named read fails with its own text.
TEST(Argomenti, CaricoDiByteRifiutatoAllaPrimaChiave) {
  Argomenti a("file_leggi", Carico::da_byte());
  EXPECT_EQ(errore_di([&] { (void)a.testo("percorso"); }),
            "command file_leggi expected a value for key percorso but the IPC call used a bytes "
            "payload");
}

// The extra key is never read and causes no error. 18446744073709551615 is the u64 maximum,
// 2^64−1, and is read back exactly.
TEST(Argomenti, ValoriBuoniEFacoltativi) {
  Argomenti a("cmd", Carico::da_json(json{{"t", "x"},
                                          {"b", false},
                                          {"n", 18446744073709551615ULL},
                                          {"i", -5},
                                          {"l", json::array({"a", "b"})},
                                          {"nullo", nullptr},
                                          {"extra", 1}}));
  EXPECT_EQ(a.testo("t"), "x");
  EXPECT_FALSE(a.booleano("b"));
  EXPECT_EQ(a.u64("n"), 18446744073709551615ULL);
  EXPECT_EQ(a.i64("i"), -5);
  EXPECT_EQ(a.lista_testi("l"), (std::vector<std::string>{"a", "b"}));
  // A null value for an optional reader gives an empty result, not an error, as an absent key does
  // for u64_opz.
  EXPECT_FALSE(a.u32_opz("nullo").has_value());
  EXPECT_FALSE(a.u64_opz("assente").has_value());
  EXPECT_FALSE(a.testo_opz("nullo").has_value());
  // qualsiasi hands back the stored value as it is, null included, with no type check.
  EXPECT_EQ(a.qualsiasi("nullo"), json(nullptr));
}

} // namespace
} // namespace morvel
