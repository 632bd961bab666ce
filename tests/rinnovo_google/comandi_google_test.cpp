// The four Google commands through the dispatcher: arguments first, then a
// build without the OAuth client refuses each with one clear text.

#include "comune/chiamata_prova.hpp"
#include "rinnovo_google/configurazione_google.hpp"
#include "rinnovo_google/http_google.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using prova::chiama;
using prova::rifiuto;

// When the build has the OAuth client, the test is skipped. Otherwise each of the four commands
// gets arguments that pass its checks, and each must answer with exactly this one text.
TEST(ComandiGoogle, SenzaClientOAuthOgniComandoLoDice) {
  if (configurazione_google().configurata()) GTEST_SKIP() << "build con il client OAuth";
  const std::string testo(testo_google_non_configurato);
  EXPECT_EQ(rifiuto(chiama(
                "oauth_desktop",
                {{"urlBase", "https://accounts.google.com/o/oauth2/v2/auth?x=1"}, {"stato", "s"}})),
            testo);
  // A null account is passed here and still reaches the configuration refusal.
  EXPECT_EQ(rifiuto(chiama("google_consenso", {{"ambito", "a"},
                                               {"sfida", "s"},
                                               {"verificatore", "v"},
                                               {"stato", "s"},
                                               {"account", nullptr},
                                               {"scegli", true}})),
            testo);
  EXPECT_EQ(rifiuto(chiama("google_rinnova", {{"account", "a@b.it"}})), testo);
  // google_dimentica takes its account as an array, and an empty one is enough to reach the
  // refusal.
  EXPECT_EQ(rifiuto(chiama("google_dimentica", {{"account", nlohmann::json::array()}})), testo);
  // The text is pinned so the shared constant cannot drift to some other message.
  EXPECT_NE(testo.find("Google Drive non è configurato"), std::string::npos);
}

// These refusals come before the configuration check, so they hold in either build.
TEST(ComandiGoogle, GliArgomentiVengonoPrima) {
  EXPECT_EQ(rifiuto(chiama("google_rinnova", nlohmann::json::object())),
            "command google_rinnova missing required key account");
  EXPECT_EQ(rifiuto(chiama("google_consenso", {{"ambito", "a"}, {"sfida", "s"}, {"stato", "s"}})),
            "command google_consenso missing required key verificatore");
  // A plain string account is refused, and only the prefix is compared because the rest is the
  // parser's detail.
  EXPECT_EQ(rifiuto(chiama("google_dimentica", {{"account", "a@b.it"}}))
                .rfind("invalid args `account` for command `google_dimentica`: ", 0),
            0u);
  // A string value for sfondo is refused with the same prefix form.
  EXPECT_EQ(rifiuto(chiama("oauth_desktop", {{"urlBase", "x"}, {"stato", "s"}, {"sfondo", "si"}}))
                .rfind("invalid args `sfondo` for command `oauth_desktop`: ", 0),
            0u);
}

TEST(ComandiGoogle, LaBuildNormaleParlaSoloHttps) {
  auto c = configurazione_google_compilata();
  EXPECT_EQ(c.protocolli, "https");
  EXPECT_TRUE(c.origine_prova.empty());
  for (const auto *url :
       {c.token.c_str(), c.revoca.c_str(), c.about.c_str(), c.autorizzazione.c_str()}) {
    EXPECT_EQ(std::string(url).rfind("https://", 0), 0u) << url;
  }
  // Refused before any connection: no request ever leaves in clear.
  try {
    (void)AgenteHttp(c).posta_modulo("http://127.0.0.1:9/token", {{"a", "b"}});
    // Reached only if the http address was posted instead of refused.
    ADD_FAILURE() << "http accettato";
  } catch (const ErroreHttp &e) {
    // The refusal must name the scheme that was rejected.
    EXPECT_NE(std::string(e.what()).find("http"), std::string::npos) << e.what();
  }
}

} // namespace
} // namespace morvel
