// A page that sends a huge argument (a 1 MB path) gets back a rejection of a
// few hundred characters, whichever rule refuses it: the texts quote at most
// the first 300 characters of any argument.

#include "comando/testo_utf8.hpp"
#include "comune/chiamata_prova.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::chiama;
using prova::rifiuto;

// Each argument is about 1 MiB, either 1 << 20 ASCII bytes or 1 << 19 two-byte characters.
// Whatever rule refuses it, the text must start as expected, stay under 1000 bytes, show the "…"
// of a cut and remain valid UTF-8, which a cut inside a two-byte character would break.
TEST(Citazioni, UnArgomentoEnormeTornaCorto) {
  const std::string lungo(1 << 20, 'a');
  const std::string accenti = [] {
    std::string s;
    for (int i = 0; i < (1 << 19); ++i)
      s += "\xC3\xA8";
    return s;
  }();
  struct {
    const char *nome;
    const char *comando;
    json argomenti;
    const char *inizio;
  } casi[] = {
      {"percorso del luogo",
       "luogo_leggi",
       {{"cartella", "/x"}, {"percorso", accenti}},
       "Percorso non valido: \xC3\xA8"},
      {"sottocartella",
       "luogo_elenca",
       {{"cartella", "/x"}, {"sotto", accenti}},
       "Sottocartella non valida: "},
      {"cartella della ricerca",
       "cerca_bunch",
       {{"cartella", "r" + lungo}},
       "Cartella non valida: raaa"},
      {"errore di sistema",
       "file_leggi",
       {{"percorso", "/" + lungo}},
       "Lettura non riuscita (/aaa"},
      {"cartella madre",
       "file_accoda",
       {{"percorso", "/" + lungo + "/r.morvel"},
        {"posizione", 0},
        {"dati", ""},
        {"lunghezzaVista", 0}},
       "Cartella non trovata: /aaa"},
      {"tipo sbagliato",
       "autoprova_fine",
       {{"esito", "x"}, {"superata", lungo}},
       "invalid args `superata` for command `autoprova_fine`: invalid type: string \"aaa"},
  };
  for (const auto &c : casi) {
    std::string testo = rifiuto(chiama(c.comando, c.argomenti));
    EXPECT_TRUE(testo.starts_with(c.inizio)) << c.nome << ": " << testo.substr(0, 80);
    EXPECT_LT(testo.size(), 1000u) << c.nome;
    EXPECT_NE(testo.find("…"), std::string::npos) << c.nome;
    EXPECT_TRUE(utf8_valido(testo)) << c.nome;
  }
  // The unknown-command text quotes the name the same way, with the cut right before "not found".
  std::string sconosciuto = testo_comando_sconosciuto("x" + lungo);
  EXPECT_LT(sconosciuto.size(), 1000u);
  EXPECT_TRUE(sconosciuto.ends_with("… not found"));
}

// cita counts characters, not bytes: 300 are kept and a 301st is replaced by "…", so 301 two-byte
// characters (602 bytes) become 600 bytes plus "…".
TEST(Citazioni, TagliaTraICaratteri) {
  struct {
    std::string ingresso;
    std::string atteso;
  } casi[] = {
      {"", ""},
      {std::string(300, 'a'), std::string(300, 'a')},
      {std::string(301, 'a'), std::string(300, 'a') + "…"},
      // 300 characters of two bytes each are kept whole.
      {[] {
         std::string s;
         for (int i = 0; i < 301; ++i)
           s += "\xC3\xA8";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 300; ++i)
           s += "\xC3\xA8";
         return s + "…";
       }()},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(cita(c.ingresso), c.atteso) << c.ingresso.size();
  }
}

} // namespace
} // namespace morvel
