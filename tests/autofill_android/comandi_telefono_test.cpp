// The phone-only commands on the desktop: each reads its arguments as the
// phone edition does (a bad one is refused with the usual text), then gives
// its fixed answer whatever the values were.

#include "comune/chiamata_prova.hpp"

#include <gtest/gtest.h>
#include <string>

namespace morvel {
namespace {

using nlohmann::json;
using prova::chiama;
using prova::rifiuto;

// One row of the table: the command, the JSON it is sent, the expected text and whether that text
// is a rejection.
struct Caso {
  const char *comando;
  json argomenti;
  // The exact JSON text of the answer, or the rejection's text.
  std::string atteso;
  // When true the answer is read through rifiuto, so a value answer turns into "<valore …>" and
  // fails the comparison instead of passing by accident.
  bool rifiutato;
};

// A complete entry with all four string fields. The autofill_carica rows that drop password or
// give utente a number are refused, while two copies of this one are accepted.
const json voce = {{"nome", "n"}, {"utente", "u"}, {"password", "p"}, {"host", "h.it"}};

// Rows that differ only in value, such as scade 0 against a large timestamp, get the same answer.
// Arguments are checked before the fixed answer. So drive_token with account 7 fails on the
// argument, while a null account reaches the fixed refusal like a string does.
TEST(ComandiTelefono, RispostaFissaDopoGliArgomenti) {
  const Caso casi[] = {
      {"autofill_da_salvare", json::object(), R"({"voci":[]})", false},
      {"autofill_da_salvare", json{{"altro", 1}}, R"({"voci":[]})", false},
      {"autofill_attiva", json::object(), "null", false},
      {"autofill_stato", json::object(), R"({"attivo":false,"disponibile":false})", false},
      {"autofill_svuota", json::object(), "null", false},
      {"autofill_proroga", json{{"scade", 0}}, "null", false},
      {"autofill_proroga", json{{"scade", 1765000000000}}, "null", false},
      {"autofill_proroga", json::object(), "command autofill_proroga missing required key scade",
       true},
      {"autofill_proroga", json{{"scade", 1.5}},
       "invalid args `scade` for command `autofill_proroga`: invalid type: floating point "
       "`1.5`, expected i64",
       true},
      {"autofill_carica", json{{"voci", json::array()}, {"scade", 0}}, "null", false},
      {"autofill_carica", json{{"voci", json::array({voce, voce})}, {"scade", 5}}, "null", false},
      {"autofill_carica", json{{"scade", 0}}, "command autofill_carica missing required key voci",
       true},
      {"autofill_carica", json{{"voci", json::array()}},
       "command autofill_carica missing required key scade", true},
      {"autofill_carica", json{{"voci", "x"}, {"scade", 0}},
       "invalid args `voci` for command `autofill_carica`: invalid type: string \"x\", "
       "expected a sequence",
       true},
      {"autofill_carica", json{{"voci", json::array({1})}, {"scade", 0}},
       "invalid args `voci` for command `autofill_carica`: invalid type: integer `1`, "
       "expected struct Voce",
       true},
      {"autofill_carica",
       json{{"voci", json::array({json{{"nome", "n"}, {"utente", "u"}, {"host", "h"}}})},
            {"scade", 0}},
       "invalid args `voci` for command `autofill_carica`: missing field `password`", true},
      {"autofill_carica",
       json{{"voci",
             json::array({json{{"nome", "n"}, {"utente", 3}, {"password", "p"}, {"host", "h"}}})},
            {"scade", 0}},
       "invalid args `voci` for command `autofill_carica`: invalid type: integer `3`, "
       "expected a string",
       true},
      {"condividi_testo", json{{"titolo", "t"}, {"testo", "x"}}, "Solo su Android.", true},
      {"condividi_testo", json{{"titolo", "t"}},
       "command condividi_testo missing required key testo", true},
      {"condividi_testo", json{{"titolo", 1}, {"testo", "x"}},
       "invalid args `titolo` for command `condividi_testo`: invalid type: integer `1`, "
       "expected a string",
       true},
      {"drive_dimentica", json{{"token", "ya29.x"}}, "null", false},
      {"drive_dimentica", json::object(), "command drive_dimentica missing required key token",
       true},
      {"drive_token", json{{"interattivo", true}},
       "Google Drive nell'app desktop non è ancora disponibile.", true},
      {"drive_token", json{{"account", "a@b.it"}, {"interattivo", false}},
       "Google Drive nell'app desktop non è ancora disponibile.", true},
      {"drive_token", json{{"account", nullptr}, {"interattivo", false}},
       "Google Drive nell'app desktop non è ancora disponibile.", true},
      {"drive_token", json{{"account", "a@b.it"}},
       "command drive_token missing required key interattivo", true},
      {"drive_token", json{{"account", 7}, {"interattivo", true}},
       "invalid args `account` for command `drive_token`: invalid type: integer `7`, "
       "expected a string",
       true},
  };
  // Each row runs on its own. A failure reports the row through the message on the comparison
  // below.
  for (const auto &c : casi) {
    // The answer comes back from smista_comando. An unknown command comes back as a Rifiuto with
    // the unknown-command text, so a misspelt name fails visibly.
    auto r = chiama(c.comando, c.argomenti);
    std::string visto;
    if (c.rifiutato) {
      visto = rifiuto(r);
    } else if (auto *o = std::get_if<RecordOrdinato>(&r)) {
      visto = o->valore.dump();
    } else if (auto *j = std::get_if<json>(&r)) {
      visto = j->dump();
    } else {
      // Reached only when a value was expected but a rejection or bytes arrived. The marker keeps
      // the actual text in the failure output.
      visto = "<rifiuto " + rifiuto(r) + ">";
    }
    EXPECT_EQ(visto, c.atteso) << c.comando << " " << c.argomenti.dump();
  }
}

} // namespace
} // namespace morvel
