// The application's end of the bridge over a real socket in a temporary
// folder, with a fake page that answers through the pending-request table.

#include "ponte_browser/server_ponte.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "comando/argomenti.hpp"
#include "comando/corpi.hpp"
#include "ponte_browser/cornice_nativa.hpp"
#include "ponte_browser/ospite_nativo.hpp"

namespace morvel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A fresh private folder for each server, so socket paths never collide.
std::string cartella_temporanea() {
  std::string modello = (std::filesystem::temp_directory_path() / "server-ponte-XXXXXX").string();
  return ::mkdtemp(modello.data());
}

// Sends `dati` as a host would, closes the sending side, and returns all the
// server wrote until it ended the connection.
std::string scambio(const std::string &percorso, const std::string &dati) {
  // The 5-second receive timeout bounds the read loop, so a server that never closes ends the
  // exchange instead of hanging it. shutdown with SHUT_WR tells the server that input has ended
  // after the last line.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, percorso.data(), percorso.size());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  timeval limite{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
  (void)::send(fd, dati.data(), dati.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string tutto;
  char blocco[8192];
  for (ssize_t n; (n = ::recv(fd, blocco, sizeof blocco, 0)) > 0;)
    tutto.append(blocco, static_cast<std::size_t>(n));
  ::close(fd);
  return tutto;
}

// Ids are handed out from 1. attendi_pagina reports consegna when a page listens, and risposta
// once an answer is there. consegna accepts only a registered id and only once. After attendi
// gives up with scaduta, the id is gone, so a late answer is refused and nothing stays pending.
TEST(RichiestePonte, IdUniciERisposteTardiveIgnorate) {
  RichiestePonte tabella;
  tabella.pagina_in_ascolto();
  auto a = tabella.registra();
  auto b = tabella.registra();
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(b.id, 2u);
  // A deadline 1 ms away: each outcome below is already settled, so no wait actually blocks.
  auto subito = RichiestePonte::Orologio::now() + 1ms;
  EXPECT_EQ(tabella.attendi_pagina(a, subito), RichiestePonte::Passo::consegna);
  EXPECT_FALSE(tabella.consegna(99, 1));
  EXPECT_TRUE(tabella.consegna(b.id, "ok"));
  EXPECT_FALSE(tabella.consegna(b.id, "di nuovo"));
  EXPECT_EQ(tabella.attendi_pagina(b, subito), RichiestePonte::Passo::risposta);
  json risposta;
  EXPECT_EQ(tabella.attendi(b, subito, risposta), RichiestePonte::Esito::risposta);
  EXPECT_EQ(risposta, json("ok"));
  EXPECT_EQ(tabella.attendi(a, subito, risposta), RichiestePonte::Esito::scaduta);
  EXPECT_FALSE(tabella.consegna(a.id, "tardi"));
  EXPECT_EQ(tabella.in_attesa(), 0u);
}

TEST(RichiestePonte, AttendonoLaPaginaCheAscoltaEPassanoAllaNuova) {
  // A request that comes while the page boots waits for it; one whose page
  // is loaded afresh before answering goes to the new page.
  RichiestePonte tabella;
  // A deadline the given duration from now.
  auto fra = [](auto ms) { return RichiestePonte::Orologio::now() + ms; };
  auto a = tabella.registra();
  // No page has said it is listening yet, so the wait runs out.
  EXPECT_EQ(tabella.attendi_pagina(a, fra(30ms)), RichiestePonte::Passo::scaduta);
  std::thread avvio([&] {
    std::this_thread::sleep_for(20ms);
    tabella.pagina_in_ascolto();
  });
  EXPECT_EQ(tabella.attendi_pagina(a, fra(5s)), RichiestePonte::Passo::consegna);
  avvio.join();
  // Saying it twice changes nothing: the same page never gets it twice.
  tabella.pagina_in_ascolto();
  EXPECT_EQ(tabella.attendi_pagina(a, fra(20ms)), RichiestePonte::Passo::scaduta);

  std::thread ricarica([&] {
    std::this_thread::sleep_for(20ms);
    tabella.pagina_persa();
  });
  json risposta;
  // pagina_persa wakes the pending attendi with pagina_persa. The request is not dropped: it waits
  // for the next page and is delivered again after pagina_in_ascolto.
  EXPECT_EQ(tabella.attendi(a, fra(5s), risposta), RichiestePonte::Esito::pagina_persa);
  ricarica.join();
  EXPECT_EQ(tabella.attendi_pagina(a, fra(20ms)), RichiestePonte::Passo::scaduta);
  tabella.pagina_in_ascolto();
  EXPECT_EQ(tabella.attendi_pagina(a, fra(5s)), RichiestePonte::Passo::consegna);
  EXPECT_TRUE(tabella.consegna(a.id, {{"ok", true}}));
  EXPECT_EQ(tabella.attendi(a, fra(5s), risposta), RichiestePonte::Esito::risposta);
  EXPECT_EQ(risposta, json({{"ok", true}}));
}

// The server over a socket of its own; `pagina` plays the page for each
// event.
class ServerProva {
public:
  // Opens the listener before starting servi_ponte on its own thread. Each event is stored in
  // eventi and then handed to pagina, whose false return the server reports as interfaccia non
  // pronta. attesa overrides limiti.risposta, the time a request waits for an answer. With
  // in_ascolto false the server starts with no page listening.
  ServerProva(std::function<bool(RichiestePonte &, const json &)> pagina,
              std::chrono::milliseconds attesa = 5s, bool in_ascolto = true,
              LimitiPonte limiti = {})
      : cartella_(cartella_temporanea()), percorso_(cartella_ + "/morvel-browser-prova") {
    ascolto_ = ascolta_tubo_ponte(percorso_);
    EXPECT_NE(ascolto_, nullptr);
    if (in_ascolto) richieste_.pagina_in_ascolto();
    limiti.risposta = attesa;
    filo_ = std::thread([this, pagina, limiti] {
      servi_ponte(
          *ascolto_, richieste_,
          [this, pagina](const json &dati) {
            {
              std::lock_guard blocco(mutex_eventi_);
              eventi.push_back(dati);
            }
            return pagina(richieste_, dati);
          },
          limiti);
    });
  }
  // Closing the listener makes servi_ponte return, so the thread joins before the folder is
  // removed.
  ~ServerProva() {
    ascolto_->chiudi();
    filo_.join();
    std::this_thread::sleep_for(50ms); // the connection threads let go
    std::filesystem::remove_all(cartella_);
  }
  const std::string &percorso() const { return percorso_; }
  RichiestePonte &richieste() { return richieste_; }
  std::size_t quanti_eventi() {
    std::lock_guard blocco(mutex_eventi_);
    return eventi.size();
  }
  // Read it directly only once the server has stopped adding to it; while exchanges may still be
  // running, use quanti_eventi, which locks.
  std::vector<json> eventi;

private:
  std::mutex mutex_eventi_;
  std::string cartella_, percorso_;
  RichiestePonte richieste_;
  std::unique_ptr<AscoltoTubo> ascolto_;
  std::thread filo_;
};

// Polls `condizione` for up to 5 s.
template <typename F> bool finché(F condizione) {
  // Up to 500 tries, 10 ms apart.
  for (int i = 0; i < 500; ++i) {
    if (condizione()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Each line gets one reply line, and CR LF and a missing final LF are both accepted. A line that
// is not JSON, or is too deep, gets messaggio non valido and the connection goes on. A line past
// the cap, or one that is not UTF-8, ends the connection with nothing written, even for the lines
// after it.
TEST(ServerPonte, UnaRigaUnaRisposta) {
  const std::string lunga = "\"" + std::string(massimo_messaggio_ponte, 'a') + "\"\n";
  struct Caso {
    std::string nome, scrivi, atteso;
    std::function<bool(RichiestePonte &, const json &)> pagina;
  };
  // Delivers the echo from a separate thread, after the callback has already returned true, using
  // the id from the event.
  auto risponde = [](RichiestePonte &r, const json &d) {
    std::thread([&r, id = d["id"].get<std::uint64_t>(), msg = d["msg"]] {
      r.consegna(id, {{"eco", msg}});
    }).detach();
    return true;
  };
  auto tace = [](RichiestePonte &, const json &) { return true; };
  auto non_pronta = [](RichiestePonte &, const json &) { return false; };
  const Caso casi[] = {
      {"risposta della pagina", "{\"a\":1}\n{\"b\":2}\r\n",
       "{\"eco\":{\"a\":1}}\n{\"eco\":{\"b\":2}}\n", risponde},
      {"ultima riga senza line feed", "[1]", "{\"eco\":[1]}\n", risponde},
      {"non JSON", "ciao\n{\"a\":1}\n",
       "{\"errore\":\"messaggio non valido\"}\n{\"eco\":{\"a\":1}}\n", risponde},
      {"troppo profonda", std::string(65, '[') + std::string(65, ']') + "\n",
       "{\"errore\":\"messaggio non valido\"}\n", risponde},
      {"interfaccia non pronta", "{}\n", "{\"errore\":\"interfaccia non pronta\"}\n", non_pronta},
      {"nessuna risposta in tempo", "{}\n", "{\"errore\":\"morvel non ha risposto in tempo\"}\n",
       tace},
      {"riga oltre il massimo", lunga + "{}\n", "", risponde},
      {"non UTF-8", "\"\xFF\"\n{}\n", "", risponde},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    // A 100 ms answer limit keeps the silent case short.
    ServerProva server(c.pagina, 100ms);
    EXPECT_EQ(scambio(server.percorso(), c.scrivi), c.atteso);
  }
}

// The whole round trip. A framed request comes in on the host's input, goes to the server as a
// line, and reaches the page as an event of id and msg. The page's answer comes back, and the host
// puts the request's n, 3, in place of the page's own n before framing it.
TEST(ServerPonte, DallOspiteAllaPaginaEIndietro) {
  ServerProva server([](RichiestePonte &r, const json &d) {
    std::thread([&r, id = d["id"].get<std::uint64_t>()] {
      r.consegna(id, {{"stato", "aperto"}, {"n", "della pagina"}});
    }).detach();
    return true;
  });
  int in = ::memfd_create("ingresso", 0), out = ::memfd_create("uscita", 0);
  std::string ingresso = cornice_nativa(R"({"n":3,"tipo":"stato"})");
  ASSERT_EQ(::write(in, ingresso.data(), ingresso.size()), static_cast<ssize_t>(ingresso.size()));
  ::lseek(in, 0, SEEK_SET);
  EXPECT_EQ(esegui_ospite_ponte(in, out, [&] { return apri_tubo_ponte(server.percorso()); }), 0);
  std::string uscita(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
  ::pread(out, uscita.data(), uscita.size(), 0);
  ::close(in);
  ::close(out);
  EXPECT_EQ(uscita, cornice_nativa(R"({"n":3,"stato":"aperto"})"));
  ASSERT_EQ(server.eventi.size(), 1u);
  EXPECT_EQ(server.eventi[0], json::parse(R"({"id":1,"msg":{"n":3,"tipo":"stato"}})"));
}

TEST(ServerPonte, UnaSolaApplicazioneServeIlPonte) {
  std::string cartella = cartella_temporanea();
  std::string percorso = cartella + "/morvel-browser-prova";
  {
    // A socket file left by an application that ended without removing it.
    int vecchio = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, percorso.data(), percorso.size());
    ASSERT_EQ(::bind(vecchio, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ::close(vecchio);
  }
  // A socket file with nothing bound behind it refuses connections, so opening fails. A listener
  // can still take over the path.
  EXPECT_EQ(apri_tubo_ponte(percorso), nullptr);
  auto primo = ascolta_tubo_ponte(percorso);
  ASSERT_NE(primo, nullptr);
  // A second instance finds the lock busy and leaves the first one's socket.
  EXPECT_EQ(ascolta_tubo_ponte(percorso), nullptr);
  EXPECT_NE(apri_tubo_ponte(percorso), nullptr);
  // Destroying the first listener frees the path for a new one.
  primo.reset();
  EXPECT_NE(ascolta_tubo_ponte(percorso), nullptr);
  std::filesystem::remove_all(cartella);
}

// A host's end of one connection, with a bound on every read.
class Cliente {
public:
  // Connects straight away; each test builds one Cliente for each connection it needs.
  explicit Cliente(const std::string &percorso) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, percorso.data(), percorso.size());
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  }
  ~Cliente() { ::close(fd_); }
  Cliente(const Cliente &) = delete;
  Cliente &operator=(const Cliente &) = delete;
  void invia(const std::string &riga) { (void)::send(fd_, riga.data(), riga.size(), MSG_NOSIGNAL); }
  // The next line; "" once the server closed (or reset) the connection;
  // "(nulla)" when nothing came in time.
  std::string riga(std::chrono::milliseconds limite) {
    // Splits the limit into seconds and microseconds for SO_RCVTIMEO: 300 ms gives 0 s and 300000
    // µs.
    timeval t{static_cast<time_t>(limite.count() / 1000),
              static_cast<suseconds_t>(limite.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    std::string riga;
    char c;
    for (;;) {
      // Reads one byte at a time, so nothing past the newline is taken from the next line.
      ssize_t n = ::recv(fd_, &c, 1, 0);
      // A timed-out recv fails with EAGAIN or EWOULDBLOCK; any other error, such as a reset, reads
      // as a closed connection.
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? "(nulla)" : "";
      if (n == 0 || c == '\n') return riga;
      riga.push_back(c);
    }
  }

private:
  int fd_;
};

// Echoes msg back from a separate thread, under the event's id.
auto risponde_eco = [](RichiestePonte &r, const json &d) {
  std::thread([&r, id = d["id"].get<std::uint64_t>(), msg = d["msg"]] {
    r.consegna(id, {{"eco", msg}});
  }).detach();
  return true;
};

// With no page listening, the request is held and pagina is not even called; after
// pagina_in_ascolto it goes through and is answered.
TEST(ServerPonte, UnaRichiestaAspettaCheLaPaginaAscolti) {
  // The page is still booting: the request is not lost, it waits for it.
  ServerProva server(risponde_eco, 5s, false);
  Cliente host(server.percorso());
  host.invia("{\"tipo\":\"stato\"}\n");
  EXPECT_EQ(host.riga(300ms), "(nulla)");
  EXPECT_EQ(server.quanti_eventi(), 0u);
  server.richieste().pagina_in_ascolto();
  EXPECT_EQ(host.riga(5s), "{\"eco\":{\"tipo\":\"stato\"}}");
}

TEST(ServerPonte, LaPaginaCaricataDiNuovoRiceveCioCheLaVecchiaNonHaRisposto) {
  // The first page takes the request and is loaded afresh before it
  // answers; the new page gets the same request and its answer goes back.
  std::atomic<int> consegnate{0};
  ServerProva server([&](RichiestePonte &r, const json &d) {
    // The first delivery is swallowed with no answer; from the second on the page echoes.
    if (consegnate++ == 0) return true;
    return risponde_eco(r, d);
  });
  Cliente host(server.percorso());
  host.invia("{\"tipo\":\"cerca\"}\n");
  // Waits until the first page has really received the event, so pagina_persa cannot come before
  // the delivery.
  ASSERT_TRUE(finché([&] { return server.quanti_eventi() == 1; }));
  server.richieste().pagina_persa();
  EXPECT_EQ(host.riga(200ms), "(nulla)");
  server.richieste().pagina_in_ascolto();
  EXPECT_EQ(host.riga(5s), "{\"eco\":{\"tipo\":\"cerca\"}}");
  ASSERT_EQ(server.quanti_eventi(), 2u);
  // The new page receives the identical event, id included.
  EXPECT_EQ(server.eventi[0], server.eventi[1]);
}

TEST(ServerPonte, LeConnessioniSilenzioseNonTengonoFuoriIlBrowser) {
  auto tace = [](RichiestePonte &, const json &) { return true; };
  {
    SCOPED_TRACE("chiusa dopo il tempo senza una riga intera");
    // A connection with no complete line within 150 ms is closed, whether it sent nothing or only
    // part of a line.
    LimitiPonte limiti;
    limiti.riga = 150ms;
    ServerProva server(risponde_eco, 5s, true, limiti);
    Cliente muta(server.percorso()), lenta(server.percorso());
    lenta.invia("{\"tipo\":");
    EXPECT_EQ(muta.riga(3s), "");
    EXPECT_EQ(lenta.riga(3s), "");
    // One that speaks in time is served, and awaited again afterwards.
    Cliente buona(server.percorso());
    buona.invia("{}\n");
    EXPECT_EQ(buona.riga(3s), "{\"eco\":{}}");
  }
  {
    SCOPED_TRACE("tabella piena di connessioni inattive: esce la più vecchia");
    LimitiPonte limiti;
    // With room for 3 connections, a fourth one closes the oldest idle connection rather than
    // being refused. The sleeps make prima clearly the oldest, and seconda stays usable.
    limiti.connessioni = 3;
    ServerProva server(risponde_eco, 5s, true, limiti);
    Cliente prima(server.percorso());
    std::this_thread::sleep_for(30ms);
    Cliente seconda(server.percorso()), terza(server.percorso());
    std::this_thread::sleep_for(30ms);
    Cliente nuova(server.percorso());
    nuova.invia("{}\n");
    EXPECT_EQ(nuova.riga(3s), "{\"eco\":{}}");
    EXPECT_EQ(prima.riga(3s), "");
    seconda.invia("{}\n");
    EXPECT_EQ(seconda.riga(3s), "{\"eco\":{}}");
  }
  {
    SCOPED_TRACE("tabella piena di richieste in corso: la nuova è rifiutata");
    LimitiPonte limiti;
    // Both slots hold a request waiting on a silent page, so a third connection is closed with no
    // reply. The busy ones still time out normally after 300 ms.
    limiti.connessioni = 2;
    ServerProva server(tace, 300ms, true, limiti);
    Cliente a(server.percorso()), b(server.percorso());
    a.invia("{}\n");
    b.invia("{}\n");
    ASSERT_TRUE(finché([&] { return server.quanti_eventi() == 2; }));
    Cliente c(server.percorso());
    c.invia("{}\n");
    EXPECT_EQ(c.riga(1s), "");
    // The two busy ones still get their answer.
    EXPECT_EQ(a.riga(3s), "{\"errore\":\"morvel non ha risposto in tempo\"}");
    EXPECT_EQ(b.riga(3s), "{\"errore\":\"morvel non ha risposto in tempo\"}");
  }
}

// Uses the table shared by the process from richieste_ponte(). The command returns null whether or
// not the id is waiting, and only the registered id receives the answer. A missing id throws
// ErroreArgomenti.
TEST(ServerPonte, BrowserRispostaConsegnaSoloIdInAttesa) {
  auto attesa = richieste_ponte().registra();
  ContestoComando contesto;
  auto argomenti = [](std::uint64_t id) {
    return Argomenti("browser_risposta",
                     Carico::da_json(json{{"id", id}, {"risposta", {{"ok", true}}}}));
  };
  EXPECT_EQ(std::get<json>(corpo_browser_risposta(argomenti(attesa.id + 1000), contesto)),
            json(nullptr));
  EXPECT_EQ(std::get<json>(corpo_browser_risposta(argomenti(attesa.id), contesto)), json(nullptr));
  json risposta;
  // A deadline of now is enough, because the answer is already there.
  EXPECT_EQ(richieste_ponte().attendi(attesa, RichiestePonte::Orologio::now(), risposta),
            RichiestePonte::Esito::risposta);
  EXPECT_EQ(risposta, json({{"ok", true}}));
  EXPECT_THROW(corpo_browser_risposta(
                   Argomenti("browser_risposta", Carico::da_json(json{{"risposta", 1}})), contesto),
               ErroreArgomenti);
}

} // namespace
} // namespace morvel
