// The read and listing commands through the dispatcher: what they answer, what
// they refuse, and a NUL in a path that must not cut it short.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/chiamate_file.hpp"
#include "file/letture_file.hpp"
#include "file/percorsi.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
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

TEST(FileLeggi, LettureERifiuti) {
  CartellaProva t;
  // The length is given explicitly so the NUL and the 0xff byte stay in the 12-byte content.
  scrivi(t / "pieno.morvel", std::string("MORVEL-F1\n\0\xff", 12));
  scrivi(t / "vuoto.morvel", "");
  fs::create_directory(t / "cartella");
  ASSERT_EQ(::mkfifo((t / "tubo").c_str(), 0600), 0);

  EXPECT_EQ(prova::byte_di(chiama("file_leggi", {{"percorso", t / "pieno.morvel"}})),
            std::string("MORVEL-F1\n\0\xff", 12));
  EXPECT_EQ(prova::byte_di(chiama("file_leggi", {{"percorso", t / "vuoto.morvel"}})), "");

  // A missing file answers with the __non_trovato__ marker rather than an error message; every
  // other case here is a real refusal.
  struct {
    std::string percorso;
    std::string atteso;
  } casi[] = {
      {t / "manca.morvel", "__non_trovato__"},
      {"relativo.morvel", "La cartella deve essere un percorso assoluto."},
      {t / "cartella", errore_operazione("Lettura", t / "cartella", EISDIR)},
      // A FIFO would block the main thread until some writer came.
      {t / "tubo", errore_operazione("Lettura", t / "tubo", "non è un file ordinario")},
      {t / "pieno.morvel/sotto", errore_operazione("Lettura", t / "pieno.morvel/sotto", ENOTDIR)},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("file_leggi", {{"percorso", c.percorso}})), c.atteso) << c.percorso;
  }
  // A percorso of the wrong JSON type is refused by argument parsing, with the key and the command
  // named in the message.
  EXPECT_EQ(rifiuto(chiama("file_leggi", {{"percorso", 7}})),
            "invalid args `percorso` for command `file_leggi`: invalid type: integer `7`, "
            "expected a string");
}

TEST(FileLeggi, UnNulNelPercorsoNonTaglia) {
  CartellaProva t;
  scrivi(t / "a", "segreto");
  // Cut at the NUL, this path would name the file "a".
  std::string percorso = (t / "a") + std::string("\0.morvel", 8);
  // The refusal is EINVAL and names the whole path, NUL included, so nothing is read from "a".
  EXPECT_EQ(rifiuto(chiama("file_leggi", {{"percorso", percorso}})),
            errore_operazione("Lettura", percorso, EINVAL));
}

// A file beyond 1 GiB (here a sparse one, which takes no disk) is refused
// before a byte is read: copied whole into the page, it would exhaust the web
// process's memory and kill the page.
TEST(Letture, OltreUnGiBRifiutato) {
  CartellaProva t;
  const std::string grande = t / "luogo/grande.morvel";
  scrivi(grande, "");
  // 2^30 + 1 = 1,073,741,825 bytes: one byte over 1 GiB.
  ASSERT_EQ(::truncate(grande.c_str(), (off_t{1} << 30) + 1), 0);
  const std::string atteso =
      "Lettura non riuscita (" + grande + "): file troppo grande (oltre 1 GiB)";
  EXPECT_EQ(rifiuto(chiama("file_leggi", {{"percorso", grande}})), atteso);
  // The same bound applies when the file is reached through a luogo folder and a relative
  // percorso.
  EXPECT_EQ(
      rifiuto(chiama("luogo_leggi", {{"cartella", t / "luogo"}, {"percorso", "grande.morvel"}})),
      atteso);
}

// The bound itself, and a file that grows past it while it is read.
TEST(Letture, LeggiTuttoFinoAlLimite) {
  CartellaProva t;
  struct {
    std::size_t dimensione;
    int esito;
  } casi[] = {{0, 0}, {1, 0}, {100, 0}, {101, EFBIG}, {70'000, EFBIG}};
  // With a bound of 100, a file of exactly 100 bytes is read whole and one of 101 gives EFBIG; on
  // EFBIG the buffer is left empty.
  for (const auto &c : casi) {
    scrivi(t / "f", std::string(c.dimensione, 'x'));
    Descrittore d(apri(t / "f", O_RDONLY));
    std::vector<std::uint8_t> dati;
    EXPECT_EQ(leggi_tutto(d.fd(), dati, 100), c.esito) << c.dimensione;
    EXPECT_EQ(dati.size(), c.esito == 0 ? c.dimensione : 0u) << c.dimensione;
  }
  // From a position, the bound and the buffer are what is left to read,
  // not the whole file.
  scrivi(t / "f", std::string(70'000, 'x'));
  // From 69,950 there are 50 bytes left and from 69,900 exactly 100, both within the bound; from
  // 69,899 there are 101, so EFBIG; at 70,000 nothing is left and the answer is an empty success.
  struct {
    off_t da;
    std::size_t letti;
    int esito;
  } seguiti[] = {{69'950, 50, 0}, {69'900, 100, 0}, {69'899, 0, EFBIG}, {70'000, 0, 0}};
  for (const auto &c : seguiti) {
    Descrittore d(apri(t / "f", O_RDONLY));
    ASSERT_EQ(::lseek(d.fd(), c.da, SEEK_SET), c.da);
    std::vector<std::uint8_t> dati;
    EXPECT_EQ(leggi_tutto(d.fd(), dati, 100), c.esito) << c.da;
    EXPECT_EQ(dati.size(), c.letti) << c.da;
    // A capacity of at most 101 shows the buffer is sized from the bytes left after the position,
    // not from the 70,000-byte file.
    EXPECT_LE(dati.capacity(), 101u) << c.da;
  }
  // A FIFO says it holds nothing, then brings more than the bound.
  ASSERT_EQ(::mkfifo((t / "tubo").c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs in its own
  // thread and meets the open below.
  std::thread scrittore([&] {
    Descrittore w(apri(t / "tubo", O_WRONLY));
    std::string tanto(300, 'y');
    (void)scrivi_tutto(w.fd(), reinterpret_cast<const std::uint8_t *>(tanto.data()), tanto.size());
  });
  Descrittore r(apri(t / "tubo", O_RDONLY));
  std::vector<std::uint8_t> dati;
  // The FIFO's reported size is 0, so only the bound stops the read: 300 bytes arrive against a
  // limit of 100.
  EXPECT_EQ(leggi_tutto(r.fd(), dati, 100), EFBIG);
  EXPECT_TRUE(dati.empty());
  r.chiudi();
  scrittore.join();
}

TEST(LuogoLeggi, PresenzaDelLuogo) {
  CartellaProva t;
  scrivi(t / "luogo/seg/a.kz", "blocco");
  // A luogo folder that is missing while its parent exists answers __non_trovato__, as a place not
  // created yet; only when the parent is missing too is it an error. "a/b/c" is refused even with
  // a relative cartella, so the percorso is checked before the folder.
  struct {
    const char *nome;
    std::string cartella;
    std::string percorso;
    std::string atteso; // bytes as text, or the rejection
    bool byte;
  } casi[] = {
      {"trovato", t / "luogo", "seg/a.kz", "blocco", true},
      {"manca_il_file", t / "luogo", "seg/b.kz", "__non_trovato__", false},
      {"manca_la_cartella_non_la_madre", t / "nuovo", "morvel.json", "__non_trovato__", false},
      {"mancano_entrambe", t / "nuovo/nuovo", "morvel.json",
       "Cartella non trovata: " + (t / "nuovo/nuovo"), false},
      {"percorso_prima_della_cartella", "relativa", "a/b/c", "Percorso non valido: a/b/c", false},
      {"cartella_relativa", "relativa", "a", "La cartella deve essere un percorso assoluto.",
       false},
      {"sottocartella_come_file", t / "luogo", "seg",
       errore_operazione("Lettura", t / "luogo/seg", EISDIR), false},
  };
  for (const auto &c : casi) {
    auto r = chiama("luogo_leggi", {{"cartella", c.cartella}, {"percorso", c.percorso}});
    if (c.byte) {
      EXPECT_EQ(prova::byte_di(r), c.atteso) << c.nome;
    } else {
      EXPECT_EQ(rifiuto(r), c.atteso) << c.nome;
    }
  }
}

TEST(LuogoElenca, RegoleDiSalto) {
  CartellaProva t;
  scrivi(t / "luogo/seg/b.kz", "");
  scrivi(t / "luogo/seg/a.kz", "");
  scrivi(t / "luogo/seg/.nascosto", "");
  scrivi(t / "luogo/seg/.a.kz.1-2.tmp", "");
  // The name ends in a lone \xE8 byte, which is not valid UTF-8 by itself, and is expected to be
  // skipped.
  scrivi(t / std::string("luogo/seg/caff\xE8"), "");
  fs::create_directories(t / "luogo/seg/dentro");
  fs::create_symlink(t / "luogo/seg/a.kz", t / "luogo/seg/collegamento");
  fs::create_symlink(t / "luogo/seg/dentro", t / "luogo/seg/alla-cartella");
  ASSERT_EQ(::mkfifo((t / "luogo/seg/tubo").c_str(), 0600), 0);
  // A Unix socket bound to a path leaves a socket file there, one more kind of entry the listing
  // must skip.
  int presa = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(presa, 0);
  sockaddr_un indirizzo{};
  indirizzo.sun_family = AF_UNIX;
  std::string via = t / "luogo/seg/presa";
  // sun_path must hold the path and its terminating NUL, hence the strict less-than.
  ASSERT_LT(via.size(), sizeof(indirizzo.sun_path));
  std::memcpy(indirizzo.sun_path, via.c_str(), via.size() + 1);
  ASSERT_EQ(::bind(presa, reinterpret_cast<sockaddr *>(&indirizzo), sizeof(indirizzo)), 0);
  ::close(presa);

  auto r = valore(chiama("luogo_elenca", {{"cartella", t / "luogo"}, {"sotto", "seg"}}));
  auto nomi = r.get<std::vector<std::string>>();
  // Listing order is not specified, so the names are sorted before comparing; only the two
  // regular, visible files remain.
  std::sort(nomi.begin(), nomi.end());
  EXPECT_EQ(nomi, (std::vector<std::string>{"a.kz", "b.kz"}));
}

TEST(LuogoElenca, CartelleMancantiERifiuti) {
  CartellaProva t;
  scrivi(t / "luogo/seg", "un file, non una cartella");
  // A missing sotto, or a missing luogo whose parent exists, lists as empty (rifiuto shows it as
  // <valore []>); sotto must be a single name, so ".", "" and "a/b" are refused, and it is checked
  // before the cartella, as "prima_sotto" shows.
  struct {
    const char *nome;
    std::string cartella;
    std::string sotto;
    std::string atteso;
  } casi[] = {
      {"sotto_manca", t / "luogo", "del", "<valore []>"},
      {"luogo_manca_madre_no", t / "nuovo", "seg", "<valore []>"},
      {"mancano_entrambe", t / "nuovo/nuovo", "seg",
       "Cartella non trovata: " + (t / "nuovo/nuovo")},
      {"sotto_punto", t / "luogo", ".", "Sottocartella non valida: ."},
      {"sotto_vuoto", t / "luogo", "", "Sottocartella non valida: "},
      {"sotto_con_barra", t / "luogo", "a/b", "Sottocartella non valida: a/b"},
      {"prima_sotto", "relativa", "..", "Sottocartella non valida: .."},
      {"cartella_relativa", "relativa", "seg", "La cartella deve essere un percorso assoluto."},
      {"sotto_e_un_file", t / "luogo", "seg",
       errore_operazione("Lettura della cartella", t / "luogo/seg", ENOTDIR)},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("luogo_elenca", {{"cartella", c.cartella}, {"sotto", c.sotto}})),
              c.atteso)
        << c.nome;
  }
}

TEST(FileMorvelIn, NomiOrdinatiPerByte) {
  CartellaProva t;
  for (const char *n : {"b.morvel", "B.morvel", "a.morvel", ".morvel", "x.MORVEL", "y.morvel.bak",
                        "\xC3\xA8.morvel"}) {
    scrivi(t / n, "");
  }
  scrivi(t / "altrove/vero.morvel", "");
  fs::create_directory(t / "cartella.morvel");
  fs::create_symlink(t / "altrove/vero.morvel", t / "collegato.morvel");
  fs::create_symlink(t / "manca", t / "rotto.morvel");

  // Order is by byte: '.' (0x2E) before 'B' (0x42) before 'a' (0x61), and the two-byte è (0xC3
  // 0xA8) last. The suffix is matched with its case, a link to a file counts, while a directory, a
  // broken link and a file in a subfolder do not.
  auto nomi = valore(chiama("file_morvel_in", {{"cartella", t.radice()}}))["trovati"];
  EXPECT_EQ(nomi, json({".morvel", "B.morvel", "a.morvel", "b.morvel", "collegato.morvel",
                        "\xC3\xA8.morvel"}));

  // A missing folder answers empty lists, whereas a path that is a file is refused with ENOTDIR.
  EXPECT_EQ(valore(chiama("file_morvel_in", {{"cartella", t / "manca"}})),
            json({{"trovati", json::array()}, {"saltati", json::array()}}));
  EXPECT_EQ(rifiuto(chiama("file_morvel_in", {{"cartella", "x"}})),
            "La cartella deve essere un percorso assoluto.");
  scrivi(t / "file", "");
  EXPECT_EQ(rifiuto(chiama("file_morvel_in", {{"cartella", t / "file"}})),
            errore_operazione("Lettura della cartella", t / "file", ENOTDIR));
}

TEST(LuogoSottocartelleMorvel, CartelleConIntestazione) {
  CartellaProva t;
  scrivi(t / "b/morvel.json", "{}");
  scrivi(t / "a/morvel.json", "{}");
  scrivi(t / ".nascosta/morvel.json", "{}");
  scrivi(t / "senza/altro.json", "{}");
  fs::create_directories(t / "finta/morvel.json");
  scrivi(t / std::string("caff\xE8/morvel.json"), "{}");
  fs::create_directory_symlink(t / "a", t / "collegata");

  // Folders holding a regular file morvel.json count, hidden ones and links to folders included; a
  // morvel.json that is a directory does not, nor the folder named with the lone \xE8 byte.
  EXPECT_EQ(valore(chiama("luogo_sottocartelle_morvel", {{"cartella", t.radice()}})),
            json({".nascosta", "a", "b", "collegata"}));
  // Unlike file_morvel_in, a missing folder here is an ENOENT refusal, not an empty answer.
  EXPECT_EQ(rifiuto(chiama("luogo_sottocartelle_morvel", {{"cartella", t / "manca"}})),
            errore_operazione("Lettura della cartella", t / "manca", ENOENT));
}

// A reader that keeps what it read asks only for what follows; the length
// and the identity tell it when the file under the path is another one or
// shorter than what it kept.
TEST(FileLeggiDa, LeggeIlSeguitoEDistingueUnFileSostituito) {
  CartellaProva t;
  std::string percorso = t / "r.morvel";
  scrivi(percorso, "MORVEL-F1\nabc");
  // Reading from 0 gives every byte and the file's length, 13.
  auto prima = file_leggi_da(percorso, 0);
  EXPECT_EQ(std::string(prima.dati.begin(), prima.dati.end()), "MORVEL-F1\nabc");
  EXPECT_EQ(prima.lunghezza, 13u);

  struct Caso {
    const char *caso;
    void (*cambia)(const std::string &);
    std::uint64_t da;
    const char *letti;
    std::uint64_t lunghezza;
    bool stesso_file;
  };
  // After truncation to 11, a read from 13 gives no bytes and a length below the 13 already kept,
  // telling the reader the file shrank; the last case keeps the same bytes yet changes identity.
  const Caso casi[] = {
      {"nothing changed", [](const std::string &) {}, 10, "abc", 13, true},
      {"appended in place",
       [](const std::string &p) {
         int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "def", 3), 3);
         ::close(fd);
       },
       13, "def", 16, true},
      {"truncated in place", [](const std::string &p) { ASSERT_EQ(::truncate(p.c_str(), 11), 0); },
       13, "", 11, true},
      {"replaced by a rename with the same bytes",
       [](const std::string &p) {
         scrivi(p + ".nuovo", "MORVEL-F1\nabc");
         fs::rename(p + ".nuovo", p);
       },
       10, "abc", 13, false},
  };
  for (const auto &c : casi) {
    // Each round puts a fresh file in place by rename, so base.identita belongs to that round's
    // file and earlier changes do not carry over.
    scrivi(percorso + ".base", "MORVEL-F1\nabc");
    fs::rename(percorso + ".base", percorso);
    auto base = file_leggi_da(percorso, 13);
    EXPECT_TRUE(base.dati.empty()) << c.caso;
    c.cambia(percorso);
    auto dopo = file_leggi_da(percorso, c.da);
    EXPECT_EQ(std::string(dopo.dati.begin(), dopo.dati.end()), c.letti) << c.caso;
    EXPECT_EQ(dopo.lunghezza, c.lunghezza) << c.caso;
    EXPECT_EQ(dopo.identita == base.identita, c.stesso_file) << c.caso;
  }
}

TEST(FileLeggiDa, RispostaDelComando) {
  CartellaProva t;
  scrivi(t / "r.morvel", "MORVEL-F1\nabc");
  struct stat st;
  ASSERT_EQ(::stat((t / "r.morvel").c_str(), &st), 0);
  // The identity is the device and inode numbers joined by a colon.
  std::string testa = "{\"lunghezza\":13,\"identita\":\"" + std::to_string(st.st_dev) + ":" +
                      std::to_string(st.st_ino) + "\"}";
  // The answer is a 4-byte big-endian header length, here under 256 so three zero bytes come
  // first, then the JSON header, then the bytes from position 11, "bc".
  std::string attesa = std::string(3, '\0') + static_cast<char>(testa.size()) + testa + "bc";
  EXPECT_EQ(
      prova::byte_di(chiama("file_leggi_da", {{"percorso", t / "r.morvel"}, {"posizione", 11}})),
      attesa);
  EXPECT_EQ(rifiuto(chiama("file_leggi_da", {{"percorso", t / "manca.morvel"}, {"posizione", 0}})),
            non_trovato);
  EXPECT_EQ(rifiuto(chiama("file_leggi_da", {{"percorso", "r.morvel"}, {"posizione", 0}})),
            "La cartella deve essere un percorso assoluto.");
  // A negative position is refused; only the presence of a message is checked.
  EXPECT_FALSE(
      rifiuto(chiama("file_leggi_da", {{"percorso", t / "r.morvel"}, {"posizione", -1}})).empty());
}

} // namespace
} // namespace morvel
