// Exit control through a stand-in application (what a close or exit request
// does with the can-exit flag, and who is told), and the names outside the
// table: dialogs, focus and the clipboard.

#include "ospite/avvio.hpp"
#include "ospite/comandi.hpp"
#include "ospite/nomi_ospite.hpp"
#include "ospite/uscita.hpp"
#include "piattaforma/applicazione.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace morvel {
namespace {

using nlohmann::json;

// Records what the exit control and the extra names ask of the window.
struct AppFinta : Applicazione {
  // When false the fake has no window: emetti and mostra_e_metti_a_fuoco both report failure and
  // record nothing, so a test can see what happens when there is nobody to tell.
  bool finestra = true;
  // Every event that reached the window, as name and payload, in the order it was emitted.
  std::vector<std::pair<std::string, json>> eventi;
  // Codes passed to esci, in call order; the exit-control tests expect it empty, while the "esci"
  // command leaves a single 0 here.
  std::vector<int> uscite;
  // Counts the show-and-focus requests that found a window.
  int fuochi = 0;
  std::optional<OpzioniDialogo> ultimo_dialogo;
  bool ultimo_salva = false;
  // dialogo keeps the callback here instead of calling it, so the test decides when the user
  // "chooses" and with what; calling it delivers the answer to whoever dispatched the dialog name.
  std::function<void(json)> in_attesa;

  // Runs the work at once on the calling thread, so an answer given through it arrives before the
  // dispatching call returns and can be checked right after.
  void sul_filo_principale(std::function<void()> lavoro) override { lavoro(); }
  void esci(int codice) override { uscite.push_back(codice); }
  bool emetti(const std::string &nome, const json &dati) override {
    if (!finestra) return false;
    eventi.emplace_back(nome, dati);
    return true;
  }
  bool mostra_e_metti_a_fuoco() override {
    if (!finestra) return false;
    ++fuochi;
    return true;
  }
  void dialogo(const OpzioniDialogo &o, bool salva, std::function<void(json)> fatto) override {
    ultimo_dialogo = o;
    ultimo_salva = salva;
    in_attesa = std::move(fatto);
  }
  // Clipboard state: the text, whether it was written as secret, and whether the clipboard can be
  // taken; with appunti_disponibili false a write fails and leaves both text and flag as they
  // were.
  std::string appunti;
  bool appunti_segreti = false;
  bool appunti_disponibili = true;
  bool scrivi_appunti(const std::string &testo, bool segreto) override {
    if (!appunti_disponibili) return false;
    appunti = testo;
    appunti_segreti = segreto;
    return true;
  }
  // Clears only on an exact match and reports through fatto whether it did, which is the true or
  // false that "svuota_se" answers.
  void svuota_appunti_se(std::string testo, std::function<void(bool)> fatto) override {
    bool uguale = appunti == testo;
    if (uguale) appunti.clear();
    fatto(uguale);
  }
  std::vector<std::string> rinnovi;
  // Each requested route, kept so a test can check that the page was reloaded only for routes the
  // host accepted.
  void rinnova_pagina(const std::string &rotta) override { rinnovi.push_back(rotta); }
};

// The can-exit flag is set through free functions, not through the app, so it outlives a single
// test; setting it to true both before and after keeps a test that leaves it false from changing
// the next one.
struct ControlloUscita : ::testing::Test {
  void SetUp() override { imposta_puo_uscire(true); }
  void TearDown() override { imposta_puo_uscire(true); }
  AppFinta app;
};

// With permission, false from both handlers means the close or exit is not held, and nothing is
// emitted or focused.
TEST_F(ControlloUscita, ConIlPermessoLaChiusuraPassaSenzaEventi) {
  EXPECT_FALSE(su_evento_finestra(app));
  EXPECT_FALSE(su_evento_app(app, false));
  EXPECT_TRUE(app.eventi.empty());
  EXPECT_EQ(app.fuochi, 0);
}

// Without permission, true means held; every close emits "richiesta-chiusura" with a null payload,
// so two closes give two events, and the exit request adds the third.
TEST_F(ControlloUscita, SenzaPermessoOgniChiusuraETrattenutaEAnnunciata) {
  imposta_puo_uscire(false);
  EXPECT_TRUE(su_evento_finestra(app));
  EXPECT_TRUE(su_evento_finestra(app));
  ASSERT_EQ(app.eventi.size(), 2u);
  EXPECT_EQ(app.eventi[0], (std::pair<std::string, json>{"richiesta-chiusura", nullptr}));
  // A close is not shown or focused; an exit request is.
  EXPECT_EQ(app.fuochi, 0);
  EXPECT_TRUE(su_evento_app(app, false));
  EXPECT_EQ(app.fuochi, 1);
  EXPECT_EQ(app.eventi.size(), 3u);
  // An exit with a code (from esci) always goes ahead.
  EXPECT_FALSE(su_evento_app(app, true));
  // Letting the coded exit through is only a return value: nothing is passed to esci here.
  EXPECT_TRUE(app.uscite.empty());
}

// The announcement fails for lack of a window, yet the exit stays held: the flag alone decides,
// and a failed emit is not turned into an exit.
TEST_F(ControlloUscita, SenzaFinestraLUscitaRestaTrattenutaInSilenzio) {
  imposta_puo_uscire(false);
  app.finestra = false;
  EXPECT_TRUE(su_evento_app(app, false));
  EXPECT_TRUE(app.eventi.empty());
  EXPECT_TRUE(app.uscite.empty());
}

// Sends a name through the command table (smista_comando, not smista_nome_ospite) and returns its
// single answer; the test fails if the name is unknown or no answer came by the time the dispatch
// returned.
Risposta chiama(const std::string &nome, json argomenti, Applicazione *app) {
  std::optional<Risposta> risposta;
  ContestoComando contesto{app};
  bool noto = smista_comando(nome, Carico::da_json(std::move(argomenti)), contesto,
                             [&](Risposta r) { risposta = std::move(r); });
  EXPECT_TRUE(noto);
  EXPECT_TRUE(risposta.has_value());
  return *risposta;
}

// "esci" answers null, raises the flag and asks for exit code 0; the flag must be up by then, or
// the exit event that follows would be held like any other.
TEST_F(ControlloUscita, EsciAlzaIlPermessoPrimaDiUscireConZero) {
  imposta_puo_uscire(false);
  EXPECT_EQ(std::get<json>(chiama("esci", json::object(), &app)), json(nullptr));
  EXPECT_TRUE(puo_uscire());
  EXPECT_EQ(app.uscite, std::vector<int>{0});
  // The exit that follows carries its code and is never held.
  EXPECT_FALSE(su_evento_app(app, true));
}

// Each bad argument (a missing "valore", a string, a null) gets a Rifiuto and the flag stays
// false; a real boolean then does change it, so the refusals are not just a flag that cannot move.
TEST_F(ControlloUscita, UnArgomentoSbagliatoLasciaIlPermessoComEra) {
  imposta_puo_uscire(false);
  for (json argomenti : {json::object(), json{{"valore", "true"}}, json{{"valore", nullptr}}}) {
    EXPECT_TRUE(std::holds_alternative<Rifiuto>(chiama("imposta_puo_uscire", argomenti, &app)));
    EXPECT_FALSE(puo_uscire());
  }
  chiama("imposta_puo_uscire", json{{"valore", true}}, &app);
  EXPECT_TRUE(puo_uscire());
}

// The names outside the command table.

struct NomiOspite : ::testing::Test {
  AppFinta app;
  // Every answer of every call, in order; chiama never clears it, so tests clear it between cases
  // or read it by position.
  std::vector<Risposta> risposte;
  // Returns whether smista_nome_ospite knows the name; the answer for a known name may come later
  // through the callback, as the dialog tests show.
  bool chiama(const std::string &nome, json argomenti) {
    return smista_nome_ospite(nome, Carico::da_json(std::move(argomenti)), &app,
                              [this](Risposta r) { risposte.push_back(std::move(r)); });
  }
};

// Here the options come nested under "options"; a null "multiple" reads as false, a missing
// "directory" leaves cartella false, and each filter's extensions pass through as given.
TEST_F(NomiOspite, DialogoApriLeggeLeOpzioniERispondeDopo) {
  ASSERT_TRUE(
      chiama("plugin:dialog|open",
             json{{"options",
                   {{"title", "File del Bunch"},
                    {"multiple", nullptr},
                    {"filters", {{{"name", "Bunch morvel"}, {"extensions", {"morvel"}}}}}}}}));
  ASSERT_TRUE(app.ultimo_dialogo);
  EXPECT_FALSE(app.ultimo_salva);
  EXPECT_EQ(app.ultimo_dialogo->titolo, "File del Bunch");
  EXPECT_FALSE(app.ultimo_dialogo->cartella);
  EXPECT_FALSE(app.ultimo_dialogo->multipla);
  ASSERT_EQ(app.ultimo_dialogo->filtri.size(), 1u);
  EXPECT_EQ(app.ultimo_dialogo->filtri[0].estensioni, std::vector<std::string>{"morvel"});
  // No answer until the user chooses; then exactly the path.
  EXPECT_TRUE(risposte.empty());
  app.in_attesa("/home/u/a.morvel");
  ASSERT_EQ(risposte.size(), 1u);
  EXPECT_EQ(std::get<json>(risposte[0]), json("/home/u/a.morvel"));
}

// The options are the arguments themselves, with no "options" key; "defaultPath" becomes
// percorso_predefinito, and a null choice, a cancelled dialog, is answered with a JSON null.
TEST_F(NomiOspite, DialogoSalvaAncheConLeOpzioniInPiano) {
  ASSERT_TRUE(
      chiama("plugin:dialog|save",
             json{{"title", "Dove salvo?"}, {"defaultPath", "x.xlsx"}, {"directory", true}}));
  ASSERT_TRUE(app.ultimo_dialogo);
  EXPECT_TRUE(app.ultimo_salva);
  EXPECT_EQ(app.ultimo_dialogo->percorso_predefinito, "x.xlsx");
  // A save dialog never picks folders or several files.
  EXPECT_FALSE(app.ultimo_dialogo->cartella);
  app.in_attesa(nullptr);
  EXPECT_EQ(std::get<json>(risposte.at(0)), json(nullptr));
}

// The chosen path ends in a lone byte 0xE8, which is not UTF-8; alone or among valid paths, it
// turns the whole answer into one Rifiuto that quotes the path with that byte replaced by the
// UTF-8 replacement character.
TEST_F(NomiOspite, UnaSceltaCheNonETestoERifiutataColSuoNome) {
  const std::string latino = "/home/u/caff\xE8";
  struct Caso {
    const char *nome;
    bool multipla;
    json scelta;
  };
  const Caso casi[] = {
      {"un percorso", false, latino},
      {"tra diversi", true, json::array({"/home/u/buono", latino})},
  };
  for (const auto &c : casi) {
    risposte.clear();
    ASSERT_TRUE(chiama("plugin:dialog|open",
                       json{{"options", {{"directory", true}, {"multiple", c.multipla}}}}));
    app.in_attesa(c.scelta);
    ASSERT_EQ(risposte.size(), 1u) << c.nome;
    EXPECT_EQ(std::get<Rifiuto>(risposte[0]).testo,
              "Percorso non utilizzabile: «/home/u/caff\xEF\xBF\xBD» non è testo UTF-8, e "
              "morvel non potrebbe ritrovarlo. Rinomina il file o la cartella con un nome in "
              "UTF-8.")
        << c.nome;
  }
}

// Each case has a wrong type somewhere in the options: the name is still known, the answer is a
// Rifiuto in the quoted format, and no dialog opens; resetting ultimo_dialogo first keeps an
// earlier case's dialog from hiding one opened here.
TEST_F(NomiOspite, OpzioniSbagliateSonoRifiutate) {
  struct Caso {
    json argomenti;
    const char *testo;
  };
  const Caso casi[] = {
      {json{{"options", "x"}},
       "invalid args `options` for command `plugin:dialog|open`: invalid type: string \"x\", "
       "expected a map"},
      {json{{"options", {{"directory", "si"}}}},
       "invalid args `directory` for command `plugin:dialog|open`: invalid type: string \"si\", "
       "expected a boolean"},
      {json{{"options", {{"filters", {{{"extensions", {1}}}}}}}},
       "invalid args `filters` for command `plugin:dialog|open`: invalid type: integer `1`, "
       "expected a string"},
  };
  for (const auto &c : casi) {
    risposte.clear();
    app.ultimo_dialogo.reset();
    ASSERT_TRUE(chiama("plugin:dialog|open", c.argomenti));
    ASSERT_EQ(risposte.size(), 1u);
    EXPECT_EQ(std::get<Rifiuto>(risposte[0]).testo, c.testo);
    EXPECT_FALSE(app.ultimo_dialogo);
  }
}

// Name matching is exact: "plugin:dialog|Open" is unknown, and "esci", which belongs to the
// command table, is not handled here, so both return false.
TEST_F(NomiOspite, FuocoEAltriNomi) {
  ASSERT_TRUE(chiama("plugin:window|focus", json::object()));
  EXPECT_EQ(app.fuochi, 1);
  EXPECT_EQ(std::get<json>(risposte.at(0)), json(nullptr));
  EXPECT_FALSE(chiama("plugin:dialog|Open", json::object()));
  EXPECT_FALSE(chiama("esci", json::object()));
  // Without a window the call is still answered.
  risposte.clear();
  // With nullptr as the app the name still counts as known, but the answer is a rejection instead
  // of the null a focus with a window gets.
  EXPECT_TRUE(smista_nome_ospite("plugin:window|focus", Carico::da_json(json::object()), nullptr,
                                 [this](Risposta r) { risposte.push_back(std::move(r)); }));
  EXPECT_TRUE(std::holds_alternative<Rifiuto>(risposte.at(0)));
}

// Only routes starting with "#/" are reloaded; a full URL, one with quote or angle-bracket
// characters, one of 201 characters, one without the prefix and a missing "rotta" are all refused.
// Each case is answered exactly once, with JSON when reloaded and a Rifiuto otherwise.
TEST_F(NomiOspite, RinnovoDellaPaginaSoloSuUnaRotta) {
  struct Caso {
    json argomenti;
    bool rinnovata;
  };
  const Caso casi[] = {
      {json{{"rotta", "#/cassaforti"}}, true},
      {json{{"rotta", "#/login/r%2F1"}}, true},
      {json{{"rotta", "#/"}}, true},
      {json{{"rotta", "https://altrove.example/#/"}}, false},
      {json{{"rotta", "#/x\"><script>"}}, false},
      {json{{"rotta", "#/" + std::string(199, 'a')}}, false},
      {json{{"rotta", "cassaforti"}}, false},
      {json::object(), false},
  };
  for (const auto &c : casi) {
    // Tags each failure with the arguments, since these cases have no names.
    SCOPED_TRACE(c.argomenti.dump());
    risposte.clear();
    app.rinnovi.clear();
    ASSERT_TRUE(chiama("plugin:window|rinnova", c.argomenti));
    ASSERT_EQ(risposte.size(), 1u);
    EXPECT_EQ(std::holds_alternative<json>(risposte[0]), c.rinnovata);
    EXPECT_EQ(app.rinnovi.size(), c.rinnovata ? 1u : 0u);
    // An accepted route reaches rinnova_pagina unchanged, percent escapes included.
    if (c.rinnovata) {
      EXPECT_EQ(app.rinnovi[0], c.argomenti["rotta"].get<std::string>());
    }
  }
}

// risposte is not cleared in this test, so each check reads the answer of its own call by
// position; a write without "segreto" is not marked secret.
TEST_F(NomiOspite, AppuntiScriviESvuotaSoloSeUguali) {
  ASSERT_TRUE(chiama("plugin:clipboard|scrivi", json{{"testo", "p4ss"}}));
  EXPECT_EQ(app.appunti, "p4ss");
  EXPECT_FALSE(app.appunti_segreti);
  EXPECT_EQ(std::get<json>(risposte.at(0)), json(nullptr));
  // Another text is not the copied one: left alone.
  ASSERT_TRUE(chiama("plugin:clipboard|svuota_se", json{{"testo", "altro"}}));
  EXPECT_EQ(std::get<json>(risposte.at(1)), json(false));
  EXPECT_EQ(app.appunti, "p4ss");
  ASSERT_TRUE(chiama("plugin:clipboard|svuota_se", json{{"testo", "p4ss"}}));
  EXPECT_EQ(std::get<json>(risposte.at(2)), json(true));
  EXPECT_EQ(app.appunti, "");
  // A secret goes with the hint that keeps it out of clipboard histories.
  ASSERT_TRUE(chiama("plugin:clipboard|scrivi", json{{"testo", "p4ss"}, {"segreto", true}}));
  EXPECT_TRUE(app.appunti_segreti);
  EXPECT_EQ(std::get<json>(risposte.at(3)), json(nullptr));
  // A clipboard that cannot be taken is a rejection, not a silent success.
  app.appunti_disponibili = false;
  ASSERT_TRUE(chiama("plugin:clipboard|scrivi", json{{"testo", "p4ss"}}));
  EXPECT_TRUE(std::holds_alternative<Rifiuto>(risposte.at(4)));
}

TEST_F(NomiOspite, AppuntiArgomentiSbagliati) {
  struct Caso {
    const char *nome;
    json argomenti;
    const char *testo;
  };
  const Caso casi[] = {
      {"plugin:clipboard|scrivi", json::object(),
       "command plugin:clipboard|scrivi missing required key testo"},
      {"plugin:clipboard|svuota_se", json{{"testo", 5}},
       "invalid args `testo` for command `plugin:clipboard|svuota_se`: invalid type: integer "
       "`5`, expected a string"},
      {"plugin:clipboard|scrivi", json{{"testo", "p4ss"}, {"segreto", "sì"}},
       "invalid args `segreto` for command `plugin:clipboard|scrivi`: invalid type: string "
       "\"sì\", expected a boolean"},
  };
  for (const auto &c : casi) {
    risposte.clear();
    // A known text put in the clipboard before each case shows that a refused call neither wrote
    // nor cleared it.
    app.appunti = "com'era";
    ASSERT_TRUE(chiama(c.nome, c.argomenti));
    ASSERT_EQ(risposte.size(), 1u);
    EXPECT_EQ(std::get<Rifiuto>(risposte[0]).testo, c.testo);
    EXPECT_EQ(app.appunti, "com'era");
  }
  risposte.clear();
  // Even with no app, a known clipboard name is answered, with a rejection, instead of being left
  // unanswered.
  EXPECT_TRUE(smista_nome_ospite("plugin:clipboard|svuota_se",
                                 Carico::da_json(json{{"testo", "x"}}), nullptr,
                                 [this](Risposta r) { risposte.push_back(std::move(r)); }));
  EXPECT_TRUE(std::holds_alternative<Rifiuto>(risposte.at(0)));
}

} // namespace
} // namespace morvel
