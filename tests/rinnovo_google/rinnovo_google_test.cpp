// Renewal from the stored permission and revocation, against the fake
// Google. No port of ours is bound here.

#include "comune/deposito_memoria.hpp"
#include "comune/google_finto.hpp"
#include "piattaforma/credenziali.hpp"
#include "rinnovo_google/permessi_google.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using namespace std::chrono_literals;

// A fake Google and an in-memory deposit live for the whole test, so earlier calls shape later
// ones.
class Permessi : public ::testing::Test {
protected:
  // A permission the fake knows, stored as the consent stores it.
  std::string conserva_permesso(const std::string &email) {
    // The fake issues a permission for this email and returns its refresh token.
    std::string rinnovo = google.comanda("/_finto/permesso?email=" + email)["refresh_token"];
    // It is stored under the same service and account that the consent uses.
    scrivi_credenziale(deposito, voce_credenziale("morvel.google-drive", email), rinnovo);
    return rinnovo;
  }
  bool ha_voce(const std::string &email) {
    // The deposit is keyed by the pair of service and account.
    return deposito.voci.count({"morvel.google-drive", email}) > 0;
  }
  // Returns the serialized answer or the refusal text, so every case can be compared as a string.
  std::string rinnova_testo(const std::string &account, TempiHttp tempi = {}) {
    try {
      auto r = rinnova_token_google(google.configurazione(), deposito, account, tempi);
      return scrivi_risposta_token(r).valore.dump();
    } catch (const RifiutoGoogle &e) {
      return e.what();
    }
  }

  prova::GoogleFinto google;
  prova::DepositoMemoria deposito;
};

TEST_F(Permessi, EsitiDelRinnovo) {
  conserva_permesso("anna@example.com");
  // Trimmed and lower-cased, with the same helper as the entry's key.
  std::string r = rinnova_testo("  Anna@Example.COM ");
  // The token varies, so it is read back to build the exact expected string.
  auto j = nlohmann::json::parse(r);
  EXPECT_EQ(r, R"({"token":")" + j["token"].get<std::string>() +
                   R"(","scade_tra":3599,"account":"anna@example.com"})");

  struct Caso {
    const char *nome;
    std::string preparazione; // an administration call of the fake, or ""
    std::string atteso;       // the answer's beginning
    bool voce_resta;
  };
  // The cases run in order on one stored entry. A non-numeric expiry falls back to 3600. A 500
  // with a non-JSON body reports its status and body. A cut body counts as network. invalid_client
  // keeps the entry, while invalid_grant after the fake's revocation deletes it, so the last case
  // finds nothing.
  const Caso casi[] = {
      {"scadenza non numerica", "/_finto/risposta-token?expires_in=abc", R"({"token":"ya29.)",
       true},
      {"errore del server senza JSON",
       "/_finto/guasto?percorso=/token&stato=500&corpo=oops&volte=1",
       "Permesso di Google scaduto o revocato (permesso): 500 ", true},
      {"corpo interrotto", "/_finto/guasto?percorso=/token&tronca=1&volte=1",
       "Google non raggiungibile (rete): ", true},
      {"client sconosciuto",
       "/_finto/guasto?percorso=/"
       "token&stato=401&corpo=%7B%22error%22%3A%22invalid_client%22%7D&volte=1",
       "Permesso di Google scaduto o revocato (permesso): 401 invalid_client", true},
      {"permesso revocato", "/_finto/revoca",
       "Permesso di Google scaduto o revocato (permesso): 400 invalid_grant", false},
      // After an invalid_grant the entry is gone.
      {"dopo la revoca", "", "Nessun permesso salvato per questo account (permesso).", false},
  };
  for (const auto &c : casi) {
    SCOPED_TRACE(c.nome);
    if (!c.preparazione.empty()) google.comanda(c.preparazione);
    std::string testo = rinnova_testo("anna@example.com");
    EXPECT_EQ(testo.rfind(c.atteso, 0), 0u) << testo;
    if (std::string(c.nome) == "scadenza non numerica") {
      EXPECT_NE(testo.find(R"("scade_tra":3600)"), std::string::npos) << testo;
      // The normal token response is restored so the later cases do not inherit expires_in=abc.
      google.comanda("/_finto/risposta-token");
    }
    EXPECT_EQ(ha_voce("anna@example.com"), c.voce_resta);
  }
}

TEST_F(Permessi, GoogleFermoORallentato) {
  conserva_permesso("anna@example.com");
  google.comanda("/_finto/guasto?percorso=/token&ritardo=3000&stato=200&volte=1");
  // A 3000 ms delay against these short timings gives a network error, as a stopped fake does. In
  // both cases the entry is kept.
  TempiHttp brevi{1000ms, 500ms};
  std::string testo = rinnova_testo("anna@example.com", brevi);
  EXPECT_EQ(testo.rfind("Google non raggiungibile (rete): ", 0), 0u) << testo;
  google.ferma();
  testo = rinnova_testo("anna@example.com");
  EXPECT_EQ(testo.rfind("Google non raggiungibile (rete): ", 0), 0u) << testo;
  EXPECT_TRUE(ha_voce("anna@example.com"));
}

TEST_F(Permessi, SenzaPermessoODepositoGuasto) {
  // An unknown account and a deposit that fails to read give the same missing-permission text.
  EXPECT_EQ(rinnova_testo("mai@example.com"),
            "Nessun permesso salvato per questo account (permesso).");
  conserva_permesso("anna@example.com");
  deposito.guasto = true;
  EXPECT_EQ(rinnova_testo("anna@example.com"),
            "Nessun permesso salvato per questo account (permesso).");
  deposito.guasto = false;
  // A 600-character account gives the keychain-unavailable text instead.
  EXPECT_EQ(rinnova_testo(std::string(600, 'a')).rfind("Portachiavi non disponibile: ", 0), 0u);
}

TEST_F(Permessi, DimenticaRevocaECancella) {
  std::string uno = conserva_permesso("uno@example.com");
  conserva_permesso("due@example.com");
  // The account is trimmed and lower-cased before lookup. The unknown and overlong entries do not
  // stop the rest: only uno is removed, and the fake marks its token revoked.
  revoca_permessi_google(google.configurazione(), deposito,
                         {" UNO@example.com", "mai@example.com", std::string(600, 'x')});
  EXPECT_FALSE(ha_voce("uno@example.com"));
  EXPECT_TRUE(ha_voce("due@example.com"));
  auto stato = google.stato();
  bool revocato = false;
  for (const auto &r : stato["rinnovi"]) {
    if (r["token"] == uno) revocato = r["revocato"].get<bool>();
  }
  EXPECT_TRUE(revocato);
  // Google unreachable: the entry goes all the same, and nothing fails.
  google.ferma();
  // With Google stopped, the entry is still deleted and nothing throws.
  revoca_permessi_google(google.configurazione(), deposito, {"due@example.com"});
  EXPECT_FALSE(ha_voce("due@example.com"));
  // An empty list does nothing and does not throw.
  revoca_permessi_google(google.configurazione(), deposito, {});
}

} // namespace
} // namespace morvel
