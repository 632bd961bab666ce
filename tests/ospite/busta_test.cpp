// The envelope of the command channel (JSON arguments with raw bytes beside
// them) from the request body to the disk: each write command takes its bytes
// that way exactly as it takes base64url text in the JSON form, and a call
// whose bytes and arguments disagree is refused before anything is written.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"
#include "ospite/canale.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::leggi;
using prova::nomi_in;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;

using prova::b64;

// A call as the page sends it in an envelope: through the channel's reader,
// then the dispatcher.
Risposta in_busta(const std::string &nome, const json &argomenti, const std::string &byte) {
  // Builds the envelope by hand: four bytes of length, high byte first (shifts 24, 16, 8, 0), then
  // the JSON text, then the raw bytes; a JSON text of 300 bytes gets the prefix 00 00 01 2C.
  std::string testo = argomenti.dump();
  std::string corpo;
  auto n = static_cast<std::uint32_t>(testo.size());
  for (int s = 24; s >= 0; s -= 8)
    corpo.push_back(static_cast<char>((n >> s) & 0xFF));
  corpo += testo + byte;
  // The envelope must parse, so a failing case points at the command and not at the reader.
  auto carico = leggi_carico(std::string(tipo_busta), corpo);
  EXPECT_TRUE(std::holds_alternative<Carico>(carico));
  return prova::chiama_con(nome, std::get<Carico>(std::move(carico)));
}

// Starting content of r.morvel in both folders; it is 10 bytes, which is why the append cases use
// posizione 10, and lunghezzaVista 3 makes the seen length disagree with the file.
const std::string firma = "MORVEL-F1\n";
// Bytes that base64url and JSON text would both have to escape or encode.
const std::string grezzi("\0\xff\"\\\n{}\x80", 8);

// Every case runs twice in separate folders, once with base64url text under "dati" and once with
// the bytes beside the arguments in an envelope; both must end with the same status and the same
// value or rejection text.
TEST(Busta, OgniScritturaComeNellaFormaJson) {
  CartellaProva json_, busta;
  for (const auto *t : {&json_, &busta})
    scrivi(*t / "r.morvel", firma);

  struct Caso {
    const char *nome;
    const char *comando;
    json argomenti; // without `dati`; {dir} stands for the folder
    std::string byte;
  };
  const Caso casi[] = {
      {"accoda",
       "file_accoda",
       {{"percorso", "{dir}/r.morvel"}, {"posizione", 10}, {"lunghezzaVista", 10}},
       grezzi},
      {"accoda stantio",
       "file_accoda",
       {{"percorso", "{dir}/r.morvel"}, {"posizione", 10}, {"lunghezzaVista", 3}},
       "x"},
      {"sostituisci", "file_sostituisci", {{"percorso", "{dir}/t.morvel"}}, grezzi},
      {"scrivi se non esiste",
       "luogo_scrivi_se_non_esiste",
       {{"cartella", "{dir}/luogo"}, {"percorso", "seg/a.kz"}},
       grezzi},
      {"vuoto",
       "luogo_scrivi_se_non_esiste",
       {{"cartella", "{dir}/luogo"}, {"percorso", "seg/vuoto.kz"}},
       ""},
      {"percorso non valido",
       "luogo_scrivi_se_non_esiste",
       {{"cartella", "{dir}/luogo"}, {"percorso", "../x"}},
       "x"},
  };
  // Replaces a leading "{dir}" in top-level string arguments with the folder: "{dir}/r.morvel"
  // becomes root + "/r.morvel", substr(5) dropping the five characters of the placeholder.
  auto con = [](json a, const std::string &dir) {
    for (auto &v : a) {
      if (v.is_string()) {
        auto s = v.get<std::string>();
        if (s.starts_with("{dir}")) v = dir + s.substr(5);
      }
    }
    return a;
  };
  for (const auto &c : casi) {
    json a = con(c.argomenti, json_.radice());
    a["dati"] = b64(c.byte);
    Risposta attesa = prova::chiama(c.comando, a);
    Risposta ottenuta = in_busta(c.comando, con(c.argomenti, busta.radice()), c.byte);
    EXPECT_EQ(codifica_risposta(ottenuta).stato, codifica_risposta(attesa).stato) << c.nome;
    if (std::holds_alternative<json>(attesa)) {
      EXPECT_EQ(valore(ottenuta), valore(attesa)) << c.nome;
    } else {
      EXPECT_EQ(rifiuto(ottenuta), rifiuto(attesa)) << c.nome;
    }
  }
  // On disk, the stale append added nothing after the first append's bytes, and both forms left
  // the same names under seg.
  EXPECT_EQ(leggi(busta / "r.morvel"), firma + grezzi);
  EXPECT_EQ(leggi(busta / "t.morvel"), grezzi);
  EXPECT_EQ(leggi(busta / "luogo/seg/a.kz"), grezzi);
  EXPECT_EQ(nomi_in(busta / "luogo/seg"), nomi_in(json_ / "luogo/seg"));
}

// The lengths cut the attachment in order: the 2 bytes of "{}", the 8 of grezzi, none, then "ccc",
// 13 in all, exactly the bytes sent; the answer 4 matches the four paths, and the length 0 still
// gives an empty file.
TEST(Busta, MoltiBlocchiTagliatiDalleLunghezze) {
  CartellaProva t;
  json a{{"cartella", t / "luogo"},
         {"percorsi", {"morvel.json", "seg/a.kz", "seg/b.kz", "seg/c.kz"}},
         {"lunghezze", {2, 8, 0, 3}}};
  EXPECT_EQ(valore(in_busta("luogo_scrivi_molti", a, "{}" + grezzi + "ccc")), json(4));
  EXPECT_EQ(leggi(t / "luogo/morvel.json"), "{}");
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), grezzi);
  EXPECT_EQ(leggi(t / "luogo/seg/b.kz"), "");
  EXPECT_EQ(leggi(t / "luogo/seg/c.kz"), "ccc");
}

// Each disagreement has its own rejection: bytes both under "dati" and attached, no lengths,
// lengths summing to 6 against 3 bytes or to 1 against 3, a length that is no number, fewer
// lengths than paths; file_leggi takes no bytes and answers its usual not-found.
TEST(Busta, ByteEArgomentiCheNonSiAccordano) {
  CartellaProva t;
  const std::string luogo = t / "luogo";
  struct {
    const char *nome;
    const char *comando;
    json argomenti;
    std::string byte;
    std::string atteso;
  } casi[] = {
      {"dati due volte",
       "luogo_scrivi_se_non_esiste",
       {{"cartella", luogo}, {"percorso", "a"}, {"dati", "eA"}},
       "x",
       "invalid args `dati` for command `luogo_scrivi_se_non_esiste`: the bytes came both under "
       "the key and beside the arguments"},
      {"lunghezze mancanti",
       "luogo_scrivi_molti",
       {{"cartella", luogo}, {"percorsi", {"a"}}},
       "x",
       "command luogo_scrivi_molti missing required key lunghezze"},
      {"lunghezze oltre i byte",
       "luogo_scrivi_molti",
       {{"cartella", luogo}, {"percorsi", {"a", "b"}}, {"lunghezze", {1, 5}}},
       "xyz",
       "invalid args `lunghezze` for command `luogo_scrivi_molti`: the lengths add up to more "
       "than the 3 bytes of the call"},
      {"byte avanzati",
       "luogo_scrivi_molti",
       {{"cartella", luogo}, {"percorsi", {"a"}}, {"lunghezze", {1}}},
       "xyz",
       "invalid args `lunghezze` for command `luogo_scrivi_molti`: the lengths add up to 1 "
       "bytes, but the call carries 3"},
      {"una lunghezza non numero",
       "luogo_scrivi_molti",
       {{"cartella", luogo}, {"percorsi", {"a"}}, {"lunghezze", {"1"}}},
       "x",
       "invalid args `lunghezze` for command `luogo_scrivi_molti`: invalid type: string \"1\", "
       "expected u64"},
      {"meno lunghezze che percorsi",
       "luogo_scrivi_molti",
       {{"cartella", luogo}, {"percorsi", {"a", "b"}}, {"lunghezze", {1}}},
       "x",
       "invalid args `lunghezze` for command `luogo_scrivi_molti`: invalid length 1, expected 2 "
       "elements, one for each path"},
      {"un comando senza byte",
       "file_leggi",
       {{"percorso", t / "manca.morvel"}},
       "x",
       "__non_trovato__"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(in_busta(c.comando, c.argomenti, c.byte)), c.atteso) << c.nome;
  }
  // The test folder stays empty, so every refusal came before anything was created, not even the
  // "luogo" folder.
  EXPECT_EQ(nomi_in(t.radice()), std::vector<std::string>{});
}

} // namespace
} // namespace morvel
