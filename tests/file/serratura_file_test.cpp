// Writers and readers against another process that holds a replica's lock:
// waiting, giving up after the deadline, and refusing a half-written read.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"
#include "file/percorsi.hpp"
#include "file/processo_prova.hpp"
#include "file/serratura_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::Figlio;
using prova::leggi;
using prova::rifiuto;
using prova::scrivi;
using prova::secondi_da;
using prova::Segnale;
using prova::valore;
using Orologio = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Another program that opens the file and holds a lock on it for `secondi`.
// `tipo` is the lock: an open-description lock like ours, or a classic
// record lock as other programs take.
std::unique_ptr<Figlio> detentore(const std::string &percorso, double secondi, Segnale &pronto,
                                  short tipo = F_WRLCK, bool classico = false) {
  return std::make_unique<Figlio>([&, percorso, secondi, tipo, classico] {
    int fd = ::open(percorso.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return 1;
    struct flock f {};
    f.l_type = tipo;
    f.l_whence = SEEK_SET;
    if (::fcntl(fd, classico ? F_SETLK : F_OFD_SETLK, &f) != 0) return 2;
    pronto.dai();
    std::this_thread::sleep_for(std::chrono::duration<double>(secondi));
    ::close(fd);
    return 0;
  });
}

json accoda_in_fondo(const std::string &percorso, const std::string &gia, const std::string &dati) {
  auto *p = reinterpret_cast<const std::uint8_t *>(dati.data());
  return {{"percorso", percorso},
          {"posizione", gia.size()},
          {"dati", codifica_base64url(p, dati.size())},
          {"lunghezzaVista", gia.size()}};
}

TEST(Serratura, LAccodaAspettaChiLasciaDopoTreSecondi) {
  CartellaProva t;
  scrivi(t / "r.morvel", "MORVEL-F1\n");
  Segnale pronto;
  auto figlio = detentore(t / "r.morvel", 3.0, pronto);
  ASSERT_TRUE(pronto.attendi());
  auto inizio = Orologio::now();
  EXPECT_EQ(valore(chiama("file_accoda", accoda_in_fondo(t / "r.morvel", "MORVEL-F1\n", "blocco"))),
            json(true));
  double atteso = secondi_da(inizio);
  EXPECT_GT(atteso, 2.5);
  EXPECT_LT(atteso, 4.5);
  EXPECT_EQ(leggi(t / "r.morvel"), "MORVEL-F1\nblocco");
  EXPECT_EQ(figlio->attendi(), 0);
}

TEST(Serratura, LAccodaRinunciaDopoPocoPiuDiDieciSecondi) {
  CartellaProva t;
  scrivi(t / "r.morvel", "MORVEL-F1\n");
  Segnale pronto;
  auto figlio = detentore(t / "r.morvel", 11.0, pronto);
  ASSERT_TRUE(pronto.attendi());
  auto inizio = Orologio::now();
  EXPECT_EQ(rifiuto(chiama("file_accoda", accoda_in_fondo(t / "r.morvel", "MORVEL-F1\n", "x"))),
            "Il file del Bunch è occupato da un altro programma: riprova fra poco.");
  double atteso = secondi_da(inizio);
  EXPECT_GT(atteso, 10.0);
  EXPECT_LT(atteso, 10.9);
  EXPECT_EQ(leggi(t / "r.morvel"), "MORVEL-F1\n");
}

TEST(Serratura, LaSostituzioneRinunciaConIlSuoTesto) {
  CartellaProva t;
  scrivi(t / "r.morvel", "vecchio");
  Segnale pronto;
  // A classic record lock of another program keeps our writers out as well.
  auto figlio = detentore(t / "r.morvel", 11.0, pronto, F_WRLCK, true);
  ASSERT_TRUE(pronto.attendi());
  EXPECT_EQ(rifiuto(chiama("file_sostituisci", {{"percorso", t / "r.morvel"}, {"dati", "eA"}})),
            "Il file è occupato da un altro programma: riprova fra poco.");
  EXPECT_EQ(leggi(t / "r.morvel"), "vecchio");
}

TEST(Serratura, UnaLetturaERifiutataMentreUnoScrittoreTieneIlFile) {
  CartellaProva t;
  scrivi(t / "luogo/r.morvel", "MORVEL-F1\n");
  std::string percorso = t / "luogo/r.morvel";
  for (bool classico : {false, true}) {
    Segnale pronto;
    auto figlio = detentore(percorso, 30.0, pronto, F_WRLCK, classico);
    ASSERT_TRUE(pronto.attendi());
    std::string atteso = errore_operazione("Lettura", percorso, EAGAIN);
    EXPECT_EQ(rifiuto(chiama("file_leggi", {{"percorso", percorso}})), atteso) << classico;
    EXPECT_EQ(rifiuto(chiama("luogo_leggi", {{"cartella", t / "luogo"}, {"percorso", "r.morvel"}})),
              atteso)
        << classico;
    figlio.reset();
    EXPECT_EQ(prova::byte_di(chiama("file_leggi", {{"percorso", percorso}})), "MORVEL-F1\n");
  }
  // Another reader does not keep a reader out.
  Segnale pronto;
  auto lettore = detentore(percorso, 30.0, pronto, F_RDLCK);
  ASSERT_TRUE(pronto.attendi());
  EXPECT_EQ(prova::byte_di(chiama("file_leggi", {{"percorso", percorso}})), "MORVEL-F1\n");
}

TEST(Serratura, UnaDistruzioneAspettaLoScrittore) {
  CartellaProva t;
  scrivi(t / "r.morvel", "MORVEL-F1\n");
  Segnale pronto;
  auto figlio = detentore(t / "r.morvel", 0.5, pronto);
  ASSERT_TRUE(pronto.attendi());
  EXPECT_EQ(valore(chiama("file_distruggi", {{"percorso", t / "r.morvel"}})), json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(t / "r.morvel"));
}

// Another program holds a replica's lock while the page appends to it: the
// append waits on the pool, and every other command answers meanwhile,
// main-thread commands and file commands on other files alike. A read of the
// same file waits for the append before it, as the page's calls came.
TEST(Serratura, MentreUnaScritturaAspettaGliAltriComandiRispondono) {
  CartellaProva t;
  scrivi(t / "r.morvel", "MORVEL-F1\n");
  scrivi(t / "altro.morvel", "MORVEL-F1\naltro");
  Segnale pronto;
  auto figlio = detentore(t / "r.morvel", 3.0, pronto);
  ASSERT_TRUE(pronto.attendi());

  std::promise<Risposta> accoda;
  auto accodata = accoda.get_future();
  ASSERT_TRUE(smista_comando("file_accoda",
                             Carico::da_json(accoda_in_fondo(t / "r.morvel", "MORVEL-F1\n", "b")),
                             {}, [&](Risposta r) { accoda.set_value(std::move(r)); }));
  // The dispatcher came back at once, without the answer: nothing waited on
  // the calling thread.
  EXPECT_EQ(accodata.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  std::promise<Risposta> stesso;
  auto letto_dopo = stesso.get_future();
  ASSERT_TRUE(smista_comando("file_leggi", Carico::da_json({{"percorso", t / "r.morvel"}}), {},
                             [&](Risposta r) { stesso.set_value(std::move(r)); }));

  EXPECT_EQ(valore(chiama("google_rinnovo_disponibile", json::object())), json(true));
  EXPECT_EQ(prova::byte_di(chiama("file_leggi", {{"percorso", t / "altro.morvel"}})),
            "MORVEL-F1\naltro");
  EXPECT_EQ(valore(chiama("luogo_scrivi_se_non_esiste",
                          {{"cartella", t / "luogo"}, {"percorso", "a.kz"}, {"dati", "eA"}})),
            json(true));
  // All of that while the append still waited for the other program.
  EXPECT_EQ(accodata.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(letto_dopo.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  EXPECT_EQ(valore(accodata.get()), json(true));
  // Queued behind the append: it sees the appended byte, never the other
  // program's lock nor half a write.
  EXPECT_EQ(prova::byte_di(letto_dopo.get()), "MORVEL-F1\nb");
  EXPECT_EQ(figlio->attendi(), 0);
}

// A replica path that is a link, swapped to another file while the rewrite
// waits for the lock: the rewrite checks and replaces the file the path named
// when it began, and never the other one, which nobody checked.
TEST(Serratura, UnCollegamentoCambiatoDuranteLaRiscritturaNonLaDevia) {
  CartellaProva t;
  scrivi(t / "a.morvel", "vecchio");
  scrivi(t / "b.morvel", "intatto");
  fs::create_symlink(t / "a.morvel", t / "replica.morvel");
  Segnale pronto;
  auto figlio = detentore(t / "a.morvel", 1.5, pronto);
  ASSERT_TRUE(pronto.attendi());

  std::promise<Risposta> esito;
  auto risposta = esito.get_future();
  ASSERT_TRUE(smista_comando(
      "file_sostituisci",
      Carico::da_json(
          {{"percorso", t / "replica.morvel"}, {"dati", "bnVvdm8"}, {"lunghezzaVista", 7}}),
      {}, [&](Risposta r) { esito.set_value(std::move(r)); }));
  // Once the rewrite waits for the lock on a.morvel, the link turns to b.morvel.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::create_symlink(t / "b.morvel", t / "nuovo-collegamento");
  fs::rename(t / "nuovo-collegamento", t / "replica.morvel");

  EXPECT_EQ(valore(risposta.get()), json(true));
  EXPECT_EQ(leggi(t / "a.morvel"), "nuovo");
  EXPECT_EQ(leggi(t / "b.morvel"), "intatto");
  EXPECT_TRUE(fs::is_symlink(t / "replica.morvel"));
  EXPECT_EQ(figlio->attendi(), 0);
}

} // namespace
} // namespace morvel
