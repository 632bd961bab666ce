// Opening the consent page in the browser profile where the account is
// signed in, from the browsers' own files, or in the default browser.

#include "comune/cartella_prova.hpp"
#include "comune/google_finto.hpp"
#include "oauth_desktop/apri_browser.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace morvel {
namespace {

using nlohmann::json;

// Wraps a profile cache in the shape profilo_con_account reads from Local State, under "profile"
// then "info_cache".
json stato_locale(json cache) { return json{{"profile", json{{"info_cache", std::move(cache)}}}}; }

TEST(ProfiloBrowser, DaLocalStateEDaPreferences) {
  // A Preferences reader that never finds a file, so only Local State can give a match here.
  auto nessuna = [](const std::string &) { return std::optional<json>(); };
  // Two profiles of one browser with the account: the first by bytes.
  json due = stato_locale({{"Profile 2", {{"user_name", "Anna@Example.com"}}},
                           {"Profile 1", {{"user_name", " anna@example.com "}}},
                           {"Default", {{"user_name", "altro@example.com"}}}});
  // Both Profile 2 and Profile 1 match once case and outer spaces are set aside; "Profile 1" comes
  // first by bytes, so it is the one returned.
  EXPECT_EQ(profilo_con_account(due, "anna@example.com", nessuna), "Profile 1");
  // A name with other characters is never passed on, even when it matches.
  json strani = stato_locale(
      {{"Profilo.è", {{"user_name", "anna@example.com"}}}, {"Default", {{"user_name", 42}}}});
  // "Profilo.è" matches but its name is not usable, and Default's user_name is a number rather
  // than text, so no profile is returned.
  EXPECT_EQ(profilo_con_account(strani, "anna@example.com", nessuna), std::nullopt);

  // Not in Local State: the profiles' Preferences, usable names by bytes.
  json senza = stato_locale({{"Profile 3", json::object()},
                             {"Default", json::object()},
                             {"Profilo.strano", json::object()}});
  // Fails the test if asked for an unusable name, which shows that unusable profiles are dropped
  // before their Preferences are read.
  auto preferenze = [](const std::string &nome) -> std::optional<json> {
    if (nome == "Profilo.strano") ADD_FAILURE() << "letto un profilo inusabile";
    if (nome == "Default") return json{{"account_info", json::array({{{"email", "x@y.it"}}})}};
    if (nome == "Profile 3") {
      return json{{"account_info", json::array({{{"email", " ANNA@example.com"}}})}};
    }
    return std::nullopt;
  };
  // Default holds another account, while Profile 3's email matches after trimming and case
  // folding.
  EXPECT_EQ(profilo_con_account(senza, "anna@example.com", preferenze), "Profile 3");
  EXPECT_EQ(profilo_con_account(senza, "nessuno@example.com", preferenze), std::nullopt);
  // A Local State that is an array rather than an object yields no profile.
  EXPECT_EQ(profilo_con_account(json::array(), "anna@example.com", preferenze), std::nullopt);
}

TEST(ProfiloBrowser, NomiUsabili) {
  for (const char *nome : {"Default", "Profile 1", "a_b-c"})
    EXPECT_TRUE(profilo_usabile(nome));
  for (const char *nome : {"", "a.b", "è", "../x", "a/b"})
    EXPECT_FALSE(profilo_usabile(nome));
}

// The fake browser's log, once it has been written.
std::string avvii_quando_scritti(const prova::BrowserFinto &browser) {
  // Polls up to 100 times, 20 ms apart (about 2 seconds), for the "--" line that ends a launch;
  // after that it returns whatever is there, so a failed comparison shows it.
  for (int i = 0; i < 100; ++i) {
    std::string testo = browser.avvii();
    if (testo.find("--\n") != std::string::npos) return testo;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return browser.avvii();
}

class ApriNelBrowser : public ::testing::Test {
protected:
  void SetUp() override {
    const char *x = std::getenv("XDG_CONFIG_HOME");
    // Records whether the variable was set at all, so TearDown unsets it instead of leaving it
    // empty.
    xdg_ = x != nullptr ? std::optional<std::string>(x) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", (config_ / "").c_str(), 1);
    prova::scrivi(config_ / "google-chrome/Local State",
                  R"({"profile":{"info_cache":{"Profile 1":{"user_name":"anna@example.com"}}}})");
  }
  void TearDown() override {
    if (xdg_)
      ::setenv("XDG_CONFIG_HOME", xdg_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  prova::CartellaProva config_;
  std::optional<std::string> xdg_;
};

TEST_F(ApriNelBrowser, IlProfiloDellAccountOppureIlBrowserPredefinito) {
  // The URLs point nowhere: the fake browser's fetch simply fails.
  {
    prova::BrowserFinto browser;
    // An email with spaces and capitals still finds Profile 1 and passes it as
    // --profile-directory.
    apri_nel_browser("http://127.0.0.1:9/uno", std::string("  Anna@Example.com "));
    EXPECT_EQ(avvii_quando_scritti(browser),
              "--profile-directory=Profile 1\nhttp://127.0.0.1:9/uno\n--\n");
  }
  {
    prova::BrowserFinto browser;
    apri_nel_browser("http://127.0.0.1:9/due", std::nullopt);
    EXPECT_EQ(avvii_quando_scritti(browser), "http://127.0.0.1:9/due\n--\n");
  }
  {
    prova::BrowserFinto browser;
    // An account no profile holds falls back to the default browser, with no profile flag.
    apri_nel_browser("http://127.0.0.1:9/tre", std::string("altro@example.com"));
    EXPECT_EQ(avvii_quando_scritti(browser), "http://127.0.0.1:9/tre\n--\n");
  }
}

TEST_F(ApriNelBrowser, SenzaXdgOpenFallisceConIlSuoTesto) {
  const char *path = std::getenv("PATH");
  std::string vecchio = path != nullptr ? path : "";
  prova::CartellaProva vuota;
  ::setenv("PATH", vuota.radice().c_str(), 1);
  try {
    apri_nel_browser("http://127.0.0.1:9/", std::nullopt);
    ADD_FAILURE() << "nessun errore";
  } catch (const ErroreBrowser &e) {
    // Only the prefix is checked, because the rest of the message comes from the failed launch.
    EXPECT_EQ(std::string(e.what()).rfind("Impossibile aprire il browser: ", 0), 0u) << e.what();
  }
  ::setenv("PATH", vecchio.c_str(), 1);
}

} // namespace
} // namespace morvel
