// The application's end of the bridge over a real socket in a temporary
// folder, with a fake page that answers through the pending-request table.

#include "ponte_browser/server_ponte.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

std::string cartella_temporanea() {
  std::string modello = (std::filesystem::temp_directory_path() / "server-ponte-XXXXXX").string();
  return ::mkdtemp(modello.data());
}

// Sends `dati` as a host would, closes the sending side, and returns all the
// server wrote until it ended the connection.
std::string scambio(const std::string &percorso, const std::string &dati) {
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

TEST(RichiestePonte, IdUniciERisposteTardiveIgnorate) {
  RichiestePonte tabella;
  auto a = tabella.registra();
  auto b = tabella.registra();
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(b.id, 2u);
  EXPECT_FALSE(tabella.consegna(99, 1));
  EXPECT_TRUE(tabella.consegna(b.id, "ok"));
  EXPECT_FALSE(tabella.consegna(b.id, "di nuovo"));
  EXPECT_EQ(tabella.attendi(b, 0ms), json("ok"));
  EXPECT_EQ(tabella.attendi(a, 1ms), std::nullopt);
  EXPECT_FALSE(tabella.consegna(a.id, "tardi"));
  EXPECT_EQ(tabella.in_attesa(), 0u);
}

// The server over a socket of its own; `pagina` plays the page for each
// event.
class ServerProva {
public:
  ServerProva(std::function<bool(RichiestePonte &, const json &)> pagina,
              std::chrono::milliseconds attesa = 5s)
      : cartella_(cartella_temporanea()), percorso_(cartella_ + "/morvel-browser-prova") {
    ascolto_ = ascolta_tubo_ponte(percorso_);
    EXPECT_NE(ascolto_, nullptr);
    filo_ = std::thread([this, pagina, attesa] {
      servi_ponte(
          *ascolto_, richieste_,
          [this, pagina](const json &dati) {
            eventi.push_back(dati);
            return pagina(richieste_, dati);
          },
          attesa);
    });
  }
  ~ServerProva() {
    ascolto_->chiudi();
    filo_.join();
    std::this_thread::sleep_for(50ms); // the connection threads let go
    std::filesystem::remove_all(cartella_);
  }
  const std::string &percorso() const { return percorso_; }
  std::vector<json> eventi;

private:
  std::string cartella_, percorso_;
  RichiestePonte richieste_;
  std::unique_ptr<AscoltoTubo> ascolto_;
  std::thread filo_;
};

TEST(ServerPonte, UnaRigaUnaRisposta) {
  const std::string lunga = "\"" + std::string(massimo_messaggio_ponte, 'a') + "\"\n";
  struct Caso {
    std::string nome, scrivi, atteso;
    std::function<bool(RichiestePonte &, const json &)> pagina;
  };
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
    ServerProva server(c.pagina, 100ms);
    EXPECT_EQ(scambio(server.percorso(), c.scrivi), c.atteso);
  }
}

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
  EXPECT_EQ(apri_tubo_ponte(percorso), nullptr);
  auto primo = ascolta_tubo_ponte(percorso);
  ASSERT_NE(primo, nullptr);
  // A second instance finds the lock busy and leaves the first one's socket.
  EXPECT_EQ(ascolta_tubo_ponte(percorso), nullptr);
  EXPECT_NE(apri_tubo_ponte(percorso), nullptr);
  primo.reset();
  EXPECT_NE(ascolta_tubo_ponte(percorso), nullptr);
  std::filesystem::remove_all(cartella);
}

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
  EXPECT_EQ(richieste_ponte().attendi(attesa, 0ms), json({{"ok", true}}));
  EXPECT_THROW(corpo_browser_risposta(
                   Argomenti("browser_risposta", Carico::da_json(json{{"risposta", 1}})), contesto),
               ErroreArgomenti);
}

} // namespace
} // namespace morvel
