// A download's safe name, and a new file that never replaces an existing one.

#include "ospite/scaricamenti.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace morvel {
namespace {

namespace fs = std::filesystem;

// The cases show that either kind of slash cuts the name to its last part and a newline is
// dropped. An empty result, or one that is only dots, becomes "download". A leftover ".bashrc"
// comes back as "_.bashrc".
TEST(Scaricamenti, NomeSicuro) {
  struct Caso {
    const char *suggerito;
    const char *atteso;
  };
  const Caso casi[] = {
      {"esportazione.json", "esportazione.json"},
      {"../../.bashrc", "_.bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b.txt", "b.txt"},
      {"ri\nga.txt", "riga.txt"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"cartella/", "download"},
  };
  for (const auto &c : casi)
    EXPECT_EQ(nome_scaricamento(c.suggerito), c.atteso) << c.suggerito;
}

TEST(Scaricamenti, NonSovrascriveMai) {
  std::string modello = (fs::temp_directory_path() / "morvel-scarica-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates the folder, so each run gets a folder of its
  // own.
  fs::path cartella = mkdtemp(modello.data());
  { std::ofstream(cartella / "dati.json") << "vecchio"; }
  // "dati.json" already exists, so a gets "(2)" before the extension. b then finds "(2)" taken and
  // gets "(3)", which holds only because each reservation creates the file it returns.
  auto a = riserva_file_nuovo(cartella, "dati.json");
  auto b = riserva_file_nuovo(cartella, "dati.json");
  // With no extension the counter goes at the end: c takes the free "LEGGIMI" and d gets "LEGGIMI
  // (2)".
  auto c = riserva_file_nuovo(cartella, "LEGGIMI");
  auto d = riserva_file_nuovo(cartella, "LEGGIMI");
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(*a, (cartella / "dati (2).json").string());
  EXPECT_EQ(*b, (cartella / "dati (3).json").string());
  EXPECT_EQ(*c, (cartella / "LEGGIMI").string());
  EXPECT_EQ(*d, (cartella / "LEGGIMI (2)").string());
  // The old file still reads "vecchio", so no reservation opened it for writing.
  std::ifstream vecchio(cartella / "dati.json");
  std::string contenuto;
  vecchio >> contenuto;
  EXPECT_EQ(contenuto, "vecchio");
  // A folder that does not exist gives an empty result; it is not created.
  EXPECT_FALSE(riserva_file_nuovo((cartella / "manca").string(), "x"));
  fs::remove_all(cartella);
}

} // namespace
} // namespace morvel
