// The Bunch search: its depth, what it finds and what it skips, bad folders,
// and the cap on the entries looked at. Names that are not text: in
// nomi_non_testo_test.cpp.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/cerca_bunch.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

const std::string firma = "MORVEL-F1\n";

std::vector<std::string> cerca(const std::string &cartella, json profondita = nullptr) {
  json a{{"cartella", cartella}};
  if (!profondita.is_null()) a["profondita"] = profondita;
  return valore(chiama("cerca_bunch", a))["trovati"].get<std::vector<std::string>>();
}

TEST(CercaBunch, Profondita) {
  CartellaProva t;
  // One Bunch at each level from 0 to 13.
  std::string cartella = t.radice();
  for (int livello = 0; livello <= 13; ++livello) {
    scrivi(cartella + "/l" + std::to_string(livello) + ".morvel", "");
    cartella += "/d";
  }
  struct {
    json profondita;
    std::size_t trovati;
  } casi[] = {{nullptr, 7}, {0, 1}, {3, 4}, {12, 13}, {50, 13}};
  for (const auto &c : casi) {
    auto hits = cerca(t.radice(), c.profondita);
    EXPECT_EQ(hits.size(), c.trovati) << c.profondita;
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end()));
  }
  EXPECT_EQ(rifiuto(chiama("cerca_bunch", {{"cartella", t.radice()}, {"profondita", -1}})),
            "invalid args `profondita` for command `cerca_bunch`: invalid value: integer `-1`, "
            "expected u32");
}

TEST(CercaBunch, CosaTrovaECosaSalta) {
  CartellaProva t;
  scrivi(t / "qualsiasi.dat", firma + "resto");
  scrivi(t / "nome.morvel", "non un contenitore");
  scrivi(t / "corto", "MORVEL-F1");
  scrivi(t / "quasi.txt", "MORVEL-F2\nlungo abbastanza");
  scrivi(t / "B.morvel", "");
  scrivi(t / "sotto/dentro.bin", firma);
  scrivi(t / ".nascosto.morvel", firma);
  scrivi(t / ".nascosta/a.morvel", firma);
  scrivi(t / "node_modules/a.morvel", firma);
  scrivi(t / "Foto.photoslibrary/a.morvel", "");
  scrivi(t / "X.app/a.morvel", "");
  scrivi(t / "Y.bundle/a.morvel", "");
  scrivi(t / "Z.framework/a.morvel", "");
  scrivi(t / "Maiuscole.APP/a.morvel", "");
  fs::create_directory(t / "cartella.morvel");
  scrivi(t / "fuori/lontano.morvel", firma);
  fs::create_symlink(t / "fuori/lontano.morvel", t / "collegato.morvel");
  fs::create_directory_symlink(t / "fuori", t / "collegata");
  // Never opened: reading a FIFO would hang the main thread. Its name alone
  // still makes it a hit.
  ASSERT_EQ(::mkfifo((t / "tubo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((t / "tubo.morvel").c_str(), 0600), 0);

  EXPECT_EQ(cerca(t.radice()), (std::vector<std::string>{
                                   t / "B.morvel",
                                   t / "Maiuscole.APP/a.morvel",
                                   t / "fuori/lontano.morvel",
                                   t / "nome.morvel",
                                   t / "qualsiasi.dat",
                                   t / "sotto/dentro.bin",
                                   t / "tubo.morvel",
                               }));
}

TEST(CercaBunch, CartelleNonValide) {
  CartellaProva t;
  scrivi(t / "file", "");
  for (std::string c : {std::string("relativa"), std::string(""), t / "manca", t / "file"}) {
    EXPECT_EQ(rifiuto(chiama("cerca_bunch", {{"cartella", c}})), "Cartella non valida: " + c);
  }
  // The chosen folder itself may be a link.
  fs::create_directory_symlink(t.radice(), t / "collegamento");
  EXPECT_EQ(valore(chiama("cerca_bunch", {{"cartella", t / "collegamento"}})),
            json({{"trovati", json::array()}, {"saltati", json::array()}}));
}

void crea_vuoti(const std::string &cartella, int da, int a) {
  for (int i = da; i < a; ++i) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "/%06d.morvel", i);
    int fd = ::open((cartella + nome).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
}

TEST(CercaBunch, TettoDiCinquantamilaVoci) {
  CartellaProva t;
  scrivi(t / "h.morvel", "");
  fs::create_directory(t / "molti");
  // Entries seen: "h.morvel", "molti" and the files in "molti".
  crea_vuoti(t / "molti", 0, 49'998);
  auto tutti = cerca(t.radice());
  EXPECT_EQ(tutti.size(), 49'999u);
  EXPECT_TRUE(std::is_sorted(tutti.begin(), tutti.end()));

  // Two more entries pass the cap: the search stops where it is and answers
  // what it found, without an error.
  crea_vuoti(t / "molti", 49'998, 50'000);
  auto parziali = cerca(t.radice());
  EXPECT_EQ(parziali.size(), 49'999u);
  EXPECT_NE(std::find(parziali.begin(), parziali.end(), t / "h.morvel"), parziali.end());
}

// A big folder's files are opened by several threads at once: the answer is
// still the one file-by-file reading gives, and a FIFO among them is skipped.
TEST(CercaBunch, UnaCartellaGrandeDaIGliStessiColpi) {
  CartellaProva t;
  fs::create_directory(t / "grande");
  std::vector<std::string> attesi;
  for (int i = 0; i < 1000; ++i) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "/%04d.%s", i, i % 11 == 0 ? "morvel" : "dat");
    std::string percorso = t / "grande" + nome;
    if (i % 13 == 0) {
      ASSERT_EQ(::mkfifo(percorso.c_str(), 0600), 0);
    } else {
      scrivi(percorso, i % 7 == 0 ? firma : i % 5 == 0 ? firma.substr(0, 9) : "altro testo");
    }
    if (i % 11 == 0 || (i % 7 == 0 && i % 13 != 0)) attesi.push_back(percorso);
  }
  EXPECT_EQ(cerca(t.radice()), attesi);
}

// The helper threads are kept from one big folder to the next: every folder,
// big or small, after another one or not, still answers by what its files
// begin with, and a file shorter than the signature is never a hit.
TEST(CercaBunch, CartelleGrandiEPiccoleInFila) {
  struct {
    const char *contenuto;
    bool colpisce;
  } casi[] = {
      {"", false},
      {"MORVEL-F1", false},
      {"MORVEL-F1\n", true},
      {"MORVEL-F1\nresto", true},
      {"MORVEL-F2\n", false},
      {"altro testo lungo", false},
  };
  CartellaProva t;
  std::vector<std::string> attesi;
  // Big (above the size handed to helpers) and small folders, in turn.
  // Big folders of different sizes call for one, two or three helpers.
  const int file_per_cartella[] = {70, 3, 130, 0, 5, 300, 200};
  for (std::size_t c = 0; c < std::size(file_per_cartella); ++c) {
    std::string cartella = t / ("c" + std::to_string(c));
    fs::create_directory(cartella);
    for (int i = 0; i < file_per_cartella[c]; ++i) {
      const auto &caso = casi[(i + c) % std::size(casi)];
      std::string percorso = cartella + "/" + std::to_string(i) + ".dat";
      scrivi(percorso, caso.contenuto);
      if (caso.colpisce) attesi.push_back(percorso);
    }
  }
  std::sort(attesi.begin(), attesi.end());
  EXPECT_EQ(cerca(t.radice()), attesi);
}

// Cut short by the cap inside a big folder, the search answers the hits in
// the order the folder lists them, up to the last entry it looked at.
TEST(CercaBunch, IlTettoInUnaCartellaGrandeTieneLOrdineDellElenco) {
  CartellaProva t;
  fs::create_directory(t / "molti");
  for (int i = 0; i < 50'005; ++i) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "/%06d.dat", i);
    int fd = ::open((t / "molti" + nome).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, firma.data(), firma.size()), static_cast<ssize_t>(firma.size()));
    ::close(fd);
  }
  // Entries seen: "molti", then its files in the order they are listed.
  std::vector<std::string> attesi;
  for (const auto &e : fs::directory_iterator(t / "molti")) {
    if (attesi.size() == 49'999) break;
    attesi.push_back(e.path().string());
  }
  EXPECT_EQ(cerca(t.radice()), attesi);
}

} // namespace
} // namespace morvel
