// Reading a kept Bunch password through the real polkit authority: run by
// con_polkit.sh as an ordinary user, with a private system bus, polkitd, the
// action installed and a rule that answers the word this test writes in
// MORVEL_PROVA_POLKIT/risposta and notes every question in .../domande.

#include "comune/chiamata_prova.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace morvel {
namespace {

using nlohmann::json;

std::string cartella_spia() {
  const char *c = std::getenv("MORVEL_PROVA_POLKIT");
  return c != nullptr ? c : "";
}

void scrivi(const std::string &percorso, const std::string &testo) {
  std::ofstream f(percorso, std::ios::trunc);
  f << testo;
}

// How many times the rule was asked about morvel's action, and by whom.
std::string domande(const std::string &spia) {
  std::ifstream f(spia + "/domande");
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(VerificaPolkit, LeggiConLaRegolaDelSistema) {
  const std::string spia = cartella_spia();
  if (spia.empty()) {
    GTEST_SKIP() << "*** SALTATO: senza con_polkit.sh nessuna autorità polkit di prova: la "
                    "lettura con verifica vera NON è stata provata ***";
  }
  // polkit authorises root without asking: the point is an ordinary user.
  ASSERT_NE(::geteuid(), 0u) << "con_polkit.sh fa girare il programma come utente qualunque";

  const passwd *io = ::getpwuid(::geteuid());
  ASSERT_NE(io, nullptr);
  const std::string utente = io->pw_name;

  auto stato = prova::valore(prova::chiama("biometria_stato", json::object()));
  ASSERT_EQ(stato, json({{"disponibile", true}, {"tipo", "sistema"}}));

  const std::string password("pa\0ss città", 12);
  auto r = prova::chiama("biometria_salva",
                         json{{"bunch", "B 1"}, {"segreto", password}, {"motivo", "m"}});
  ASSERT_EQ(prova::valore(r), json(nullptr)) << prova::rifiuto(r);

  struct Caso {
    const char *nome;
    const char *risposta; // what the rule answers
    const char *bunch;
    json atteso;           // the command's value, or null when refused...
    const char *rifiutato; // ...or its rejection text
    int domande;
  };
  const Caso casi[] = {
      {"la regola dice sì", "si", "B 1", json{{"segreto", password}}, nullptr, 1},
      {"la regola dice no", "no", "B 1", json{{"segreto", nullptr}}, nullptr, 1},
      // No decision: the action's default wants the user's password, and with
      // no authentication agent nobody can give it.
      {"nessuna decisione, nessun agente", "", "B 1", json{{"segreto", nullptr}}, nullptr, 1},
      // Nothing kept: "manca" before any question, even where the rule says yes.
      {"nessuna voce", "si", "B 2", nullptr, "manca", 0},
  };
  for (const auto &c : casi) {
    scrivi(spia + "/risposta", c.risposta);
    // polkitd appends as its own user: the questions of this case are what
    // the file grew by.
    const std::size_t prima = domande(spia).size();
    auto esito = prova::chiama("biometria_leggi", json{{"bunch", c.bunch}, {"motivo", "Apri"}});
    if (c.rifiutato != nullptr) {
      EXPECT_EQ(prova::rifiuto(esito), c.rifiutato) << c.nome;
    } else {
      EXPECT_EQ(prova::valore(esito), c.atteso) << c.nome << ": " << prova::rifiuto(esito);
    }
    std::string chieste = domande(spia).substr(prima);
    EXPECT_EQ(std::count(chieste.begin(), chieste.end(), '\n'), c.domande)
        << c.nome << ": " << chieste;
    // The subject polkit saw is this process's user, not root.
    if (c.domande > 0) {
      EXPECT_EQ(chieste, utente + "\n") << c.nome;
    }
  }

  r = prova::chiama("biometria_dimentica", json{{"bunch", json::array({"B 1"})}});
  ASSERT_EQ(prova::valore(r), json(nullptr)) << prova::rifiuto(r);
}

} // namespace
} // namespace morvel
