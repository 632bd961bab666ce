// The mode choice from a table of command lines; the program path never
// counts.

#include "comune/nome_caso.hpp"
#include "ospite/modalita.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace morvel {
namespace {

struct CasoModalita {
  const char *nome;
  std::vector<const char *> argomenti; // after the program path
  Modalita attesa;
};

// Google Test finds this overload by name lookup when it prints a parameter, so a failing case
// shows only its name instead of the raw bytes of the struct.
void PrintTo(const CasoModalita &caso, std::ostream *os) { *os << caso.nome; }

class ModalitaTest : public ::testing::TestWithParam<CasoModalita> {};

TEST_P(ModalitaTest, SceglieDaiSoliArgomenti) {
  const auto &caso = GetParam();
  // Every case gets the same fixed program path as argv[0], so each case's own arguments start at
  // argv[1].
  std::vector<const char *> argv{"/usr/bin/morvel"};
  argv.insert(argv.end(), caso.argomenti.begin(), caso.argomenti.end());
  EXPECT_EQ(scegli_modalita(static_cast<int>(argv.size()), argv.data()), caso.attesa) << caso.nome;
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, ModalitaTest,
    ::testing::Values(
        CasoModalita{"nessuno", {}, Modalita::applicazione},
        CasoModalita{"estensione", {"chrome-extension://abcdef/"}, Modalita::ponte_browser},
        CasoModalita{"solo prefisso", {"chrome-extension://"}, Modalita::ponte_browser},
        CasoModalita{
            "dopo altri", {"--parent-window=0", "chrome-extension://x/"}, Modalita::ponte_browser},
        CasoModalita{"maiuscola", {"Chrome-extension://x/"}, Modalita::applicazione},
        CasoModalita{"senza seconda barra", {"chrome-extension:/x"}, Modalita::applicazione},
        CasoModalita{"troppo corto", {"chrome-extension:/"}, Modalita::applicazione},
        CasoModalita{"spazio davanti", {" chrome-extension://x"}, Modalita::applicazione},
        CasoModalita{"altro", {"--help"}, Modalita::applicazione}),
    nome_caso<CasoModalita>);

// With a count of 1 the only element is the program path. Even though it starts with the extension
// prefix, the mode stays applicazione, so argv[0] is never examined.
TEST(Modalita, IlPercorsoDelProgrammaNonContaMai) {
  const char *argv[] = {"chrome-extension://programma"};
  EXPECT_EQ(scegli_modalita(1, argv), Modalita::applicazione);
}

} // namespace
} // namespace morvel
