// The bridge host as the browser sees it: bytes on its standard input, bytes
// on its standard output, against no application or a fake one.

#include "ponte_browser/ospite_nativo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ponte_browser/cornice_nativa.hpp"

namespace morvel {
namespace {

// What the host wrote to its output, and the value esegui_ospite_ponte returned.
struct Esecuzione {
  std::string uscita;
  int codice;
};

// Runs the host over in-memory files as its input and output.
Esecuzione esegui(const std::string &ingresso, const ApriTubo &apri) {
  // memfd_create gives anonymous in-memory files. The input is written whole and rewound, so the
  // host reads it from the start. Afterwards the output's size comes from seeking to its end, and
  // its bytes are read with pread from offset 0.
  int in = ::memfd_create("ingresso", 0), out = ::memfd_create("uscita", 0);
  EXPECT_EQ(::write(in, ingresso.data(), ingresso.size()), static_cast<ssize_t>(ingresso.size()));
  ::lseek(in, 0, SEEK_SET);
  int codice = esegui_ospite_ponte(in, out, apri);
  std::string uscita(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
  ::pread(out, uscita.data(), uscita.size(), 0);
  ::close(in);
  ::close(out);
  return {uscita, codice};
}

// Frames a JSON text the way the browser sends it.
std::string f(const std::string &json) { return cornice_nativa(json); }

// A fresh private folder for each use, so socket paths never collide. mkdtemp fills in the XXXXXX
// in place, which is why the template is a mutable string.
std::string cartella_temporanea() {
  std::string modello = (std::filesystem::temp_directory_path() / "ponte-XXXXXX").string();
  return ::mkdtemp(modello.data());
}

// With nothing listening at the path, each well-formed request gets the error chiusa with its n.
// That n is null when missing or when the message is not an object, and is kept as sent even when
// it is text. Malformed messages get an error with no n. The host exits with 0 in every case.
TEST(OspitePonte, ApplicazioneAssente) {
  const std::string cartella = cartella_temporanea();
  const std::string percorso = cartella + "/morvel-browser-nessuno";
  ApriTubo apri = [&] { return apri_tubo_ponte(percorso); };
  // pieno comes to exactly the cap: 12 bytes of prefix, filler, then the closing 2 bytes. oltre is
  // one byte more. After it the host stops, so the {} that follows gets no reply.
  std::string pieno = R"({"n":1,"x":")";
  pieno += std::string(massimo_messaggio_ponte - pieno.size() - 2, 'a') + "\"}";
  std::string oltre = R"({"x":")" + std::string(massimo_messaggio_ponte - 7, 'a') + "\"}";
  ASSERT_EQ(pieno.size(), massimo_messaggio_ponte);
  ASSERT_EQ(oltre.size(), massimo_messaggio_ponte + 1);
  struct Caso {
    std::string nome, ingresso, uscita;
  };
  const std::string chiusa_null = f(R"({"errore":"chiusa","n":null})");
  const std::string non_valido = f(R"({"errore":"messaggio non valido"})");
  // In the case of the length announced and not sent, the header says 9 bytes but only 2 follow
  // before input ends. The first message is answered and the cut one is not. Half a header
  // produces nothing at all.
  const Caso casi[] = {
      {"nulla", "", ""},
      {"con n", f(R"({"tipo":"stato","n":5})"), f(R"({"errore":"chiusa","n":5})")},
      {"senza n", f(R"({"tipo":"stato"})"), chiusa_null},
      {"non oggetto", f("[1]"), chiusa_null},
      {"n testo", f(R"({"n":"a"})"), f(R"({"errore":"chiusa","n":"a"})")},
      {"lunghezza zero", f(""), non_valido},
      {"non JSON", f("ciao"), non_valido},
      {"non UTF-8", f("\"\xFF\""), non_valido},
      {"troppo profondo", f(std::string(65, '[') + std::string(65, ']')), non_valido},
      {"due messaggi", f("{}") + f(R"({"n":2})"), chiusa_null + f(R"({"errore":"chiusa","n":2})")},
      {"esattamente il massimo", f(pieno), f(R"({"errore":"chiusa","n":1})")},
      {"uno oltre il massimo", f(oltre) + f("{}"), ""},
      {"lunghezza annunciata e non inviata", f("{}") + std::string("\x09\0\0\0{}", 6), chiusa_null},
      {"intestazione a meta", std::string("\x02\0", 2), ""},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    auto e = esegui(c.ingresso, apri);
    EXPECT_EQ(e.codice, 0);
    EXPECT_EQ(e.uscita, c.uscita);
  }
  std::filesystem::remove_all(cartella);
}

// A fake application: accepts one connection at a time and answers each line
// as `risposta(numero della connessione, riga)` says.
class AppFinta {
public:
  // What the fake app does after each line: it sends scrivi when that is not empty, then closes
  // the connection if chiudi is set.
  struct Mossa {
    std::string scrivi;
    bool chiudi = false;
  };
  using Copione = std::function<Mossa(int, const std::string &)>;

  // Binds and listens before starting the serving thread, so a host can connect as soon as the
  // constructor returns. The path gets its terminating NUL from the zeroed sockaddr_un.
  explicit AppFinta(Copione copione) : copione_(std::move(copione)) {
    cartella_ = cartella_temporanea();
    percorso_ = cartella_ + "/morvel-browser-prova";
    ascolto_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, percorso_.data(), percorso_.size());
    EXPECT_EQ(::bind(ascolto_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(ascolto_, 4), 0);
    filo_ = std::thread([this] { servi(); });
  }
  // Shutting down the listening socket makes the blocked accept fail, so servi returns and the
  // thread joins before the socket is closed and the folder removed.
  ~AppFinta() {
    ::shutdown(ascolto_, SHUT_RDWR);
    filo_.join();
    ::close(ascolto_);
    std::filesystem::remove_all(cartella_);
  }
  const std::string &percorso() const { return percorso_; }
  // Returns a copy taken under the lock, because the serving thread appends at the same time.
  std::vector<std::string> righe() {
    std::lock_guard blocco(mutex_);
    return righe_;
  }

private:
  void servi() {
    // Connections are numbered from 1 in the order they are accepted, and served one at a time:
    // the next accept waits until the current connection closes.
    for (int numero = 1;; ++numero) {
      int c = ::accept(ascolto_, nullptr, nullptr);
      if (c < 0) return;
      std::string buffer;
      char blocco[65536];
      bool aperta = true;
      while (aperta) {
        ssize_t n = ::recv(c, blocco, sizeof blocco, 0);
        // End of stream or an error ends this connection, and any partial line still in buffer is
        // dropped.
        if (n <= 0) break;
        buffer.append(blocco, static_cast<std::size_t>(n));
        // Takes every complete line out of the buffer; a CR before the LF stays in riga.
        for (auto lf = buffer.find('\n'); lf != std::string::npos; lf = buffer.find('\n')) {
          std::string riga = buffer.substr(0, lf);
          buffer.erase(0, lf + 1);
          {
            std::lock_guard blocco_righe(mutex_);
            righe_.push_back(riga);
          }
          Mossa m = copione_(numero, riga);
          // MSG_NOSIGNAL keeps a host that has already gone from raising SIGPIPE in the test
          // process.
          if (!m.scrivi.empty()) ::send(c, m.scrivi.data(), m.scrivi.size(), MSG_NOSIGNAL);
          if (m.chiudi) {
            aperta = false;
            break;
          }
        }
      }
      ::close(c);
    }
  }

  Copione copione_;
  std::string cartella_, percorso_;
  int ascolto_ = -1;
  std::thread filo_;
  std::mutex mutex_;
  std::vector<std::string> righe_;
};

// The fake app answers any request with c.riga. Objects get the request's n, 7, in place of their
// own, and a trailing CR is dropped. Strings and lists pass unchanged. Non-JSON, empty or too deep
// lines become risposta non valida, and the size is checked after n is added.
TEST(OspitePonte, RiscritturaDelleRisposte) {
  const std::string grande(massimo_messaggio_ponte, 'x');
  // With {"n":7,"v":" at 12 bytes and "} at 2, a value of massimo minus 14 makes the rewritten
  // reply exactly the cap; one more x is too large.
  const std::string adatta(massimo_messaggio_ponte - 14, 'x');
  struct Caso {
    std::string nome, riga, uscita;
  };
  const Caso casi[] = {
      {"oggetto", "{\"a\":1}\n", R"({"a":1,"n":7})"},
      {"n sostituito", "{\"n\":\"suo\",\"b\":2}\n", R"({"b":2,"n":7})"},
      {"CR LF", "{\"a\":1}\r\n", R"({"a":1,"n":7})"},
      {"testo", "\"ciao\"\n", R"("ciao")"},
      {"lista", "[1,2]\n", "[1,2]"},
      {"non JSON", "ciao\n", R"({"errore":"risposta non valida","n":7})"},
      {"riga vuota", "\n", R"({"errore":"risposta non valida","n":7})"},
      {"troppo profonda", std::string(65, '[') + std::string(65, ']') + "\n",
       R"({"errore":"risposta non valida","n":7})"},
      {"entra esatta", "{\"v\":\"" + adatta + "\"}\n", "{\"n\":7,\"v\":\"" + adatta + "\"}"},
      {"un byte oltre", "{\"v\":\"" + adatta + "x\"}\n",
       R"({"errore":"risposta troppo grande","n":7})"},
      {"enorme", "\"" + grande + grande + grande + grande + grande + grande + grande + "\"\n",
       R"({"errore":"risposta troppo grande","n":7})"},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    AppFinta app([&](int, const std::string &) { return AppFinta::Mossa{c.riga}; });
    ApriTubo apri = [&] { return apri_tubo_ponte(app.percorso()); };
    auto e = esegui(f(R"({"tipo":"x", "n":7})"), apri);
    EXPECT_EQ(e.codice, 0);
    EXPECT_EQ(e.uscita, f(c.uscita));
    // The request goes as compact JSON, members in name order.
    EXPECT_EQ(app.righe(), std::vector<std::string>{R"({"n":7,"tipo":"x"})"});
  }
}

// Each case sends two empty requests. When the app closes connection 1 without answering, the host
// sends the request once more on a new connection. That request is answered, and so is the second
// one, 3 lines in all. A final reply without LF still counts as the answer. When the app always
// closes, or answers with text that is not UTF-8, each request is seen twice, 4 lines, and comes
// back as chiusa.
TEST(OspitePonte, UnaSolaRiconnessione) {
  struct Caso {
    std::string nome;
    AppFinta::Copione copione;
    std::string uscita;
    std::size_t righe;
  };
  const Caso casi[] = {
      {"chiude la prima senza risposta",
       [](int numero, const std::string &) {
         if (numero == 1) return AppFinta::Mossa{"", true};
         return AppFinta::Mossa{"{\"ok\":true}\n"};
       },
       f(R"({"n":null,"ok":true})") + f(R"({"n":null,"ok":true})"), 3},
      {"ultima riga senza line feed",
       [](int, const std::string &) {
         return AppFinta::Mossa{"{\"ok\":1}", true};
       },
       f(R"({"n":null,"ok":1})") + f(R"({"n":null,"ok":1})"), 2},
      {"chiude sempre",
       [](int, const std::string &) {
         return AppFinta::Mossa{"", true};
       },
       f(R"({"errore":"chiusa","n":null})") + f(R"({"errore":"chiusa","n":null})"), 4},
      {"risposta non UTF-8", [](int, const std::string &) { return AppFinta::Mossa{"\"\xFF\"\n"}; },
       f(R"({"errore":"chiusa","n":null})") + f(R"({"errore":"chiusa","n":null})"), 4},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    AppFinta app(c.copione);
    ApriTubo apri = [&] { return apri_tubo_ponte(app.percorso()); };
    auto e = esegui(f("{}") + f("{}"), apri);
    EXPECT_EQ(e.codice, 0);
    EXPECT_EQ(e.uscita, c.uscita);
    EXPECT_EQ(app.righe().size(), c.righe);
  }
}

// pari_ammesso takes a peer only when its uid equals the host's own, so root is refused too. The
// name filter drops dots, spaces, slashes and the accented letter, as the example shows. An empty
// or relative socket path opens nothing.
TEST(OspitePonte, PariDiUnAltroUtenteRifiutato) {
  EXPECT_TRUE(pari_ammesso(1000, 1000));
  EXPECT_FALSE(pari_ammesso(0, 1000));
  EXPECT_FALSE(pari_ammesso(1001, 1000));
  EXPECT_EQ(filtra_nome_utente("ma.rio rossi_1-x/../é"), "mariorossi_1-x");
  EXPECT_EQ(apri_tubo_ponte(""), nullptr);
  EXPECT_EQ(apri_tubo_ponte("relativo"), nullptr);
}

} // namespace
} // namespace morvel
