// Writing into folder places beyond the basics of the write commands: links
// planted inside a place, the modes of what is created, temporary files left
// by interrupted writes, many blocks in one call answering exactly as the
// same blocks written one by one, and a damaged block replaced in one step.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"
#include "file/luogo_aperto.hpp"
#include "file/percorsi.hpp"
#include "file/processo_prova.hpp"
#include "file/serratura_file.hpp"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::leggi;
using prova::nomi_in;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;
namespace fs = std::filesystem;

using prova::b64;

json scrivi_se(const std::string &cartella, const std::string &percorso, const std::string &dati) {
  return {{"cartella", cartella}, {"percorso", percorso}, {"dati", b64(dati)}};
}

// A place whose "seg" is a link to another folder, and whose "morvel.json"
// is a link to a private file: neither may be written through nor read.
TEST(CollegamentiNelLuogo, NonSiSeguonoMai) {
  CartellaProva t;
  scrivi(t / "privato/chiavi.txt", "segreto");
  scrivi(t / "altrove/x.kz", "estraneo");
  fs::create_directories(t / "luogo");
  fs::create_directory_symlink(t / "altrove", t / "luogo/seg");
  fs::create_symlink(t / "privato/chiavi.txt", t / "luogo/morvel.json");
  const std::string seg = t / "luogo/seg";

  struct {
    const char *nome;
    const char *comando;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"scrittura in seg", "luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "seg/a.kz", "x"),
       errore_operazione("Scrittura", seg, collegamento_nel_luogo)},
      {"molti in seg",
       "luogo_scrivi_molti",
       {{"cartella", t / "luogo"}, {"percorsi", {"seg/a.kz"}}, {"dati", {b64("x")}}},
       errore_operazione("Scrittura", seg, collegamento_nel_luogo)},
      {"lettura in seg",
       "luogo_leggi",
       {{"cartella", t / "luogo"}, {"percorso", "seg/x.kz"}},
       errore_operazione("Lettura", seg, collegamento_nel_luogo)},
      {"elenco di seg",
       "luogo_elenca",
       {{"cartella", t / "luogo"}, {"sotto", "seg"}},
       errore_operazione("Lettura della cartella", seg, collegamento_nel_luogo)},
      {"intestazione collegata",
       "luogo_leggi",
       {{"cartella", t / "luogo"}, {"percorso", "morvel.json"}},
       errore_operazione("Lettura", t / "luogo/morvel.json", collegamento_nel_luogo)},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama(c.comando, c.argomenti)), c.atteso) << c.nome;
  }
  EXPECT_EQ(nomi_in(t / "altrove"), std::vector<std::string>{"x.kz"});
  EXPECT_EQ(leggi(t / "privato/chiavi.txt"), "segreto");
}

TEST(CollegamentiNelLuogo, LaCartellaDelLuogoPuoEssereUnCollegamento) {
  CartellaProva t;
  scrivi(t / "vera/seg/a.kz", "uno");
  fs::create_directory_symlink(t / "vera", t / "scelta");
  EXPECT_EQ(
      prova::byte_di(chiama("luogo_leggi", {{"cartella", t / "scelta"}, {"percorso", "seg/a.kz"}})),
      "uno");
  EXPECT_EQ(valore(chiama("luogo_elenca", {{"cartella", t / "scelta"}, {"sotto", "seg"}})),
            json({"a.kz"}));
  EXPECT_EQ(
      valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "scelta", "seg/b.kz", "due"))),
      json(true));
  EXPECT_EQ(leggi(t / "vera/seg/b.kz"), "due");
}

// The mode bits of what a command created, with no umask in the way.
class SenzaUmask {
public:
  SenzaUmask() : prima_(::umask(0)) {}
  ~SenzaUmask() { ::umask(prima_); }

private:
  mode_t prima_;
};

mode_t modo(const std::string &percorso) {
  struct stat st;
  EXPECT_EQ(::lstat(percorso.c_str(), &st), 0) << percorso;
  return st.st_mode & 07777;
}

TEST(Permessi, CioCheSiCreaESoloDellUtente) {
  CartellaProva t;
  SenzaUmask senza;
  ASSERT_EQ(valore(chiama("file_accoda", {{"percorso", t / "a.morvel"},
                                          {"posizione", 0},
                                          {"dati", b64("MORVEL-F1\n")},
                                          {"lunghezzaVista", 0}})),
            json(true));
  ASSERT_EQ(valore(chiama("file_sostituisci", {{"percorso", t / "b.morvel"}, {"dati", b64("x")}})),
            json(true));
  ASSERT_EQ(valore(chiama("luogo_scrivi_se_non_esiste",
                          scrivi_se(t / "nuovo/luogo", "seg/a.kz", "blocco"))),
            json(true));
  ASSERT_EQ(valore(chiama("luogo_scrivi_molti", {{"cartella", t / "altro"},
                                                 {"percorsi", {"morvel.json", "seg/b.kz"}},
                                                 {"dati", {b64("{}"), b64("b")}}})),
            json(2));
  for (const auto &f : {t / "a.morvel", t / "b.morvel", t / "nuovo/luogo/seg/a.kz",
                        t / "altro/morvel.json", t / "altro/seg/b.kz"}) {
    EXPECT_EQ(modo(f), 0600u) << f;
  }
  for (const auto &c :
       {t / "nuovo", t / "nuovo/luogo", t / "nuovo/luogo/seg", t / "altro", t / "altro/seg"}) {
    EXPECT_EQ(modo(c), 0700u) << c;
  }
  // A rewrite keeps the mode the user gave the file.
  ::chmod((t / "b.morvel").c_str(), 0640);
  ASSERT_EQ(valore(chiama("file_sostituisci", {{"percorso", t / "b.morvel"}, {"dati", b64("y")}})),
            json(true));
  EXPECT_EQ(modo(t / "b.morvel"), 0640u);
}

// Sets a file's last change to `secondi` ago.
void invecchia(const std::string &percorso, int secondi) {
  struct timeval tempi[2];
  ::gettimeofday(&tempi[0], nullptr);
  tempi[0].tv_sec -= secondi;
  tempi[1] = tempi[0];
  ASSERT_EQ(::utimes(percorso.c_str(), tempi), 0);
}

TEST(TemporaneiAbbandonati, SiTolgonoAllaProssimaScritturaNellaCartella) {
  CartellaProva t;
  const std::string seg = t / "luogo/seg";
  // Left by writers killed half way, an hour ago: ours to remove.
  scrivi(seg + "/.a.kz.4242-1700000000000000000.tmp", "mezzo");
  scrivi(seg + "/.file.17-5.tmp", "mezzo");
  // A writer that started a moment ago, and one still at work an hour on.
  scrivi(seg + "/.b.kz.4243-1700000000000000001.tmp", "in corso");
  scrivi(seg + "/.c.kz.4244-1700000000000000002.tmp", "tenuto");
  // Not ours: another program's hidden file, a name of another form, a folder
  // and a link of our form.
  scrivi(seg + "/.altro.tmp", "altrui");
  scrivi(seg + "/.d.kz.12-x.tmp", "altrui");
  fs::create_directories(seg + "/.e.kz.1-2.tmp");
  fs::create_symlink(t / "fuori", seg + "/.f.kz.1-2.tmp");
  scrivi(seg + "/vecchio.kz", "un blocco");
  for (const char *nome :
       {".a.kz.4242-1700000000000000000.tmp", ".file.17-5.tmp",
        ".c.kz.4244-1700000000000000002.tmp", ".altro.tmp", ".d.kz.12-x.tmp", "vecchio.kz"}) {
    invecchia(seg + "/" + nome, 3600);
  }
  prova::Segnale pronto;
  prova::Figlio detentore([&] {
    int fd = ::open((seg + "/.c.kz.4244-1700000000000000002.tmp").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || prova_blocco(fd, true).esito != EsitoBlocco::preso) return 1;
    pronto.dai();
    ::pause();
    return 0;
  });
  ASSERT_TRUE(pronto.attendi());

  ASSERT_EQ(valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "seg/n.kz", "n"))),
            json(true));
  EXPECT_EQ(nomi_in(seg),
            (std::vector<std::string>{".altro.tmp", ".b.kz.4243-1700000000000000001.tmp",
                                      ".c.kz.4244-1700000000000000002.tmp", ".d.kz.12-x.tmp",
                                      ".e.kz.1-2.tmp", ".f.kz.1-2.tmp", "n.kz", "vecchio.kz"}));
}

TEST(TemporaneiAbbandonati, AncheAccantoAUnFileRiscritto) {
  CartellaProva t;
  scrivi(t / "r.morvel", "vecchio");
  scrivi(t / ".r.morvel.99-1.tmp", "mezzo");
  invecchia(t / ".r.morvel.99-1.tmp", 3600);
  ASSERT_EQ(valore(chiama("file_sostituisci", {{"percorso", t / "r.morvel"}, {"dati", b64("n")}})),
            json(true));
  EXPECT_EQ(nomi_in(t.radice()), std::vector<std::string>{"r.morvel"});
}

// Many blocks in one call against the same blocks one call each, over the
// same starting folder: the same answers, the same files.
struct Blocco {
  std::string percorso;
  json dati; // base64url text (valid or not)
};

struct CasoMolti {
  const char *nome;
  std::vector<Blocco> blocchi;
};

void PrintTo(const CasoMolti &c, std::ostream *os) { *os << c.nome; }

class ScriviMolti : public ::testing::TestWithParam<CasoMolti> {};

// Lays out the starting place: one block already there, a foreign file under
// a block's name, and a folder under another.
void prepara(const CartellaProva &t) {
  scrivi(t / "luogo/morvel.json", "{}");
  scrivi(t / "luogo/seg/presente.kz", "già qui");
  scrivi(t / "luogo/seg/estraneo.kz", "un file di un altro");
  fs::create_directories(t / "luogo/seg/cartella.kz");
}

// Every file under the place, with its content.
std::map<std::string, std::string> contenuto(const std::string &cartella) {
  std::map<std::string, std::string> tutto;
  for (const auto &e : fs::recursive_directory_iterator(cartella)) {
    if (e.is_regular_file()) {
      tutto[fs::relative(e.path(), cartella).string()] = leggi(e.path().string());
    }
  }
  return tutto;
}

TEST_P(ScriviMolti, RispondeComeUnoAllaVolta) {
  const auto &caso = GetParam();
  CartellaProva uno, molti;
  prepara(uno);
  prepara(molti);

  // One by one, stopping at the first rejection as a caller's loop would.
  std::uint64_t scritti = 0;
  std::optional<std::string> rifiutato;
  for (const auto &b : caso.blocchi) {
    auto r = chiama("luogo_scrivi_se_non_esiste",
                    {{"cartella", uno / "luogo"}, {"percorso", b.percorso}, {"dati", b.dati}});
    if (auto *x = std::get_if<Rifiuto>(&r)) {
      rifiutato = x->testo;
      break;
    }
    if (std::get<json>(r) == json(true)) ++scritti;
  }

  json percorsi = json::array(), dati = json::array();
  for (const auto &b : caso.blocchi) {
    percorsi.push_back(b.percorso);
    dati.push_back(b.dati);
  }
  auto r = chiama("luogo_scrivi_molti",
                  {{"cartella", molti / "luogo"}, {"percorsi", percorsi}, {"dati", dati}});
  // The texts name the place's folder; the two runs use two folders.
  if (rifiutato) {
    std::string atteso = *rifiutato;
    for (auto i = atteso.find(uno.radice()); i != std::string::npos;
         i = atteso.find(uno.radice(), i)) {
      atteso.replace(i, uno.radice().size(), molti.radice());
    }
    EXPECT_EQ(rifiuto(r), atteso);
  } else {
    EXPECT_EQ(valore(r), json(scritti));
  }
  EXPECT_EQ(contenuto(molti / "luogo"), contenuto(uno / "luogo"));
  EXPECT_EQ(nomi_in(molti / "luogo/seg"), nomi_in(uno / "luogo/seg"));
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, ScriviMolti,
    ::testing::Values(
        CasoMolti{"nessuno", {}},
        CasoMolti{"nuovi", {{"seg/a.kz", b64("a")}, {"seg/b.kz", b64("b")}, {"c.kz", b64("")}}},
        CasoMolti{"uno_gia_presente", {{"seg/a.kz", b64("a")}, {"seg/presente.kz", b64("già")}}},
        CasoMolti{"un_file_estraneo_col_nome",
                  {{"seg/estraneo.kz", b64("il vero blocco")}, {"seg/z.kz", b64("z")}}},
        CasoMolti{"una_cartella_col_nome", {{"seg/cartella.kz", b64("x")}, {"seg/y.kz", b64("y")}}},
        CasoMolti{"lo_stesso_due_volte", {{"seg/a.kz", b64("a")}, {"seg/a.kz", b64("a")}}},
        CasoMolti{"nome_non_valido_in_mezzo",
                  {{"seg/a.kz", b64("a")}, {"../fuori", b64("x")}, {"seg/b.kz", b64("b")}}},
        CasoMolti{"tre_pezzi", {{"seg/a.kz", b64("a")}, {"a/b/c", b64("x")}}},
        CasoMolti{"dati_non_validi", {{"seg/a.kz", b64("a")}, {"seg/b.kz", "a+"}}},
        CasoMolti{"nuova_sottocartella", {{"altra/a.kz", b64("a")}, {"seg/q.kz", b64("q")}}},
        CasoMolti{"sottocartella_che_e_un_file",
                  {{"seg/a.kz", b64("a")}, {"morvel.json/x", b64("x")}, {"seg/b.kz", b64("b")}}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ScriviMolti, ArgomentiDellaChiamata) {
  CartellaProva t;
  struct {
    const char *nome;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"liste di lunghezze diverse",
       {{"cartella", t / "l"}, {"percorsi", {"a", "b"}}, {"dati", {b64("a")}}},
       "invalid args `dati` for command `luogo_scrivi_molti`: invalid length 1, expected 2 "
       "elements, one for each path"},
      {"percorsi mancanti",
       {{"cartella", t / "l"}, {"dati", json::array()}},
       "command luogo_scrivi_molti missing required key percorsi"},
      {"cartella relativa",
       {{"cartella", "l"}, {"percorsi", {"a"}}, {"dati", {b64("a")}}},
       "La cartella deve essere un percorso assoluto."},
      // An argument of the wrong type stops the call before any block, as
      // for every command.
      {"dati con un numero",
       {{"cartella", t / "l"}, {"percorsi", {"a", "b"}}, {"dati", {b64("a"), 5}}},
       "invalid args `dati` for command `luogo_scrivi_molti`: invalid type: integer `5`, "
       "expected a string"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("luogo_scrivi_molti", c.argomenti)), c.atteso) << c.nome;
  }
  EXPECT_FALSE(fs::exists(t / "l"));
}

// Replacing a damaged block in a folder place: the sound copy takes the
// name in one step, private, with nothing left beside it; a path that
// leaves the place, a link or a folder under the name is refused and left
// as it was.
json sostituisci_in(const std::string &cartella, const std::string &percorso,
                    const std::string &dati) {
  return {{"cartella", cartella}, {"percorso", percorso}, {"dati", b64(dati)}};
}

TEST(SostituzioneNelLuogo, IlBloccoGuastoLasciaIlPostoAQuelloSano) {
  CartellaProva t;
  SenzaUmask senza;
  scrivi(t / "luogo/morvel.json", "{}");
  scrivi(t / "luogo/seg/a.kz", "bit cambiato");
  ::chmod((t / "luogo/seg/a.kz").c_str(), 0644);
  // A reader that opened the damaged copy keeps reading it whole: the name
  // moves to a new file, the old one is never cut and rewritten.
  int lettore = ::open((t / "luogo/seg/a.kz").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lettore, 0);
  EXPECT_EQ(valore(chiama("luogo_sostituisci", sostituisci_in(t / "luogo", "seg/a.kz", "sano"))),
            json(nullptr));
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), "sano");
  EXPECT_EQ(modo(t / "luogo/seg/a.kz"), 0600u);
  char vecchio[32] = {};
  EXPECT_EQ(::pread(lettore, vecchio, sizeof vecchio, 0), 12);
  EXPECT_EQ(std::string(vecchio), "bit cambiato");
  ::close(lettore);
  EXPECT_EQ(nomi_in(t / "luogo/seg"), std::vector<std::string>{"a.kz"});

  // A missing block, even in a missing sub-folder, is simply written.
  EXPECT_EQ(valore(chiama("luogo_sostituisci", sostituisci_in(t / "luogo", "log/b.kz", "b"))),
            json(nullptr));
  EXPECT_EQ(leggi(t / "luogo/log/b.kz"), "b");
  EXPECT_EQ(modo(t / "luogo/log"), 0700u);
  // The place folder itself may be a link: the user chose that path.
  fs::create_directory_symlink(t / "luogo", t / "scelta");
  EXPECT_EQ(valore(chiama("luogo_sostituisci", sostituisci_in(t / "scelta", "morvel.json", "[]"))),
            json(nullptr));
  EXPECT_EQ(leggi(t / "luogo/morvel.json"), "[]");
}

TEST(SostituzioneNelLuogo, NonEsceMaiDalLuogo) {
  CartellaProva t;
  scrivi(t / "privato/chiavi.txt", "segreto");
  scrivi(t / "altrove/x.kz", "estraneo");
  scrivi(t / "luogo/seg/a.kz", "guasto");
  fs::create_directories(t / "luogo/log/c.kz");
  fs::create_symlink(t / "privato/chiavi.txt", t / "luogo/seg/b.kz");
  fs::create_directory_symlink(t / "altrove", t / "luogo/att");
  const std::string luogo = t / "luogo";

  struct {
    const char *nome;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"risale", sostituisci_in(luogo, "../privato.kz", "x"), "Percorso non valido: ../privato.kz"},
      {"risale da una sottocartella", sostituisci_in(luogo, "seg/../../fuori", "x"),
       "Percorso non valido: seg/../../fuori"},
      {"assoluto", sostituisci_in(luogo, t / "privato/chiavi.txt", "x"),
       "Percorso non valido: " + (t / "privato/chiavi.txt")},
      {"tre livelli", sostituisci_in(luogo, "seg/a/b.kz", "x"), "Percorso non valido: seg/a/b.kz"},
      {"cartella relativa", sostituisci_in("luogo", "seg/a.kz", "x"),
       "La cartella deve essere un percorso assoluto."},
      {"luogo mancante", sostituisci_in(t / "manca", "seg/a.kz", "x"),
       errore_operazione("Scrittura", t / "manca", ENOENT)},
      {"il nome è un collegamento", sostituisci_in(luogo, "seg/b.kz", "x"),
       errore_operazione("Scrittura", t / "luogo/seg/b.kz", collegamento_nel_luogo)},
      {"la sottocartella è un collegamento", sostituisci_in(luogo, "att/x.kz", "x"),
       errore_operazione("Scrittura", t / "luogo/att", collegamento_nel_luogo)},
      {"il nome è una cartella", sostituisci_in(luogo, "log/c.kz", "x"),
       errore_operazione("Scrittura", t / "luogo/log/c.kz", EISDIR)},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("luogo_sostituisci", c.argomenti)), c.atteso) << c.nome;
  }
  EXPECT_EQ(leggi(t / "privato/chiavi.txt"), "segreto");
  EXPECT_EQ(nomi_in(t / "altrove"), std::vector<std::string>{"x.kz"});
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), "guasto");
  EXPECT_TRUE(fs::is_symlink(t / "luogo/seg/b.kz"));
  EXPECT_EQ(nomi_in(t / "luogo/seg"), (std::vector<std::string>{"a.kz", "b.kz"}));
  EXPECT_FALSE(fs::exists(t / "manca"));
}

// Readers never see a mixture: while the block is replaced over and over
// between two contents, every read gives one of them whole.
TEST(SostituzioneNelLuogo, UnLettoreVedeIlVecchioOIlNuovoMaiUnMiscuglio) {
  CartellaProva t;
  const std::string uno(256 * 1024, 'u');
  const std::string due(300 * 1024, 'd');
  scrivi(t / "luogo/seg/a.kz", uno);
  std::atomic<bool> fine{false};
  std::atomic<int> letture{0};
  std::atomic<int> miscugli{0};
  std::thread lettore([&] {
    while (!fine) {
      auto r = chiama("luogo_leggi", {{"cartella", t / "luogo"}, {"percorso", "seg/a.kz"}});
      std::string letto = prova::byte_di(r);
      if (letto != uno && letto != due) ++miscugli;
      ++letture;
    }
  });
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(valore(chiama("luogo_sostituisci",
                            sostituisci_in(t / "luogo", "seg/a.kz", i % 2 ? uno : due))),
              json(nullptr));
  }
  fine = true;
  lettore.join();
  EXPECT_GT(letture.load(), 0);
  EXPECT_EQ(miscugli.load(), 0);
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), uno);
  EXPECT_EQ(nomi_in(t / "luogo/seg"), std::vector<std::string>{"a.kz"});
}

// Another program holding the damaged file's lock keeps the replacement
// waiting until it lets go; then the sound copy takes the name.
TEST(SostituzioneNelLuogo, AspettaChiTieneIlFile) {
  CartellaProva t;
  scrivi(t / "luogo/seg/a.kz", "guasto");
  prova::Segnale pronto;
  prova::Figlio detentore([&] {
    int fd = ::open((t / "luogo/seg/a.kz").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || prova_blocco(fd, true).esito != EsitoBlocco::preso) return 1;
    pronto.dai();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::close(fd);
    return 0;
  });
  ASSERT_TRUE(pronto.attendi());
  auto inizio = std::chrono::steady_clock::now();
  EXPECT_EQ(valore(chiama("luogo_sostituisci", sostituisci_in(t / "luogo", "seg/a.kz", "sano"))),
            json(nullptr));
  EXPECT_GT(std::chrono::steady_clock::now() - inizio, std::chrono::milliseconds(1200));
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), "sano");
  EXPECT_EQ(detentore.attendi(), 0);
}

} // namespace
} // namespace morvel
