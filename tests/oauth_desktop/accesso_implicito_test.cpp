// The loopback wait of the implicit sign-in, with the test as the browser.
// Binds port 47391: these tests run one at a time.

#include "comune/client_locale.hpp"
#include "oauth_desktop/accesso_implicito.hpp"

#include <future>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using namespace std::chrono_literals;
using prova::chiedi_al_locale;
using prova::risposta_attesa;

const std::string vuoto_200 = risposta_attesa("200 OK", "text/plain", "");
const std::string vuoto_400 = risposta_attesa("400 Bad Request", "text/plain", "");
const std::string vuoto_404 = risposta_attesa("404 Not Found", "text/plain", "");

std::future<EsitoAccessoImplicito> attesa(bool sfondo = false,
                                          std::chrono::milliseconds durata = 20s) {
  auto ascolto = apri_ascolto();
  return std::async(std::launch::async, [a = std::move(ascolto), sfondo, durata]() mutable {
    return attendi_token_google(std::move(a), "stato-giusto", sfondo, durata);
  });
}

// A connection to the loopback server that sends nothing yet; -1 on failure.
int connetti_al_locale() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta_ritorno);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

std::string post_token(const std::string &corpo) {
  return "POST /token HTTP/1.1\r\nHost: 127.0.0.1:47391\r\nContent-Type: text/plain\r\n"
         "Content-Length: " +
         std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

TEST(AccessoImplicito, IlFlussoByteNelByte) {
  auto esito = attesa();
  EXPECT_EQ(chiedi_al_locale({"GET /ritorno HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}),
            risposta_attesa("200 OK", "text/html; charset=utf-8", std::string(pagina_frammento())));
  // A reload of the page gets it again.
  EXPECT_EQ(chiedi_al_locale({"GET /ritorno?x=1 HTTP/1.1\r\n\r\n"}),
            risposta_attesa("200 OK", "text/html; charset=utf-8", std::string(pagina_frammento())));
  EXPECT_EQ(chiedi_al_locale({post_token(
                "access_token=ya29.abc&token_type=Bearer&expires_in=3599&state=stato-giusto")}),
            vuoto_200);
  auto r = esito.get();
  auto *token = std::get_if<TokenImplicito>(&r);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->token, "ya29.abc");
  EXPECT_EQ(token->scade_tra, 3599u);
}

TEST(AccessoImplicito, LaPaginaTogliIlTokenDallIndirizzoEDiceLEsito) {
  std::string p(pagina_frammento());
  for (const char *parte :
       {"<title>morvel</title>", "font-family:system-ui;padding:2em", "Un momento…",
        "history.replaceState", "\"/token\"", "Accesso a Google Drive concesso",
        "Accesso a Google Drive non concesso", "Puoi chiudere questa scheda e tornare a morvel.",
        "400"}) {
    EXPECT_NE(p.find(parte), std::string::npos) << parte;
  }
}

struct Caso {
  const char *nome;
  std::vector<std::string> richieste; // before the one that ends the wait
  std::string ultima;                 // ends the wait
  std::string risposta_ultima;
  std::string atteso; // token or rejection text
  std::uint64_t scade_tra = 0;
};

TEST(AccessoImplicito, RichiesteDelFlussoEEstranee) {
  const Caso casi[] = {
      {"estranee e stato vecchio non fermano l'attesa",
       {"GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /token HTTP/1.1\r\n\r\n",
        "POST /ritorno HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        post_token("access_token=rubato&state=stato-vecchio"), post_token("access_token=x")},
       post_token("access_token=t1&state=stato-giusto"),
       vuoto_200,
       "t1",
       3600},
      {"rifiuto dell'utente",
       {},
       post_token("error=access_denied&state=stato-giusto"),
       vuoto_400,
       "Accesso a Google non concesso (permesso): access_denied"},
      {"nessun token",
       {},
       post_token("state=stato-giusto&token_type=Bearer"),
       vuoto_400,
       "Google non ha dato un token d'accesso (permesso): riprova."},
      {"scadenza con il più",
       {},
       post_token("access_token=t&expires_in=%2B60&state=stato-giusto"),
       vuoto_200,
       "t",
       60},
      {"scadenza non numerica",
       {},
       post_token("access_token=t&expires_in=abc&state=stato-giusto"),
       vuoto_200,
       "t",
       3600},
      {"Content-Length in lettere miste",
       {},
       "POST /token HTTP/1.1\r\ncOnTeNt-LeNgTh:  39 "
       "\r\n\r\naccess_token=mix&state=stato-giusto&x=1",
       vuoto_200,
       "mix",
       3600},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    auto esito = attesa();
    for (const auto &r : c.richieste) {
      std::string risposta = chiedi_al_locale({r});
      EXPECT_TRUE(risposta == vuoto_404 || risposta == vuoto_400) << r << "\n" << risposta;
    }
    EXPECT_EQ(chiedi_al_locale({c.ultima}), c.risposta_ultima);
    auto r = esito.get();
    if (c.scade_tra != 0) {
      auto *t = std::get_if<TokenImplicito>(&r);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->token, c.atteso);
      EXPECT_EQ(t->scade_tra, c.scade_tra);
    } else {
      auto *x = std::get_if<RifiutoAccesso>(&r);
      ASSERT_NE(x, nullptr);
      EXPECT_EQ(x->testo, c.atteso);
    }
  }
}

TEST(AccessoImplicito, CorpoInArrivoAPezziEDimensioniOstili) {
  auto esito = attesa();
  // Over 16384 bytes: the reading stops after the piece that passes the
  // bound, so the state at the end never counts and the wait goes on (the
  // answer itself may be lost to the reset of a connection closed unread).
  std::string enorme =
      "access_token=x&riempitivo=" + std::string(60000, 'a') + "&state=stato-giusto";
  (void)chiedi_al_locale({post_token(enorme)});
  // The body comes a moment after the head: it is awaited up to its length.
  std::string corpo = "access_token=lento&state=stato-giusto";
  std::string testa =
      "POST /token HTTP/1.1\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n";
  EXPECT_EQ(chiedi_al_locale({testa, corpo}, 300ms), vuoto_200);
  auto r = esito.get();
  ASSERT_TRUE(std::holds_alternative<TokenImplicito>(r));
  EXPECT_EQ(std::get<TokenImplicito>(r).token, "lento");

  // A Content-Length that is not a number counts as 0: what came with the
  // head is the body.
  esito = attesa();
  EXPECT_EQ(chiedi_al_locale({"POST /token HTTP/1.1\r\nContent-Length: 12x\r\n\r\n"
                              "access_token=si&state=stato-giusto"}),
            vuoto_200);
  EXPECT_EQ(std::get<TokenImplicito>(esito.get()).token, "si");
}

TEST(AccessoImplicito, ScadenzaDellAttesa) {
  auto silenziosa = attesa(true, 300ms).get();
  EXPECT_EQ(std::get<RifiutoAccesso>(silenziosa).testo,
            "Rinnovo silenzioso senza risposta (permesso): serve l'utente.");
  auto interattiva = attesa(false, 300ms).get();
  EXPECT_EQ(std::get<RifiutoAccesso>(interattiva).testo,
            "Accesso a Google non completato in 5 minuti (permesso): riprova.");
}

TEST(AccessoImplicito, PortaGiaPresa) {
  auto primo = apri_ascolto();
  EXPECT_THROW(apri_ascolto(), ErrorePorta);
  primo.chiudi();
  // Freed at once: the next sign-in may bind again.
  EXPECT_NO_THROW(apri_ascolto());
}

TEST(AccessoImplicito, UnBrowserCheChiudePrimaNonFermaNulla) {
  auto esito = attesa();
  // A client that sends a request and leaves without reading: the answer's
  // send fails with EPIPE, never SIGPIPE, and the wait goes on.
  for (int i = 0; i < 5; ++i) {
    int fd = connetti_al_locale();
    ASSERT_GE(fd, 0);
    linger subito{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &subito, sizeof subito);
    std::string r = "GET /ritorno HTTP/1.1\r\n\r\n";
    (void)::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
    ::close(fd);
  }
  EXPECT_EQ(chiedi_al_locale({post_token("access_token=ok&state=stato-giusto")}), vuoto_200);
  EXPECT_EQ(std::get<TokenImplicito>(esito.get()).token, "ok");
}

TEST(AccessoImplicito, LeConnessioniMuteNonRitardanoIlRitorno) {
  // Idle connections opened before the redirect (a port scanner, a stuck
  // tab): the redirect is served while they are still being waited for,
  // not after each one's read bound.
  auto esito = attesa();
  std::vector<int> mute;
  for (int i = 0; i < 8; ++i) {
    int fd = connetti_al_locale();
    ASSERT_GE(fd, 0);
    mute.push_back(fd);
  }
  // One that sends half a head and stops.
  (void)::send(mute.back(), "GET /rit", 8, MSG_NOSIGNAL);
  EXPECT_EQ(chiedi_al_locale({post_token("access_token=subito&state=stato-giusto")}), vuoto_200);
  EXPECT_EQ(std::get<TokenImplicito>(esito.get()).token, "subito");
  // None of them was answered before the redirect: the wait ended with them
  // still unread and closed them.
  for (int fd : mute) {
    timeval limite{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    char c;
    EXPECT_LE(::recv(fd, &c, 1, 0), 0);
    ::close(fd);
  }
}

} // namespace
} // namespace morvel
