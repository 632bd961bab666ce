// One application per data folder: the lock held until released, seen as
// taken by another process, and a folder that cannot be used.

#include "ospite/istanza_unica.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvel {
namespace {

namespace fs = std::filesystem;

struct CartellaTemporanea {
  fs::path percorso;
  CartellaTemporanea() {
    std::string modello = (fs::temp_directory_path() / "morvel-istanza-XXXXXX").string();
    percorso = mkdtemp(modello.data());
  }
  ~CartellaTemporanea() { fs::remove_all(percorso); }
};

bool presa(const IstanzaUnica::Esito &e) { return std::holds_alternative<IstanzaUnica>(e); }
bool occupata(const IstanzaUnica::Esito &e) {
  return std::holds_alternative<IstanzaUnica::Occupata>(e);
}

TEST(IstanzaUnica, UnaPerCartellaFinoAlRilascio) {
  CartellaTemporanea t;
  std::string dati = (t.percorso / "share/app.morvel.desktop").string();
  {
    auto prima = IstanzaUnica::prendi(dati);
    ASSERT_TRUE(presa(prima));
    EXPECT_TRUE(fs::is_directory(dati));
    struct stat st {};
    ASSERT_EQ(stat(dati.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The lock belongs to the open file, not the process: a second take in
    // the same process is refused too.
    EXPECT_TRUE(occupata(IstanzaUnica::prendi(dati)));
    // Another folder is another instance.
    EXPECT_TRUE(presa(IstanzaUnica::prendi((t.percorso / "altra").string())));
  }
  EXPECT_TRUE(presa(IstanzaUnica::prendi(dati)));
}

TEST(IstanzaUnica, UnAltroProcessoLaTrovaOccupataELaPrendeQuandoFinisce) {
  CartellaTemporanea t;
  std::string dati = t.percorso.string();
  int pronto[2];
  int fine[2];
  ASSERT_EQ(pipe(pronto), 0);
  ASSERT_EQ(pipe(fine), 0);
  pid_t figlio = fork();
  ASSERT_GE(figlio, 0);
  if (figlio == 0) {
    auto mia = IstanzaUnica::prendi(dati);
    char c = presa(mia) ? 'p' : 'x';
    (void)!write(pronto[1], &c, 1);
    (void)!read(fine[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(pronto[0], &c, 1), 1);
  ASSERT_EQ(c, 'p');
  EXPECT_TRUE(occupata(IstanzaUnica::prendi(dati)));
  (void)!write(fine[1], "x", 1);
  int stato = 0;
  waitpid(figlio, &stato, 0);
  // The kernel released it with the process.
  EXPECT_TRUE(presa(IstanzaUnica::prendi(dati)));
  for (int fd : {pronto[0], pronto[1], fine[0], fine[1]})
    close(fd);
}

TEST(IstanzaUnica, CartellaNonUtilizzabile) {
  CartellaTemporanea t;
  auto file = t.percorso / "un-file";
  {
    FILE *f = fopen(file.c_str(), "w");
    fclose(f);
  }
  auto esito = IstanzaUnica::prendi((file / "dentro").string());
  ASSERT_TRUE(std::holds_alternative<IstanzaUnica::Errore>(esito));
  EXPECT_NE(std::get<IstanzaUnica::Errore>(esito).testo.find("cartella dei dati non disponibile"),
            std::string::npos);
  // A link planted where the lock file goes is not followed.
  fs::create_symlink(t.percorso / "altrove", t.percorso / "istanza.lock");
  EXPECT_TRUE(std::holds_alternative<IstanzaUnica::Errore>(IstanzaUnica::prendi(t.percorso)));
  EXPECT_FALSE(fs::exists(t.percorso / "altrove"));
}

} // namespace
} // namespace morvel
