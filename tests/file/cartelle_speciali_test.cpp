// Recognising Google Drive client folders, the absent drive letters, and the
// app's own folder for Bunches under the XDG data folder.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/percorsi.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;
namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class VariabileProva {
public:
  // An empty valore removes the variable; the previous value is kept only if the variable existed.
  VariabileProva(const char *nome, std::optional<std::string> valore) : nome_(nome) {
    if (const char *v = std::getenv(nome)) prima_ = v;
    if (valore) {
      ::setenv(nome, valore->c_str(), 1);
    } else {
      ::unsetenv(nome);
    }
  }
  // Puts back exactly what was there: a variable absent before the test is unset again, not set to
  // empty. nome_ is only a pointer, so the name must outlive the object; every caller here passes
  // a literal.
  ~VariabileProva() {
    if (prima_) {
      ::setenv(nome_, prima_->c_str(), 1);
    } else {
      ::unsetenv(nome_);
    }
  }

private:
  const char *nome_;
  std::optional<std::string> prima_;
};

bool in_drive(const std::string &percorso) {
  return valore(chiama("in_cartella_google_drive", {{"percorso", percorso}})).get<bool>();
}

TEST(GoogleDrive, RiconoscimentoDelleCartelle) {
  CartellaProva t;
  fs::create_directories(t / "su/.tmp.driveupload");
  fs::create_directories(t / "giu/.tmp.drivedownload");
  scrivi(t / "finto/.tmp.driveupload", "un file, non una cartella");
  struct {
    std::string percorso;
    bool atteso;
  } casi[] = {
      {"/Users/a/Library/CloudStorage/GoogleDrive-a@b.it/Il mio Drive/x.morvel", true},
      {"/Users/a/library/cloudstorage/googledrive-a@b.it/x.morvel", false},
      {t / "su", true},
      {t / "su/a/b/c.morvel", true},
      {t / "giu/x.morvel", true},
      {t / "finto/x.morvel", false},
      {t / "altro/x.morvel", false},
      {"relativo/senza/cartella.morvel", false},
  };
  for (const auto &c : casi)
    EXPECT_EQ(in_drive(c.percorso), c.atteso) << c.percorso;
  EXPECT_EQ(rifiuto(chiama("in_cartella_google_drive", json::object())),
            "command in_cartella_google_drive missing required key percorso");
}

TEST(GoogleDrive, UnPercorsoRelativoParteDallaCartellaCorrente) {
  CartellaProva t;
  fs::create_directories(t / ".tmp.driveupload");
  auto prima = fs::current_path();
  fs::current_path(t.radice());
  // The result is kept and the working folder restored before the check, so a failing check does
  // not leave later tests working inside t.
  bool dentro = in_drive("a/b.morvel");
  fs::current_path(prima);
  EXPECT_TRUE(dentro);
}

TEST(CartelleDrive, NessunaLetteraDiUnita) {
  EXPECT_EQ(valore(chiama("cartelle_drive", json::object())), json::array());
}

TEST(CartellaTelefono, CartellaDeiDatiXdg) {
  CartellaProva t;
  {
    // Each block scopes its VariabileProva, so the variables are restored before the next block
    // starts.
    VariabileProva xdg("XDG_DATA_HOME", t / "dati");
    EXPECT_EQ(valore(chiama("cartella_telefono", json::object())),
              json(t / "dati/app.morvel.desktop/bunch"));
    // The command creates the whole chain of folders, including "dati" itself, not only the path
    // it answers.
    EXPECT_TRUE(fs::is_directory(t / "dati/app.morvel.desktop/bunch"));
    // A second call finds it there.
    EXPECT_EQ(valore(chiama("cartella_telefono", json::object())),
              json(t / "dati/app.morvel.desktop/bunch"));
  }
  {
    // A relative XDG_DATA_HOME is ignored; the home folder's default applies.
    VariabileProva xdg("XDG_DATA_HOME", std::string("relativa"));
    VariabileProva casa("HOME", t / "casa");
    EXPECT_EQ(valore(chiama("cartella_telefono", json::object())),
              json(t / "casa/.local/share/app.morvel.desktop/bunch"));
  }
  {
    scrivi(t / "un-file", "");
    // With XDG_DATA_HOME naming a regular file, creating the folder under it fails with ENOTDIR,
    // and the message names the full folder it tried to make.
    VariabileProva xdg("XDG_DATA_HOME", t / "un-file");
    std::string cartella = t / "un-file/app.morvel.desktop/bunch";
    EXPECT_EQ(rifiuto(chiama("cartella_telefono", json::object())),
              errore_operazione("Creazione della cartella", cartella, ENOTDIR));
  }
}

} // namespace
} // namespace morvel
