// The browsers' manifests over temporary user folders.

#include "ponte_browser/manifesto_ponte.hpp"

#include "comando/corpi.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace morvel {
namespace {

namespace fs = std::filesystem;
using Nomi = std::vector<std::string>;

// The manifest as the builder must write it: two-space indent, keys in name order and no final
// newline, for the executable path used throughout these tests.
const std::string manifesto_atteso = R"({
  "allowed_origins": [
    "chrome-extension://ngjkpmaeohbdlicfaeboopchkpnlmdgc/"
  ],
  "description": "morvel — gestore dei login",
  "name": "app.morvel",
  "path": "/opt/morvel/bin/morvel",
  "type": "stdio"
})";

// Every file under `radice` with its contents.
std::map<std::string, std::string> file_sotto(const fs::path &radice) {
  // Keys are paths relative to radice, so the same layout under different temporary folders
  // compares equal. Entries that are not regular files, such as directories, are skipped.
  std::map<std::string, std::string> tutti;
  for (const auto &voce : fs::recursive_directory_iterator(radice)) {
    if (!voce.is_regular_file()) continue;
    std::ifstream f(voce.path(), std::ios::binary);
    std::stringstream contenuto;
    contenuto << f.rdbuf();
    tutti[fs::relative(voce.path(), radice).string()] = contenuto.str();
  }
  return tutti;
}

// Each test gets a fresh folder from mkdtemp under the system temp folder, and everything in it is
// removed afterwards.
class ManifestoPonte : public ::testing::Test {
protected:
  void SetUp() override {
    std::string modello = (fs::temp_directory_path() / "manifesto-XXXXXX").string();
    radice_ = ::mkdtemp(modello.data());
  }
  void TearDown() override { fs::remove_all(radice_); }
  fs::path radice_;
};

TEST_F(ManifestoPonte, TestoDelManifesto) {
  EXPECT_EQ(testo_manifesto("/opt/morvel/bin/morvel"), manifesto_atteso);
  // An executable path that is not valid UTF-8 cannot be put into JSON, so building the manifest
  // throws the JSON library's exception.
  EXPECT_THROW(testo_manifesto("/opt/\xFF/morvel"), nlohmann::json::exception);
}

TEST_F(ManifestoPonte, CartelleDallAmbiente) {
  struct Caso {
    const char *dati, *configurazione, *home;
    std::optional<fs::path> attesi_dati, attesi_configurazione;
  };
  // Arguments are the data folder, the config folder and home. An unset, empty or relative data or
  // config value falls back to .local/share or .config under home. With no home, or a relative
  // one, the fallback is nullopt, but an absolute config value still stands on its own.
  const Caso casi[] = {
      {nullptr, nullptr, "/home/a", "/home/a/.local/share", "/home/a/.config"},
      {"/x/dati", "/x/conf", "/home/a", "/x/dati", "/x/conf"},
      {"relativa", "", "/home/a", "/home/a/.local/share", "/home/a/.config"},
      {nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
      {nullptr, "/x/conf", "relativa", std::nullopt, "/x/conf"},
  };
  for (const auto &c : casi) {
    auto cartelle = cartelle_utente(c.dati, c.configurazione, c.home);
    EXPECT_EQ(cartelle.dati, c.attesi_dati);
    EXPECT_EQ(cartelle.configurazione, c.attesi_configurazione);
  }
}

TEST_F(ManifestoPonte, CollegaSoloIBrowserPresenti) {
  struct Caso {
    std::string nome;
    std::vector<std::string> browser_presenti;
    Nomi attesi;
  };
  // A browser counts as present when its folder under .config exists. For Brave the nested
  // Brave-Browser folder is needed, and the vendor folder alone is not enough. Names come back in
  // a fixed order, Chrome, Chromium, Edge, Brave, whatever order the folders were created in.
  const Caso casi[] = {
      {"nessuno", {}, {}},
      {"tutti",
       {"google-chrome", "chromium", "microsoft-edge", "BraveSoftware/Brave-Browser"},
       {"Chrome", "Chromium", "Edge", "Brave"}},
      {"solo Brave e Chromium", {"BraveSoftware/Brave-Browser", "chromium"}, {"Chromium", "Brave"}},
      {"BraveSoftware senza Brave-Browser", {"BraveSoftware"}, {}},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    fs::path home = radice_ / c.nome;
    for (const auto &b : c.browser_presenti)
      fs::create_directories(home / ".config" / b);
    auto cartelle = cartelle_utente(nullptr, nullptr, home.c_str());
    auto esito = collega_browser(cartelle, "/opt/morvel/bin/morvel");
    // Alternative 0 carries the names of the linked browsers; alternative 1 would carry an error
    // text.
    ASSERT_EQ(esito.index(), 0u);
    EXPECT_EQ(std::get<0>(esito), c.attesi);
    auto file = file_sotto(home);
    // There is one manifest per linked browser plus the central one under the data folder, and
    // every file holds the same text.
    EXPECT_EQ(file.size(), c.attesi.size() + 1);
    EXPECT_EQ(file[".local/share/morvel/app.morvel.json"], manifesto_atteso);
    for (const auto &[percorso, contenuto] : file)
      EXPECT_EQ(contenuto, manifesto_atteso);
    EXPECT_EQ(browser_collegati(cartelle), c.attesi);

    // Once more: the very same files, no leftovers.
    auto prima = file;
    // Linking a second time must rewrite in place: the same set of files with the same contents.
    ASSERT_EQ(collega_browser(cartelle, "/opt/morvel/bin/morvel").index(), 0u);
    EXPECT_EQ(file_sotto(home), prima);

    // Unlinking removes the manifests for each browser but keeps the central one under the data
    // folder.
    scollega_browser(cartelle);
    EXPECT_EQ(browser_collegati(cartelle), Nomi{});
    EXPECT_EQ(file_sotto(home).count(".local/share/morvel/app.morvel.json"), 1u);
    scollega_browser(cartelle); // nothing left to remove: still fine
  }
}

TEST_F(ManifestoPonte, CollegaRifiuta) {
  fs::path home = radice_ / "casa";
  fs::create_directories(home / ".config/chromium");
  struct Caso {
    std::string nome;
    CartelleUtente cartelle;
    std::string eseguibile;
    bool testo_esatto;
    std::string atteso;
  };
  // A file where the data folder should be.
  std::ofstream(radice_ / "occupato") << "x";
  // Without home the data folder is unknown, and the error is exactly testo_dati_utente_mancanti.
  // The other two cases only need some message: an executable path that is not UTF-8, and a data
  // folder path taken by a plain file.
  const Caso casi[] = {
      {"senza cartella dei dati", cartelle_utente(nullptr, nullptr, nullptr), "/bin/morvel", true,
       std::string(testo_dati_utente_mancanti)},
      {"percorso non UTF-8", cartelle_utente(nullptr, nullptr, home.c_str()), "/bin/\xC3", false,
       ""},
      {"cartella dei dati non creabile",
       cartelle_utente((radice_ / "occupato").c_str(), nullptr, home.c_str()), "/bin/morvel", false,
       ""},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    auto esito = collega_browser(c.cartelle, c.eseguibile);
    // Alternative 1 is the error branch; every case here must fail.
    ASSERT_EQ(esito.index(), 1u);
    if (c.testo_esatto)
      EXPECT_EQ(std::get<1>(esito), c.atteso);
    else
      EXPECT_FALSE(std::get<1>(esito).empty());
    // Nothing reaches a browser when the central manifest could not be made.
    EXPECT_EQ(browser_collegati(cartelle_utente(nullptr, nullptr, home.c_str())), Nomi{});
  }
}

// Drives the command bodies, which take the folders from the environment. Both XDG variables point
// inside radice_ and are unset at the end, because setenv affects the whole process and every
// later test.
TEST_F(ManifestoPonte, ComandiSulleCartelleDellAmbiente) {
  fs::create_directories(radice_ / "conf/microsoft-edge");
  ::setenv("XDG_DATA_HOME", (radice_ / "dati").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (radice_ / "conf").c_str(), 1);
  ContestoComando contesto;
  // None of the three commands reads any argument, so one empty object serves them all.
  Argomenti nessuno("browser_collega", Carico::da_json(nlohmann::json::object()));
  EXPECT_EQ(std::get<nlohmann::json>(corpo_browser_collega(nessuno, contesto)),
            nlohmann::json({"Edge"}));
  auto manifesto = nlohmann::json::parse(file_sotto(radice_)["dati/morvel/app.morvel.json"]);
  // The manifest points at the running executable, here the test binary, read back through
  // /proc/self/exe.
  EXPECT_EQ(manifesto["path"], fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(std::get<nlohmann::json>(corpo_browser_collegati(nessuno, contesto)),
            nlohmann::json({"Edge"}));
  EXPECT_EQ(std::get<nlohmann::json>(corpo_browser_scollega(nessuno, contesto)),
            nlohmann::json(nullptr));
  EXPECT_EQ(std::get<nlohmann::json>(corpo_browser_collegati(nessuno, contesto)),
            nlohmann::json::array());
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace morvel
