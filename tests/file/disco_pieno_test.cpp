// Writes on a disk that fills up half way, on a small tmpfs mounted for the
// test: a failed append leaves the replica exactly as it was (a partial frame
// would keep the disk full and sit in the file for ever), and the rewrite and
// the block write leave neither a temporary file nor a partial block. Without
// the right to mount, the tests say so and are skipped.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"
#include "file/percorsi.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::chiama;
using prova::leggi;
using prova::nomi_in;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;

using prova::b64;

// A 64 KiB tmpfs inside a temporary folder, unmounted at the end.
class DiscoPiccolo {
public:
  DiscoPiccolo() {
    radice_ = cartella_ / "disco";
    ::mkdir(radice_.c_str(), 0700);
    if (::mount("tmpfs", radice_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") ==
        0) {
      montato_ = true;
    } else {
      errore_ = std::strerror(errno);
    }
  }
  ~DiscoPiccolo() {
    if (montato_) ::umount2(radice_.c_str(), MNT_DETACH);
  }
  DiscoPiccolo(const DiscoPiccolo &) = delete;
  DiscoPiccolo &operator=(const DiscoPiccolo &) = delete;

  bool montato() const { return montato_; }
  const std::string &errore() const { return errore_; }
  std::string operator/(const std::string &relativo) const { return radice_ + "/" + relativo; }

  // Fills every byte left with one file; removing it frees them again.
  void riempi() {
    int fd = ::open((*this / "zavorra").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    char blocco[1024] = {};
    while (::write(fd, blocco, sizeof blocco) > 0) {
    }
    while (::write(fd, blocco, 1) > 0) {
    }
    ::close(fd);
  }
  void svuota() { ::unlink((*this / "zavorra").c_str()); }

private:
  prova::CartellaProva cartella_;
  std::string radice_;
  bool montato_ = false;
  std::string errore_;
};

#define RICHIEDE_IL_DISCO(d)                                                                       \
  if (!(d).montato())                                                                              \
  GTEST_SKIP() << "tmpfs non montabile qui (" << (d).errore()                                      \
               << "): la prova del disco pieno non gira"

const std::string firma = "MORVEL-F1\n";

TEST(DiscoPieno, UnAccodamentoFallitoLasciaIlFileComEra) {
  DiscoPiccolo d;
  RICHIEDE_IL_DISCO(d);
  const std::string r = d / "r.morvel";
  const std::string prima = firma + "blocco-uno" + "coda-abbandonata";
  scrivi(r, prima);
  d.riempi();
  // Much more than the page already holding the file can take.
  const std::string grande(16 * 1024, 'z');
  struct {
    const char *nome;
    std::uint64_t posizione;
  } casi[] = {
      {"in fondo", prima.size()},
      // Over an abandoned tail, which must come back too.
      {"sopra la coda", firma.size() + 10},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("file_accoda", {{"percorso", r},
                                             {"posizione", c.posizione},
                                             {"dati", b64(grande)},
                                             {"lunghezzaVista", prima.size()}})),
              errore_operazione("Scrittura", r, ENOSPC))
        << c.nome;
    EXPECT_EQ(leggi(r), prima) << c.nome;
  }
  // With room again, the same append goes through.
  d.svuota();
  EXPECT_EQ(valore(chiama("file_accoda", {{"percorso", r},
                                          {"posizione", prima.size()},
                                          {"dati", b64(grande)},
                                          {"lunghezzaVista", prima.size()}})),
            json(true));
  EXPECT_EQ(leggi(r), prima + grande);
}

TEST(DiscoPieno, RiscrittureEBlocchiNonLascianoResti) {
  DiscoPiccolo d;
  RICHIEDE_IL_DISCO(d);
  scrivi(d / "r.morvel", firma + "vecchio");
  scrivi(d / "luogo/seg/presente.kz", "già qui");
  d.riempi();
  const std::string grande(16 * 1024, 'z');

  std::string testo =
      rifiuto(chiama("file_sostituisci", {{"percorso", d / "r.morvel"}, {"dati", b64(grande)}}));
  EXPECT_EQ(testo, errore_operazione("Scrittura", d / "r.morvel", ENOSPC));
  EXPECT_EQ(leggi(d / "r.morvel"), firma + "vecchio");

  for (const char *comando : {"luogo_scrivi_se_non_esiste", "luogo_scrivi_molti"}) {
    json a{{"cartella", d / "luogo"}};
    if (std::string(comando) == "luogo_scrivi_molti") {
      a["percorsi"] = {"seg/nuovo.kz"};
      a["dati"] = {b64(grande)};
    } else {
      a["percorso"] = "seg/nuovo.kz";
      a["dati"] = b64(grande);
    }
    testo = rifiuto(chiama(comando, a));
    EXPECT_TRUE(testo.starts_with("Scrittura non riuscita (" + (d / "luogo/seg/.nuovo.kz.")))
        << comando << ": " << testo;
    EXPECT_TRUE(testo.ends_with("): " + descrivi_errore(ENOSPC))) << comando << ": " << testo;
  }
  EXPECT_EQ(nomi_in(d / "luogo/seg"), std::vector<std::string>{"presente.kz"});
  EXPECT_EQ(nomi_in(d / ""), (std::vector<std::string>{"luogo", "r.morvel", "zavorra"}));
}

} // namespace
} // namespace morvel
