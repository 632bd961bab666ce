// File names that are not UTF-8 text (a folder of another encoding, chosen in
// a dialog or found on the disk). A name replaced by U+FFFD would reach the
// page and then open nothing, so it is never answered as usable: a search or
// listing leaves it out and names it apart, once, and lists the rest; a
// command whose one answer would be such a path refuses, naming it. The
// answer always encodes.

#include "comando/testo_utf8.hpp"
#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;
namespace fs = std::filesystem;

const std::string latino = "caff\xE8";

// The answer of a call as the channel would send it: never a throw.
RispostaCodificata inviata(const std::string &nome, const json &argomenti) {
  return codifica_risposta(chiama(nome, argomenti));
}

TEST(NomiNonTesto, SiSaltanoNominandoliUnaVoltaEGliAltriSiElencano) {
  CartellaProva t;
  scrivi(t / (latino + ".morvel"), "");
  scrivi(t / "buono.morvel", "");
  scrivi(t / "sotto/anche.morvel", "");
  // A folder whose name is not text: named once for the two Bunches in it.
  scrivi(t / (latino + "/dentro.morvel"), "");
  scrivi(t / (latino + "/altro.morvel"), "");
  const std::string sostituito = "caff\xEF\xBF\xBD";

  struct {
    const char *comando;
    json attesa;
  } casi[] = {
      {"file_morvel_in", {{"trovati", {"buono.morvel"}}, {"saltati", {sostituito + ".morvel"}}}},
      {"cerca_bunch",
       {{"trovati", {t / "buono.morvel", t / "sotto/anche.morvel"}},
        {"saltati", {t / sostituito, t / (sostituito + ".morvel")}}}},
  };
  for (const auto &c : casi) {
    auto r = chiama(c.comando, {{"cartella", t.radice()}});
    EXPECT_EQ(valore(r), c.attesa) << c.comando;
    // The answer travels: valid UTF-8, and never a name that would open nothing.
    auto inviato = codifica_risposta(r);
    EXPECT_EQ(inviato.stato, 200) << c.comando;
    EXPECT_TRUE(utf8_valido(inviato.corpo)) << c.comando;
  }
}

TEST(NomiNonTesto, QuelliCheNonSiRispondonoNonDisturbano) {
  CartellaProva t;
  scrivi(t / "a.morvel", "");
  // Not a Bunch: the search never answers it, so it does not matter.
  scrivi(t / (latino + ".txt"), "testo");
  scrivi(t / "luogo/seg/a.kz", "");
  scrivi(t / ("luogo/seg/" + latino), "");
  EXPECT_EQ(valore(chiama("cerca_bunch", {{"cartella", t.radice()}})),
            json({{"trovati", {t / "a.morvel"}}, {"saltati", json::array()}}));
  EXPECT_EQ(valore(chiama("file_morvel_in", {{"cartella", t.radice()}})),
            json({{"trovati", {"a.morvel"}}, {"saltati", json::array()}}));
  // A place's listing leaves such a name out: no block is ever named so.
  EXPECT_EQ(valore(chiama("luogo_elenca", {{"cartella", t / "luogo"}, {"sotto", "seg"}})),
            json({"a.kz"}));
}

// $XDG_DATA_HOME for the length of a test.
class DatiUtente {
public:
  explicit DatiUtente(const std::string &valore) {
    if (const char *v = std::getenv("XDG_DATA_HOME")) prima_ = v;
    ::setenv("XDG_DATA_HOME", valore.c_str(), 1);
  }
  ~DatiUtente() {
    if (prima_) {
      ::setenv("XDG_DATA_HOME", prima_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

private:
  std::optional<std::string> prima_;
};

TEST(NomiNonTesto, LaCartellaDelTelefonoInUnaCartellaDatiNonTesto) {
  CartellaProva t;
  std::string dati = t / latino;
  DatiUtente ambiente(dati);
  auto inviato = inviata("cartella_telefono", json::object());
  EXPECT_EQ(inviato.stato, 400);
  EXPECT_EQ(rifiuto(chiama("cartella_telefono", json::object())),
            testo_percorso_non_utf8(dati + "/app.morvel.desktop/bunch"));
  // Refused before anything is made.
  EXPECT_FALSE(fs::exists(dati));
}

} // namespace
} // namespace morvel
