// The command table and the dispatcher: forty-five distinct names, a duplicate that
// stops the start, unknown names, the first failing key deciding the answer,
// task commands answering from the pool, and the exit-control bodies.

#include "comune/chiamata_prova.hpp"
#include "ospite/comandi.hpp"
#include "ospite/uscita.hpp"

#include <gtest/gtest.h>
#include <set>

namespace morvel {
namespace {

using nlohmann::json;

using prova::chiama;

TEST(Comandi, TabellaDiQuarantacinqueNomiDistinti) {
  auto tabella = tabella_comandi();
  EXPECT_EQ(tabella.size(), 45u);
  EXPECT_NO_THROW(verifica_tabella(tabella));
  for (const auto &c : tabella) {
    EXPECT_GE(c.nome.size(), 4u);
    EXPECT_LE(c.nome.size(), 26u);
  }
}

TEST(Comandi, IFileNonTengonoMaiIlFiloPrincipale) {
  // A wait for another program's lock, or a slow disk, must not freeze the
  // window: every file and place command is a task, and those that act on
  // one file or place are ordered by the argument that names it.
  const std::pair<const char *, const char *> file[] = {
      {"file_leggi", "percorso"},         {"file_leggi_da", "percorso"},
      {"luogo_leggi", "cartella"},        {"luogo_elenca", "cartella"},
      {"file_morvel_in", nullptr},        {"luogo_sottocartelle_morvel", nullptr},
      {"cerca_bunch", nullptr},           {"in_cartella_google_drive", nullptr},
      {"montaggio_di", nullptr},          {"cartelle_drive", nullptr},
      {"cartella_telefono", nullptr},     {"file_accoda", "percorso"},
      {"file_sostituisci", "percorso"},   {"luogo_scrivi_se_non_esiste", "cartella"},
      {"luogo_scrivi_molti", "cartella"}, {"luogo_sostituisci", "cartella"},
      {"file_distruggi", "percorso"},
  };
  for (const auto &[nome, chiave] : file) {
    const Comando *c = trova_comando(nome);
    ASSERT_NE(c, nullptr) << nome;
    EXPECT_EQ(c->filo, Filo::attivita) << nome;
    EXPECT_EQ(c->chiave_serie == nullptr ? std::string() : c->chiave_serie,
              chiave == nullptr ? std::string() : chiave)
        << nome;
  }
}

TEST(Comandi, UnDoppioneFermaLAvvio) {
  const Comando doppi[] = {{"esci", Filo::principale, nullptr},
                           {"esci", Filo::principale, nullptr}};
  EXPECT_THROW(verifica_tabella(doppi), std::logic_error);
}

TEST(Comandi, NomiSconosciuti) {
  for (const char *nome :
       {"Esci", "esci ", "", "abc", "file_leggi_", "google_rinnovo_disponibile_x"}) {
    EXPECT_FALSE(smista_comando(nome, Carico::da_json(json::object()), {}, [](Risposta) {
      ADD_FAILURE() << "an unknown command must not answer";
    })) << nome;
  }
  EXPECT_EQ(testo_comando_sconosciuto("Esci"), "Command Esci not found");
}

TEST(Comandi, CorpiBanali) {
  EXPECT_EQ(std::get<json>(chiama("google_rinnovo_disponibile", json{{"qualsiasi", 1}})),
            json(true));
  EXPECT_EQ(std::get<json>(chiama("autoprova_cartella", json::object())), json(nullptr));
  EXPECT_EQ(std::get<json>(chiama("autoprova_passo", json{{"testo", "x"}})), json(nullptr));
  EXPECT_EQ(std::get<json>(chiama("autoprova_fine", json{{"esito", "x"}, {"superata", true}})),
            json(nullptr));
  EXPECT_EQ(
      std::get<Rifiuto>(chiama("autoprova_fine", json{{"esito", "x"}, {"superata", "true"}})).testo,
      "invalid args `superata` for command `autoprova_fine`: invalid type: string \"true\", "
      "expected a boolean");
}

TEST(Comandi, LaPrimaChiaveCheMancaDecide) {
  auto r =
      chiama("file_accoda", json{{"percorso", "/tmp/x.morvel"}, {"posizione", 0}, {"dati", ""}});
  EXPECT_EQ(std::get<Rifiuto>(r).testo, "command file_accoda missing required key lunghezzaVista");
  r = chiama("file_accoda", json::object());
  EXPECT_EQ(std::get<Rifiuto>(r).testo, "command file_accoda missing required key percorso");
}

TEST(Comandi, UnComandoDiAttivitaRispondeDalPool) {
  auto r = chiama("autofill_proroga", json{{"scade", "domani"}});
  EXPECT_EQ(std::get<Rifiuto>(r).testo,
            "invalid args `scade` for command `autofill_proroga`: invalid type: string "
            "\"domani\", expected i64");
}

TEST(Uscita, IlFlagGovernaChiusuraEUscita) {
  imposta_puo_uscire(true);
  EXPECT_EQ(su_chiusura_finestra(), Trattenuta::lascia);
  EXPECT_EQ(su_richiesta_uscita(false), Trattenuta::lascia);

  EXPECT_EQ(std::get<json>(chiama("imposta_puo_uscire", json{{"valore", false}})), json(nullptr));
  EXPECT_FALSE(puo_uscire());
  EXPECT_EQ(su_chiusura_finestra(), Trattenuta::trattieni);
  EXPECT_EQ(su_richiesta_uscita(false), Trattenuta::trattieni);
  // An exit that carries a code comes from `esci` and always goes ahead.
  EXPECT_EQ(su_richiesta_uscita(true), Trattenuta::lascia);

  // A bad argument leaves the flag as it was.
  EXPECT_TRUE(std::holds_alternative<Rifiuto>(chiama("imposta_puo_uscire", json{{"valore", 1}})));
  EXPECT_TRUE(std::holds_alternative<Rifiuto>(chiama("imposta_puo_uscire", json::object())));
  EXPECT_FALSE(puo_uscire());

  EXPECT_EQ(std::get<json>(chiama("esci", json::object())), json(nullptr));
  EXPECT_TRUE(puo_uscire());
}

} // namespace
} // namespace morvel
