// The path rules: place components, place paths from a table of cases, the
// parent folder, a place's presence and the failure texts.

#include "comune/cartella_prova.hpp"
#include "file/percorsi.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using prova::CartellaProva;

// The accepted names are ASCII letters, digits, dot, dash and underscore, including names made
// only of dots or starting with one; the rejected ones are the empty name, "." and "..", and names
// with a space, a separator, a colon, an asterisk or any non-ASCII byte.
TEST(Percorsi, Componenti) {
  for (const char *buono : {"a", "seg", "morvel.json", "x-1_2.kz", "...", ".nascosto", "A9"}) {
    EXPECT_TRUE(componente_valido(buono)) << buono;
  }
  for (const char *cattivo :
       {"", ".", "..", "a b", "a/b", "a\\b", "caff\xC3\xA8", "a:b", "a*", "\xEF\xBC\xA1"}) {
    EXPECT_FALSE(componente_valido(cattivo)) << cattivo;
  }
  // The string is built with an explicit length of 3 so the embedded NUL stays inside it; a plain
  // literal would stop at the NUL, and the check would see only "a".
  EXPECT_FALSE(componente_valido(std::string("a\0b", 3)));
}

// One row of the place-path table; nome becomes the suffix of the instantiated test's name.
struct CasoLuogo {
  const char *nome;
  std::string cartella;
  std::string percorso;
  std::string atteso; // the full path, or the failure text
};

// Each row expects either the joined full path or the text of the ErroreFile thrown. A place path
// may hold one or two components, and a trailing slash on the folder is not doubled ("/r/" + "a"
// gives "/r/a").
const CasoLuogo casi_luogo[] = {
    {"nome", "/r", "morvel.json", "/r/morvel.json"},
    {"cartella_e_nome", "/r", "seg/a.b-c_1.kz", "/r/seg/a.b-c_1.kz"},
    {"cartella_con_barra_finale", "/r/", "a", "/r/a"},
    {"radice", "/", "a", "/a"},
    {"tre_pezzi", "/r", "a/b/c", "Percorso non valido: a/b/c"},
    {"vuoto", "/r", "", "Percorso non valido: "},
    {"punto_punto", "/r", "..", "Percorso non valido: .."},
    {"risale", "/r", "../x", "Percorso non valido: ../x"},
    {"punto_in_cartella", "/r", "./x", "Percorso non valido: ./x"},
    {"barra_finale", "/r", "seg/", "Percorso non valido: seg/"},
    {"barra_iniziale", "/r", "/etc", "Percorso non valido: /etc"},
    {"rovescia", "/r", "a\\b", "Percorso non valido: a\\b"},
    {"non_ascii", "/r", "caff\xC3\xA8", "Percorso non valido: caff\xC3\xA8"},
    // The place path is looked at before the folder.
    {"prima_il_percorso", "relativa", "a/b/c", "Percorso non valido: a/b/c"},
    {"cartella_relativa", "relativa", "a", "La cartella deve essere un percorso assoluto."},
    {"cartella_vuota", "", "a", "La cartella deve essere un percorso assoluto."},
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's raw bytes.
void PrintTo(const CasoLuogo &caso, std::ostream *os) { *os << caso.nome; }

class Luogo : public testing::TestWithParam<CasoLuogo> {};

// percorso_nel_luogo either returns a path or throws ErroreFile; both outcomes go into one string,
// so a single table checks successes and failures alike.
TEST_P(Luogo, PercorsoNelLuogo) {
  const auto &c = GetParam();
  std::string esito;
  try {
    esito = percorso_nel_luogo(c.cartella, c.percorso);
  } catch (const ErroreFile &e) {
    esito = e.testo();
  }
  EXPECT_EQ(esito, c.atteso);
}

// The generator turns nome into the test name, so every nome must be a valid identifier and
// distinct from the others.
INSTANTIATE_TEST_SUITE_P(Casi, Luogo, testing::ValuesIn(casi_luogo),
                         [](const auto &info) { return std::string(info.param.nome); });

// Trailing and doubled slashes are ignored ("/a/b/" gives "/a"). The root and the empty path have
// no parent (nullopt), while a bare relative name has the empty string as its parent, which is a
// different answer.
TEST(Percorsi, CartellaMadre) {
  struct {
    const char *percorso;
    std::optional<std::string> madre;
  } casi[] = {
      {"/a/b", "/a"},     {"/a/b/", "/a"}, {"/a", "/"},  {"//a", "/"},    {"/", std::nullopt},
      {"", std::nullopt}, {"a", ""},       {"a/b", "a"}, {"/a//b", "/a"},
  };
  for (const auto &c : casi)
    EXPECT_EQ(cartella_madre(c.percorso), c.madre) << c.percorso;
}

// A missing place still counts as present when its parent folder exists ("manca"), but not when
// the parent is missing as well.
TEST(Percorsi, LuogoPresente) {
  CartellaProva t;
  EXPECT_TRUE(luogo_presente(t.radice()));
  EXPECT_TRUE(luogo_presente(t / "manca"));
  EXPECT_FALSE(luogo_presente(t / "manca/anche"));
  EXPECT_TRUE(luogo_presente("/"));
}

// The failure text is "<operation> non riuscita (<path>): <reason>", with the reason either given
// as text or derived from an errno by descrivi_errore.
TEST(Percorsi, TestoDiFallimento) {
  EXPECT_EQ(errore_operazione("Lettura", "/a/b", ENOENT),
            "Lettura non riuscita (/a/b): " + descrivi_errore(ENOENT));
  EXPECT_FALSE(descrivi_errore(ENOENT).empty());
  EXPECT_EQ(errore_operazione("Scrittura", "/x", "disco pieno"),
            "Scrittura non riuscita (/x): disco pieno");
}

// Anything that does not start with "/" throws, including the tilde and drive-letter forms; "/"
// alone passes.
TEST(Percorsi, CartellaAssoluta) {
  EXPECT_NO_THROW(cartella_assoluta("/"));
  for (const char *p : {"", "a/b", "./a", "~/a", "C:\\a"}) {
    EXPECT_THROW(cartella_assoluta(p), ErroreFile) << p;
  }
}

} // namespace
} // namespace morvel
