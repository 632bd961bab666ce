// Where the file and folder dialogs start: never on "Recent".

#include "ospite/cartella_dialogo.hpp"

#include <gtest/gtest.h>

#include <set>

namespace morvel {
namespace {

// The cases show the preference order: the page's path when it is a folder (for a save, its parent
// folder), then the last folder used, then home, each only if e_cartella accepts it; with none,
// the empty string leaves the choice to the system.
TEST(CartellaDialogo, Iniziale) {
  const std::set<std::string> cartelle = {"/home/ada", "/home/ada/Documenti", "/media/chiave"};
  // Stands in for the file system: only the three paths in the set exist, so "/media/tolta" counts
  // as gone.
  auto e_cartella = [&](const std::string &p) { return cartelle.count(p) > 0; };
  struct Caso {
    const char *nome;
    DoveAprire dove;
    const char *attesa;
  };
  const Caso casi[] = {
      {"nothing given: the home folder", {std::nullopt, false, "", "/home/ada"}, "/home/ada"},
      {"the last folder used wins over home",
       {std::nullopt, false, "/media/chiave", "/home/ada"},
       "/media/chiave"},
      {"a last folder that has gone falls back to home",
       {std::nullopt, false, "/media/tolta", "/home/ada"},
       "/home/ada"},
      {"the page's folder wins",
       {std::string("/home/ada/Documenti"), false, "/media/chiave", "/home/ada"},
       "/home/ada/Documenti"},
      {"a save path starts in its folder",
       {std::string("/home/ada/Documenti/esportazione.csv"), true, "/media/chiave", "/home/ada"},
       "/home/ada/Documenti"},
      {"a bare save name starts in the last folder",
       {std::string("esportazione.csv"), true, "/media/chiave", "/home/ada"},
       "/media/chiave"},
      {"a file path for an open dialog is no folder",
       {std::string("/home/ada/Documenti/x.morvel"), false, "", "/home/ada"},
       "/home/ada"},
      {"no folder exists: left to the system", {std::nullopt, false, "", "/nessuna"}, ""},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(cartella_iniziale(c.dove, e_cartella), c.attesa) << c.nome;
  }
}

// A folder is remembered as given and a file by its parent; a file at the root gives "/" and a
// relative name gives the empty string.
TEST(CartellaDialogo, DaRicordare) {
  EXPECT_EQ(cartella_da_ricordare("/home/ada/Documenti", true), "/home/ada/Documenti");
  EXPECT_EQ(cartella_da_ricordare("/home/ada/Personale.morvel", false), "/home/ada");
  EXPECT_EQ(cartella_da_ricordare("/x.morvel", false), "/");
  EXPECT_EQ(cartella_da_ricordare("relativo", false), "");
}

} // namespace
} // namespace morvel
