// The consent against the fake Google, with the fake browser following the
// URL. Binds port 47391: these tests run one at a time.

#include "comune/client_locale.hpp"
#include "comune/deposito_memoria.hpp"
#include "comune/google_finto.hpp"
#include "piattaforma/credenziali.hpp"
#include "rinnovo_google/consenso_google.hpp"

#include <future>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using namespace std::chrono_literals;

// The pair of RFC 7636's appendix B: the challenge is the base64url of the
// verifier's SHA-256, which the fake checks at the exchange.
const std::string verificatore = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string sfida = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

DatiConsenso dati(std::optional<std::string> account = std::nullopt, bool scegli = false) {
  DatiConsenso d;
  d.ambito = std::string(ambito_drive);
  d.sfida = sfida;
  d.stato = "stato-casuale";
  d.account = std::move(account);
  d.scegli = scegli;
  return d;
}

// url_consenso emits eight fixed pairs in this order, then prompt, then login_hint only when there
// is a usable account, so ten pairs at most.
TEST(UrlConsenso, LeDieciCoppieInOrdine) {
  // The authorization URL is built from this origin and client id only; nothing connects to port
  // 1.
  auto c = configurazione_google_su("http://127.0.0.1:1", "id.apps", "segreto");
  std::string base =
      "http://127.0.0.1:1/o/oauth2/v2/"
      "auth?client_id=id.apps&redirect_uri=http%3A%2F%2F127.0.0.1%3A47391%2Fritorno&response_type="
      "code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file&code_challenge=" +
      sfida + "&code_challenge_method=S256&state=stato-casuale&access_type=offline";
  struct Caso {
    std::optional<std::string> account;
    bool scegli;
    std::string coda;
  };
  const Caso casi[] = {
      {std::nullopt, false, "&prompt=consent"},
      {std::nullopt, true, "&prompt=consent%20select_account"},
      {std::string("   "), true, "&prompt=consent%20select_account"},
      {std::string(" Anna+x@Example.com"), true,
       "&prompt=consent&login_hint=%20Anna%2Bx%40Example.com"},
      {std::string("a@b.it"), false, "&prompt=consent&login_hint=a%40b.it"},
  };
  for (const auto &caso : casi) {
    EXPECT_EQ(url_consenso(c, dati(caso.account, caso.scegli)), base + caso.coda);
  }
}

// Each test gets a fresh fake Google, fake browser and in-memory deposit, so no state crosses
// tests.
class Consenso : public ::testing::Test {
protected:
  prova::GoogleFinto google;
  prova::BrowserFinto browser;
  prova::DepositoMemoria deposito;
};

TEST_F(Consenso, CodiceScambiatoEPermessoConservato) {
  // The fake will consent as this mixed-case address, which the result is expected to report
  // lower-cased.
  google.comanda("/_finto/consenso?email=Anna@Example.com");
  auto r = consenso_google(google.configurazione(), deposito, dati(std::string("anna@example.com")),
                           verificatore, 20s);
  // The access token comes from the fake's exchange and starts with "ya29.", and the expiry is the
  // 3599 the fake sends.
  EXPECT_EQ(r.token.rfind("ya29.", 0), 0u);
  EXPECT_EQ(r.scade_tra, 3599u);
  EXPECT_EQ(r.account, "anna@example.com");
  // The serialized answer keeps the key order token, scade_tra, account.
  EXPECT_EQ(scrivi_risposta_token(r).valore.dump(),
            R"({"token":")" + r.token + R"(","scade_tra":3599,"account":"anna@example.com"})");

  auto stato = google.stato();
  // The consent URL as the browser opened it, pair by pair.
  ASSERT_EQ(stato["consensi"].size(), 1u);
  std::string query = stato["consensi"][0];
  // Cutting the origin plus "/o/oauth2/v2/auth?" from the built URL leaves only its query, which
  // is what the fake recorded from the browser.
  EXPECT_EQ(query, url_consenso(google.configurazione(), dati(std::string("anna@example.com")))
                       .substr(google.origine().size() + std::string("/o/oauth2/v2/auth?").size()));
  // The form of the exchange, with the verifier the fake checked.
  EXPECT_EQ(stato["ultimoCorpoToken"],
            (nlohmann::json{{"code", stato["ultimoCorpoToken"]["code"]},
                            {"client_id", prova::client_id_prova},
                            {"client_secret", prova::client_secret_prova},
                            {"code_verifier", verificatore},
                            {"redirect_uri", "http://127.0.0.1:47391/ritorno"},
                            {"grant_type", "authorization_code"}}));
  // The refresh token sits under the lower-case e-mail, as UTF-16.
  ASSERT_EQ(stato["rinnovi"].size(), 1u);
  // The permission is looked up under the same service and lower-case account that the consent
  // wrote, and it must equal the refresh token the fake issued.
  auto voce = voce_credenziale("morvel.google-drive", "anna@example.com");
  EXPECT_EQ(leggi_credenziale(deposito, voce)->testo(), stato["rinnovi"][0]["token"]);
  // The browser was the account's fallback: no profile has it here.
  EXPECT_NE(browser.avvii().find(google.origine() + "/o/oauth2/v2/auth?"), std::string::npos);
}

// The refusal in the browser ends with the fake's access_denied error, and the deposit stays
// empty.
TEST_F(Consenso, RifiutoNelBrowser) {
  google.comanda("/_finto/consenso?esito=rifiuta");
  try {
    (void)consenso_google(google.configurazione(), deposito, dati(), verificatore, 20s);
    FAIL();
  } catch (const RifiutoGoogle &e) {
    EXPECT_STREQ(e.what(), "Accesso a Google non concesso (permesso): access_denied");
  }
  EXPECT_TRUE(deposito.voci.empty());
}

// presa keeps port 47391 busy. Getting the scope error instead of the port error proves the scope
// is checked first. Changing only the last character of the Drive scope is enough to be refused.
TEST_F(Consenso, AmbitoDiversoDiUnCarattereRifiutatoPrimaDellaPorta) {
  auto presa = apri_ascolto(); // the port is taken, but the scope is looked at first
  auto d = dati();
  d.ambito.back() = 'E';
  try {
    (void)consenso_google(google.configurazione(), deposito, d, verificatore, 20s);
    FAIL();
  } catch (const RifiutoGoogle &e) {
    EXPECT_STREQ(e.what(), "Ambito di Google non ammesso.");
  }
}

// With the port held, the refusal starts with the busy-port text, and the browser is never
// launched.
TEST_F(Consenso, PortaOccupataIlBrowserNonParte) {
  auto presa = apri_ascolto();
  try {
    (void)consenso_google(google.configurazione(), deposito, dati(), verificatore, 20s);
    FAIL();
  } catch (const RifiutoGoogle &e) {
    EXPECT_EQ(std::string(e.what()).rfind("La porta 47391 è occupata da un altro programma: "
                                          "chiudilo e riprova (",
                                          0),
              0u)
        << e.what();
  }
  EXPECT_EQ(browser.avvii(), "");
}

// With no refresh_token and no expires_in, the expiry falls back to 3600 and the account still
// comes from the about call, but nothing is stored.
TEST_F(Consenso, SenzaRefreshTokenOSenzaEmailNonConservaNulla) {
  google.comanda("/_finto/risposta-token?senza=refresh_token,expires_in");
  auto r = consenso_google(google.configurazione(), deposito, dati(), verificatore, 20s);
  EXPECT_EQ(r.scade_tra, 3600u);
  EXPECT_EQ(r.account, "utente@example.com");
  EXPECT_TRUE(deposito.voci.empty());

  // The token response is restored and the about answer loses its email, so the account is null
  // and is serialized as "account":null, and still nothing is stored.
  google.comanda("/_finto/risposta-token");
  google.comanda("/_finto/about?senza-email=1");
  r = consenso_google(google.configurazione(), deposito, dati(), verificatore, 20s);
  EXPECT_EQ(r.account, std::nullopt);
  EXPECT_EQ(scrivi_risposta_token(r).valore.dump().find(R"("account":null)") != std::string::npos,
            true);
  EXPECT_TRUE(deposito.voci.empty());
}

// When the deposit cannot save, the call throws the keychain error instead of returning the token.
TEST_F(Consenso, DepositoGuastoNonConsegnaIlToken) {
  deposito.guasto = true;
  try {
    (void)consenso_google(google.configurazione(), deposito, dati(), verificatore, 20s);
    FAIL();
  } catch (const RifiutoGoogle &e) {
    EXPECT_STREQ(e.what(), "Portachiavi: impossibile salvare il permesso: deposito guasto");
  }
}

// All four addresses are refused: a foreign host, the accounts origin with a character appended,
// the origin with a query but no path, and the bare origin. The port is held, so the address check
// runs before the port is taken, and no browser is started.
TEST_F(Consenso, AccessoImplicitoSoloVersoLOrigineDegliAccount) {
  auto presa = apri_ascolto(); // the address is looked at before the port
  auto c = google.configurazione();
  for (const std::string &url : {std::string("https://evil.example/o/oauth2/v2/auth?x=1"),
                                 c.origine_account + "x/o/oauth2/v2/auth?x=1",
                                 c.origine_account + "?x=1", c.origine_account}) {
    try {
      (void)accesso_implicito_google(c, url, "s", false, std::nullopt, 1s);
      ADD_FAILURE() << url;
    } catch (const RifiutoGoogle &e) {
      EXPECT_STREQ(e.what(), "Indirizzo di autorizzazione non ammesso.") << url;
    }
  }
  EXPECT_EQ(browser.avvii(), "");
}

// The wait runs on its own thread and owns the listening socket; it expects state "giusto".
TEST(AttesaCodice, RichiesteEstraneeEStatoVecchio) {
  auto ascolto = apri_ascolto();
  auto esito = std::async(std::launch::async, [a = std::move(ascolto)]() mutable {
    return attendi_codice_google(std::move(a), "giusto", 20s);
  });
  using prova::chiedi_al_locale;
  using prova::risposta_attesa;
  // An unknown path gets 404 and the wait goes on.
  EXPECT_EQ(chiedi_al_locale({"GET /favicon.ico HTTP/1.1\r\n\r\n"}),
            risposta_attesa("404 Not Found", "text/plain", ""));
  // A state that does not match gets 400, and so does a state with a bad percent escape; neither
  // one ends the wait.
  EXPECT_EQ(chiedi_al_locale({"GET /ritorno?state=vecchio&code=x HTTP/1.1\r\n\r\n"}),
            risposta_attesa("400 Bad Request", "text/plain", ""));
  EXPECT_EQ(chiedi_al_locale({"GET /ritorno?state=%zz&code=x HTTP/1.1\r\n\r\n"}),
            risposta_attesa("400 Bad Request", "text/plain", ""));
  // The head in three pieces: read until its end, not in one read.
  EXPECT_EQ(chiedi_al_locale({"GET /ritorno?sta", "te=giusto&code=4%2Fc", "odice HTTP/1.1\r\n\r\n"},
                             100ms),
            risposta_attesa("200 OK", "text/html; charset=utf-8",
                            pagina_esito("Accesso a Google Drive concesso")));
  // Only the request with the right state ends the wait, and its decoded code is the result.
  EXPECT_EQ(esito.get(), "4/codice");
}

// The right state with no code still gets a 200 page saying not granted, but the waiting future
// throws.
TEST(AttesaCodice, SenzaCodiceNeErrore) {
  auto ascolto = apri_ascolto();
  auto esito = std::async(std::launch::async, [a = std::move(ascolto)]() mutable {
    return attendi_codice_google(std::move(a), "giusto", 20s);
  });
  EXPECT_EQ(prova::chiedi_al_locale({"GET /ritorno?state=giusto HTTP/1.1\r\n\r\n"}),
            prova::risposta_attesa("200 OK", "text/html; charset=utf-8",
                                   pagina_esito("Accesso a Google Drive non concesso")));
  try {
    (void)esito.get();
    FAIL();
  } catch (const RifiutoGoogle &e) {
    EXPECT_STREQ(e.what(), "Google non ha dato un codice (permesso): riprova.");
  }
  // A 200 ms wait with no request times out, and the text names 5 minutes whatever timeout was
  // passed.
  auto scaduta = std::async(std::launch::async,
                            [] { return attendi_codice_google(apri_ascolto(), "giusto", 200ms); });
  EXPECT_THROW(
      {
        try {
          (void)scaduta.get();
        } catch (const RifiutoGoogle &e) {
          EXPECT_STREQ(e.what(),
                       "Accesso a Google non completato in 5 minuti (permesso): riprova.");
          // Rethrowing lets EXPECT_THROW check the exception type after the message was checked.
          throw;
        }
      },
      RifiutoGoogle);
}

} // namespace
} // namespace morvel
