// File names that are not UTF-8 text (a folder of another encoding, chosen in
// a dialog or found on the disk): a command that would have to hand such a
// name to the page refuses, naming it, and the answer always encodes. A name
// replaced by U+FFFD would reach the page and then open nothing.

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

TEST(NomiNonTesto, UnaRispostaCheLiContenesseERifiutataColNome) {
  CartellaProva t;
  scrivi(t / (latino + ".morvel"), "");
  scrivi(t / "buono.morvel", "");
  scrivi(t / (latino + "/dentro.morvel"), "");

  struct {
    const char *nome;
    const char *comando;
    json argomenti;
    std::string citato;
  } casi[] = {
      // Two Latin-1 names would both become "caff\uFFFD.morvel" and open nothing.
      {"file_morvel_in", "file_morvel_in", {{"cartella", t.radice()}}, t / (latino + ".morvel")},
      {"cerca_bunch", "cerca_bunch", {{"cartella", t.radice()}}, ""},
  };
  for (const auto &c : casi) {
    auto r = chiama(c.comando, c.argomenti);
    std::string testo = rifiuto(r);
    EXPECT_TRUE(
        testo.starts_with("Percorso non utilizzabile: «" + t.radice() + "/caff\xEF\xBF\xBD"))
        << c.nome << ": " << testo;
    EXPECT_TRUE(testo.ends_with(
        "» non è testo UTF-8, e morvel non potrebbe ritrovarlo. Rinomina il file o la cartella "
        "con un nome in UTF-8."))
        << c.nome;
    if (!c.citato.empty()) {
      EXPECT_EQ(testo, testo_percorso_non_utf8(c.citato)) << c.nome;
    }
    auto inviato = codifica_risposta(r);
    EXPECT_EQ(inviato.stato, 400) << c.nome;
    EXPECT_TRUE(utf8_valido(inviato.corpo)) << c.nome;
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
            json::array({t / "a.morvel"}));
  EXPECT_EQ(valore(chiama("file_morvel_in", {{"cartella", t.radice()}})), json({"a.morvel"}));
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
