// Kept Bunch passwords over a store in memory and a verification the test
// answers: the order of reading and asking, the texts of every failure, and
// the commands' answers on a machine where no verification is offered.

#include "biometria/password_conservate.hpp"
#include "comune/chiamata_prova.hpp"
#include "comune/deposito_memoria.hpp"
#include "piattaforma/credenziali.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace morvel {
namespace {

using nlohmann::json;

// A verification that answers what the test says and counts its questions.
class VerificaFinta final : public VerificaUtente {
public:
  enum class Risposta { si, no, guasto } risposta = Risposta::si;
  bool offerta = true;
  int domande = 0;

  bool disponibile() override {
    if (risposta == Risposta::guasto) throw ErroreVerifica("autorità sparita");
    return offerta;
  }
  bool verifica(std::string_view) override {
    ++domande;
    if (risposta == Risposta::guasto) throw ErroreVerifica("autorità sparita");
    return risposta == Risposta::si;
  }
  std::string tipo() const override { return "sistema"; }
};

std::string testo_di(const std::optional<Segreto> &s) { return s ? s->testo() : "<nulla>"; }

TEST(PasswordConservate, StatoDellaVerifica) {
  VerificaFinta v;
  auto s = stato_biometria(v);
  EXPECT_TRUE(s.disponibile);
  EXPECT_EQ(s.tipo, "sistema");
  v.offerta = false;
  s = stato_biometria(v);
  EXPECT_FALSE(s.disponibile);
  EXPECT_EQ(s.tipo, "");
  v.risposta = VerificaFinta::Risposta::guasto;
  s = stato_biometria(v);
  EXPECT_FALSE(s.disponibile);
  EXPECT_EQ(s.tipo, "");
}

TEST(PasswordConservate, LetturaSecondoLaVerifica) {
  struct Caso {
    const char *nome;
    bool conservata;
    VerificaFinta::Risposta risposta;
    std::string atteso; // the secret, "<nulla>", or "!" and the rejection
    int domande;
  };
  const std::string password("p\0ss città", 11);
  const Caso casi[] = {
      {"verificato", true, VerificaFinta::Risposta::si, password, 1},
      {"rifiutato", true, VerificaFinta::Risposta::no, "<nulla>", 1},
      {"servizio guasto", true, VerificaFinta::Risposta::guasto, "!autorità sparita", 1},
      // Nothing kept: refused before anybody is asked.
      {"manca", false, VerificaFinta::Risposta::si, "!manca", 0},
  };
  for (const auto &c : casi) {
    prova::DepositoMemoria deposito;
    VerificaFinta v;
    v.risposta = c.risposta;
    if (c.conservata) conserva_segreto(deposito, "bunch-1", password);
    std::string visto;
    try {
      visto = testo_di(leggi_con_verifica(deposito, v, "bunch-1", "Apri «Casa»"));
    } catch (const ErroreBiometria &e) {
      visto = std::string("!") + e.what();
    }
    EXPECT_EQ(visto, c.atteso) << c.nome;
    EXPECT_EQ(v.domande, c.domande) << c.nome;
  }
}

TEST(PasswordConservate, UnaVoceNelFormatoComune) {
  prova::DepositoMemoria deposito;
  conserva_segreto(deposito, " Bunch A ", "pw");
  // The id exactly as given, the secret in the shared credential format.
  auto v = deposito.voci.find({"morvel.biometria", " Bunch A "});
  ASSERT_NE(v, deposito.voci.end());
  EXPECT_EQ(v->second, std::string("p\0w\0", 4));
  conserva_segreto(deposito, " Bunch A ", "nuova");
  VerificaFinta si;
  EXPECT_EQ(testo_di(leggi_con_verifica(deposito, si, " Bunch A ", "")), "nuova");
  EXPECT_EQ(deposito.voci.size(), 1u);
}

TEST(PasswordConservate, IdEDepositoNonValidi) {
  const std::string lungo(201, 'b');
  const std::string giusto(200, 'b');
  prova::DepositoMemoria deposito;
  VerificaFinta v;
  auto errore = [](auto &&f) -> std::string {
    try {
      f();
    } catch (const ErroreBiometria &e) {
      return e.what();
    }
    return "<nessun errore>";
  };
  for (const std::string &id : {std::string(), lungo}) {
    EXPECT_EQ(errore([&] { conserva_segreto(deposito, id, "x"); }), "Bunch non valido");
    EXPECT_EQ(errore([&] { (void)leggi_con_verifica(deposito, v, id, ""); }), "Bunch non valido");
    EXPECT_EQ(errore([&] { dimentica_segreti(deposito, {id}); }), "Bunch non valido");
  }
  EXPECT_EQ(errore([&] { conserva_segreto(deposito, giusto, "x"); }), "<nessun errore>");
  EXPECT_EQ(errore([&] { conserva_segreto(deposito, "b", std::string(1281, 'x')); }),
            "Non riesco a conservare la password: segreto troppo lungo per il deposito sicuro");
  deposito.guasto = true;
  EXPECT_EQ(errore([&] { conserva_segreto(deposito, "b", "x"); }),
            "Non riesco a conservare la password: deposito guasto");
  EXPECT_EQ(errore([&] { (void)leggi_con_verifica(deposito, v, "b", ""); }),
            "Deposito sicuro del sistema: deposito guasto");
  EXPECT_EQ(errore([&] { dimentica_segreti(deposito, {"b"}); }),
            "Non riesco a cancellare la password conservata: deposito guasto");
  EXPECT_EQ(v.domande, 0);
}

TEST(PasswordConservate, DimenticaSiFermaAlPrimoErrore) {
  prova::DepositoMemoria deposito;
  for (const char *id : {"a", "b", "c"})
    conserva_segreto(deposito, id, "pw");
  // "x" was never kept: counts as done. The bad id stops the list there.
  const std::vector<std::string> ids = {"a", "x", std::string(201, 'z'), "b"};
  EXPECT_THROW(dimentica_segreti(deposito, ids), ErroreBiometria);
  EXPECT_EQ(deposito.voci.count({"morvel.biometria", "a"}), 0u);
  EXPECT_EQ(deposito.voci.count({"morvel.biometria", "b"}), 1u);
  EXPECT_EQ(deposito.voci.count({"morvel.biometria", "c"}), 1u);
  dimentica_segreti(deposito, {"b", "c", "b"});
  EXPECT_TRUE(deposito.voci.empty());
}

// The commands as the page calls them, on this machine: argument errors
// first, then the real store and verification. The answer's shape holds
// whether or not a verification is offered here.
TEST(ComandiBiometria, ArgomentiERisposte) {
  struct Caso {
    const char *comando;
    json argomenti;
    const char *rifiuto;
  };
  const Caso casi[] = {
      {"biometria_salva", json{{"bunch", "b"}, {"segreto", "s"}},
       "command biometria_salva missing required key motivo"},
      {"biometria_salva", json{{"bunch", "b"}, {"segreto", 1}, {"motivo", "m"}},
       "invalid args `segreto` for command `biometria_salva`: invalid type: integer `1`, "
       "expected a string"},
      {"biometria_leggi", json{{"bunch", "b"}},
       "command biometria_leggi missing required key motivo"},
      {"biometria_leggi", json{{"bunch", std::string(201, 'b')}, {"motivo", "m"}},
       "Bunch non valido"},
      {"biometria_salva", json{{"bunch", ""}, {"segreto", "s"}, {"motivo", "m"}},
       "Bunch non valido"},
      {"biometria_dimentica", json{{"bunch", "b"}},
       "invalid args `bunch` for command `biometria_dimentica`: invalid type: string \"b\", "
       "expected a sequence"},
      {"biometria_dimentica", json{{"bunch", json::array({std::string(201, 'b'), "a"})}},
       "Bunch non valido"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(prova::rifiuto(prova::chiama(c.comando, c.argomenti)), c.rifiuto) << c.comando;
  }
  auto stato = std::get<RecordOrdinato>(prova::chiama("biometria_stato", json::object())).valore;
  ASSERT_EQ(stato.size(), 2u);
  EXPECT_EQ(stato.begin().key(), "disponibile");
  if (stato["disponibile"].get<bool>()) {
    EXPECT_EQ(stato["tipo"], "sistema");
  } else {
    EXPECT_EQ(stato["tipo"], "");
  }
  // Root is never offered the verification: polkit would grant it unasked.
  if (geteuid() == 0) {
    EXPECT_FALSE(stato["disponibile"].get<bool>());
  }
}

} // namespace
} // namespace morvel
