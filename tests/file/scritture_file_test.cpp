// The four write commands through the dispatcher: what each writes and
// answers, the refusals that leave the file untouched, permissions and links.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/base64url.hpp"
#include "file/percorsi.hpp"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::leggi;
using prova::nomi_in;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;
namespace fs = std::filesystem;

using prova::b64;

// Builds the file_accoda arguments: dati is base64url-encoded with b64, posizione is where the
// write starts, and lunghezzaVista is the file length the caller last saw.
json accoda(const std::string &percorso, std::uint64_t posizione, const std::string &dati,
            std::uint64_t vista) {
  return {{"percorso", percorso},
          {"posizione", posizione},
          {"dati", b64(dati)},
          {"lunghezzaVista", vista}};
}

// Every case starts from "abcdef" (length 6). A write goes through only when lunghezzaVista equals
// the current length and posizione is not past it; the file is then cut at posizione and dati is
// appended. For example, posizione 3 with "XY" keeps "abc" and gives "abcXY", and empty data at 4
// only truncates to "abcd". A mismatch answers false and leaves every byte as it was.
TEST(FileAccoda, ConfrontaEAccoda) {
  struct {
    const char *nome;
    std::uint64_t posizione;
    std::string dati;
    std::uint64_t vista;
    bool atteso;
    std::string dopo;
  } casi[] = {
      {"in_fondo", 6, "gh", 6, true, "abcdefgh"},
      {"dentro_sostituisce_la_coda", 3, "XY", 6, true, "abcXY"},
      {"dati_vuoti_tagliano", 4, "", 6, true, "abcd"},
      {"dall_inizio", 0, "nuovo", 6, true, "nuovo"},
      {"oltre_la_fine", 7, "gh", 6, false, "abcdef"},
      {"lunghezza_diversa", 6, "gh", 5, false, "abcdef"},
      {"lunghezza_maggiore", 6, "gh", 9, false, "abcdef"},
  };
  for (const auto &c : casi) {
    // A fresh folder for each case, so one case's write cannot change what the next one sees.
    CartellaProva t;
    scrivi(t / "r.morvel", "abcdef");
    EXPECT_EQ(valore(chiama("file_accoda", accoda(t / "r.morvel", c.posizione, c.dati, c.vista))),
              json(c.atteso))
        << c.nome;
    EXPECT_EQ(leggi(t / "r.morvel"), c.dopo) << c.nome;
  }
}

TEST(FileAccoda, FileMancante) {
  CartellaProva t;
  // Seen empty and written from the start: the file is made.
  EXPECT_EQ(valore(chiama("file_accoda", accoda(t / "a.morvel", 0, "MORVEL-F1\n", 0))), json(true));
  EXPECT_EQ(leggi(t / "a.morvel"), "MORVEL-F1\n");
  // Any other view of a missing file is stale: false, and nothing is left behind.
  EXPECT_EQ(valore(chiama("file_accoda", accoda(t / "b.morvel", 5, "x", 0))), json(false));
  EXPECT_EQ(valore(chiama("file_accoda", accoda(t / "c.morvel", 0, "x", 3))), json(false));
  EXPECT_EQ(nomi_in(t.radice()), std::vector<std::string>{"a.morvel"});
}

// Each row is refused with its exact text. A relative path gets the folder message. '+' is outside
// the base64url alphabet, and positions are counted from 0. A missing parent is reported as a
// folder not found, a directory fails to open with EISDIR, and a FIFO is refused as not a regular
// file.
TEST(FileAccoda, RifiutiCheNonToccanoNulla) {
  CartellaProva t;
  scrivi(t / "r.morvel", "abc");
  fs::create_directory(t / "cartella.morvel");
  // The named pipe also ends in .morvel, so only its file type, not its name, can cause the
  // refusal.
  ASSERT_EQ(::mkfifo((t / "tubo.morvel").c_str(), 0600), 0);
  struct {
    const char *nome;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"relativo", accoda("r.morvel", 3, "x", 3), "La cartella deve essere un percorso assoluto."},
      {"dati_con_piu",
       {{"percorso", t / "r.morvel"}, {"posizione", 3}, {"dati", "a+b/"}, {"lunghezzaVista", 3}},
       "Dati non validi: carattere non valido «+» alla posizione 1"},
      {"madre_mancante", accoda(t / "manca/r.morvel", 0, "x", 0),
       "Cartella non trovata: " + (t / "manca")},
      {"cartella", accoda(t / "cartella.morvel", 0, "x", 0),
       errore_operazione("Apertura", t / "cartella.morvel", EISDIR)},
      {"fifo", accoda(t / "tubo.morvel", 0, "x", 0),
       errore_operazione("Apertura", t / "tubo.morvel", "non è un file ordinario")},
      {"manca_la_chiave",
       {{"percorso", t / "r.morvel"}, {"posizione", 3}, {"dati", "eA"}},
       "command file_accoda missing required key lunghezzaVista"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("file_accoda", c.argomenti)), c.atteso) << c.nome;
  }
  // None of the refusals touched r.morvel or added a file to the folder.
  EXPECT_EQ(leggi(t / "r.morvel"), "abc");
  EXPECT_EQ(nomi_in(t.radice()),
            (std::vector<std::string>{"cartella.morvel", "r.morvel", "tubo.morvel"}));
}

// The identity the read command answers for the file at `percorso` now.
std::string identita_di(const std::string &percorso) {
  // The device and inode numbers joined by a colon. A rename over the path puts a different inode
  // under the name, so the identity taken before the rename no longer matches.
  struct stat st;
  EXPECT_EQ(::stat(percorso.c_str(), &st), 0);
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Adds the seen identity and the seen tail (the last bytes read, base64url-encoded) to the plain
// append arguments; SulFileVistoArgomentiRifiutati shows that these two are only accepted
// together.
json accoda_sul_visto(const std::string &percorso, std::uint64_t posizione, const std::string &dati,
                      std::uint64_t vista, const std::string &identita, const std::string &coda) {
  json a = accoda(percorso, posizione, dati, vista);
  a["identitaVista"] = identita;
  a["codaVista"] = b64(coda);
  return a;
}

// Puts `contenuto` at the path by a rename over it, as a sync client does.
void rinomina_sopra(const std::string &percorso, const std::string &contenuto) {
  // The temporary file sits in the same folder, so the rename stays on one file system, replaces
  // the directory entry in one step and leaves a new inode under the name.
  scrivi(percorso + ".tmp", contenuto);
  fs::rename(percorso + ".tmp", percorso);
}

// An append on what a read saw lands only on that very file: the length alone
// cannot tell it from another copy of the same length, a rollback or a
// rewrite in place. Each change below is refused and leaves the file as the
// change left it.
TEST(FileAccoda, SulFileVisto) {
  // Between taking the identity and appending, each case runs cambia; every append puts "gh" at 6
  // with a seen length of 6. A tail of seven bytes cannot end a six-byte file, so that append is
  // refused even when nothing changed. A rename with identical bytes changes only the identity, a
  // truncation changes the length, and an in-place rewrite keeps both identity and length but not
  // the tail, so the tail check is the only one that catches it.
  struct {
    const char *nome;
    void (*cambia)(const std::string &);
    std::string coda; // the last bytes the engine saw of "abcdef"
    bool atteso;
    std::string dopo;
  } casi[] = {
      {"invariato", [](const std::string &) {}, "def", true, "abcdefgh"},
      {"invariato_coda_vuota", [](const std::string &) {}, "", true, "abcdefgh"},
      {"invariato_coda_intera", [](const std::string &) {}, "abcdef", true, "abcdefgh"},
      {"coda_piu_lunga_del_file", [](const std::string &) {}, "_abcdef", false, "abcdef"},
      {"altro_scrittore_ha_accodato", [](const std::string &p) { scrivi(p, "abcdefXY"); }, "def",
       false, "abcdefXY"},
      {"rinominato_sopra_con_gli_stessi_byte",
       [](const std::string &p) { rinomina_sopra(p, "abcdef"); }, "def", false, "abcdef"},
      {"troncato", [](const std::string &p) { fs::resize_file(p, 3); }, "def", false, "abc"},
      {"copia_vecchia_della_stessa_lunghezza_rinominata_sopra",
       [](const std::string &p) { rinomina_sopra(p, "abcxyz"); }, "def", false, "abcxyz"},
      {"riportato_sul_posto_a_una_copia_vecchia", [](const std::string &p) { scrivi(p, "abcxyz"); },
       "def", false, "abcxyz"},
      {"riscritto_sul_posto_stessa_lunghezza_ultimo_byte_diverso",
       [](const std::string &p) { scrivi(p, "abcdeZ"); }, "def", false, "abcdeZ"},
  };
  for (const auto &c : casi) {
    CartellaProva t;
    std::string p = t / "r.morvel";
    scrivi(p, "abcdef");
    // Taken before cambia, as the read the engine relied on would have seen it.
    std::string identita = identita_di(p);
    c.cambia(p);
    EXPECT_EQ(valore(chiama("file_accoda", accoda_sul_visto(p, 6, "gh", 6, identita, c.coda))),
              json(c.atteso))
        << c.nome;
    EXPECT_EQ(leggi(p), c.dopo) << c.nome;
  }
}

// Unlike FileMancante, where a seen-empty missing file is created, giving any identity ("1:2"
// here) turns a missing file into a false answer.
TEST(FileAccoda, SulFileVistoMaiCreato) {
  CartellaProva t;
  // Something was seen, so a missing file is another file: nothing is made.
  EXPECT_EQ(valore(chiama("file_accoda",
                          accoda_sul_visto(t / "a.morvel", 0, "MORVEL-F1\n", 0, "1:2", ""))),
            json(false));
  EXPECT_EQ(nomi_in(t.radice()), std::vector<std::string>{});
}

// The identity and the tail must come together, and a call that gives only one is refused, naming
// the field that is missing. The tail is decoded under the same base64url rules as dati, and the
// identity must be a JSON string.
TEST(FileAccoda, SulFileVistoArgomentiRifiutati) {
  CartellaProva t;
  std::string p = t / "r.morvel";
  scrivi(p, "abc");
  json senza_coda = accoda(p, 3, "x", 3);
  senza_coda["identitaVista"] = identita_di(p);
  json senza_identita = accoda(p, 3, "x", 3);
  senza_identita["codaVista"] = b64("abc");
  json coda_non_valida = accoda_sul_visto(p, 3, "x", 3, identita_di(p), "");
  coda_non_valida["codaVista"] = "a+b/";
  // The empty identity is only a placeholder; it is overwritten with the integer 7 on the next
  // line.
  json identita_numero = accoda_sul_visto(p, 3, "x", 3, "", "abc");
  identita_numero["identitaVista"] = 7;
  struct {
    const char *nome;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"senza_coda", senza_coda,
       "invalid args `codaVista` for command `file_accoda`: missing field, expected together "
       "with identitaVista"},
      {"senza_identita", senza_identita,
       "invalid args `identitaVista` for command `file_accoda`: missing field, expected together "
       "with codaVista"},
      {"coda_non_valida", coda_non_valida,
       "Dati non validi: carattere non valido «+» alla posizione 1"},
      {"identita_numero", identita_numero,
       "invalid args `identitaVista` for command `file_accoda`: invalid type: integer `7`, "
       "expected a string"},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("file_accoda", c.argomenti)), c.atteso) << c.nome;
  }
  EXPECT_EQ(leggi(p), "abc");
}

// Padded input is accepted: "TQ==" decodes to the single byte "M".
TEST(FileAccoda, PaddingAccettato) {
  CartellaProva t;
  scrivi(t / "r.morvel", "");
  json a{{"percorso", t / "r.morvel"}, {"posizione", 0}, {"dati", "TQ=="}, {"lunghezzaVista", 0}};
  EXPECT_EQ(valore(chiama("file_accoda", a)), json(true));
  EXPECT_EQ(leggi(t / "r.morvel"), "M");
}

// vista is JSON so that a test can pass null, meaning no length check.
json sostituisci(const std::string &percorso, const std::string &dati, json vista) {
  return {{"percorso", percorso}, {"dati", b64(dati)}, {"lunghezzaVista", vista}};
}

// The replacement happens only when the seen length matches: "vecchio" is 7 bytes, so 7 passes.
// After that the file is "nuovo" (5 bytes), so a second call with 7 answers false and keeps
// "nuovo". A null length skips the check.
TEST(FileSostituisci, SostituzioniERisposte) {
  CartellaProva t;
  scrivi(t / "r.morvel", "vecchio");
  EXPECT_EQ(valore(chiama("file_sostituisci", sostituisci(t / "r.morvel", "nuovo", 7))),
            json(true));
  EXPECT_EQ(leggi(t / "r.morvel"), "nuovo");
  EXPECT_EQ(valore(chiama("file_sostituisci", sostituisci(t / "r.morvel", "altro", 7))),
            json(false));
  EXPECT_EQ(leggi(t / "r.morvel"), "nuovo");
  EXPECT_EQ(valore(chiama("file_sostituisci", sostituisci(t / "r.morvel", "", nullptr))),
            json(true));
  EXPECT_EQ(leggi(t / "r.morvel"), "");

  // Without a length a missing file is made; with one, it is an opening failure.
  EXPECT_EQ(valore(chiama("file_sostituisci", sostituisci(t / "n.morvel", "uno", nullptr))),
            json(true));
  EXPECT_EQ(leggi(t / "n.morvel"), "uno");
  // With a length given, a missing file is a refusal with ENOENT at opening, not a false answer as
  // in file_accoda.
  EXPECT_EQ(rifiuto(chiama("file_sostituisci", sostituisci(t / "m.morvel", "uno", 0))),
            errore_operazione("Apertura", t / "m.morvel", ENOENT));
  // lunghezzaVista is left out entirely here, and the only refusal is for the data, so the key is
  // optional for this command; '!' is rejected at position 0.
  EXPECT_EQ(rifiuto(chiama("file_sostituisci", {{"percorso", t / "z.morvel"}, {"dati", "!"}})),
            "Dati non validi: carattere non valido «!» alla posizione 0");
  EXPECT_EQ(rifiuto(chiama("file_sostituisci", sostituisci("z.morvel", "", nullptr))),
            "La cartella deve essere un percorso assoluto.");
  // No temporary file is left behind.
  EXPECT_EQ(nomi_in(t.radice()), (std::vector<std::string>{"n.morvel", "r.morvel"}));
}

// Writing through a symlink replaces the target's content and leaves the link a link. The target
// keeps its mode, and no temporary file stays in the target's folder.
TEST(FileSostituisci, PermessiECollegamenti) {
  CartellaProva t;
  scrivi(t / "vero/r.morvel", "vecchio");
  // Owner read and write plus group read, so a file re-created with other permissions would fail
  // the check below.
  fs::permissions(t / "vero/r.morvel",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(t / "vero/r.morvel", t / "collegato.morvel");

  EXPECT_EQ(valore(chiama("file_sostituisci", sostituisci(t / "collegato.morvel", "nuovo", 7))),
            json(true));
  EXPECT_TRUE(fs::is_symlink(t / "collegato.morvel"));
  EXPECT_EQ(leggi(t / "vero/r.morvel"), "nuovo");
  EXPECT_EQ(fs::status(t / "vero/r.morvel").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(nomi_in(t / "vero"), std::vector<std::string>{"r.morvel"});

  // A link that leads nowhere: refused at once (it once made the opening
  // loop for ever, holding the thread that ran it).
  fs::create_symlink(t / "manca.morvel", t / "rotto.morvel");
  // A dangling link is refused with ENOENT for the link's own path, both with and without a seen
  // length, and the same holds for file_accoda; the link's target is never created.
  for (json vista : {json(nullptr), json(0)}) {
    EXPECT_EQ(rifiuto(chiama("file_sostituisci", sostituisci(t / "rotto.morvel", "x", vista))),
              errore_operazione("Apertura", t / "rotto.morvel", ENOENT))
        << vista;
  }
  EXPECT_EQ(rifiuto(chiama("file_accoda", accoda(t / "rotto.morvel", 0, "x", 0))),
            errore_operazione("Apertura", t / "rotto.morvel", ENOENT));
  EXPECT_FALSE(fs::exists(t / "manca.morvel"));
}

// Arguments for luogo_scrivi_se_non_esiste: the place folder, a place path inside it and the
// base64url data.
json scrivi_se(const std::string &cartella, const std::string &percorso, const std::string &dati) {
  return {{"cartella", cartella}, {"percorso", percorso}, {"dati", b64(dati)}};
}

// The first write creates the folder seg and the file a.kz. A second write with other data answers
// false and keeps "uno". A folder already under the name also gives false.
TEST(LuogoScriviSeNonEsiste, ScriveUnaVoltaSola) {
  CartellaProva t;
  EXPECT_EQ(valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "seg/a.kz", "uno"))),
            json(true));
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), "uno");
  EXPECT_EQ(nomi_in(t / "luogo/seg"), std::vector<std::string>{"a.kz"});
  EXPECT_EQ(valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "seg/a.kz", "due"))),
            json(false));
  EXPECT_EQ(leggi(t / "luogo/seg/a.kz"), "uno");

  fs::create_directories(t / "luogo/cartella");
  EXPECT_EQ(valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "cartella", "x"))),
            json(false));
  // A dangling link planted under the name must not send the write elsewhere.
  fs::create_symlink(t / "altrove", t / "luogo/trappola");
  EXPECT_EQ(valore(chiama("luogo_scrivi_se_non_esiste", scrivi_se(t / "luogo", "trappola", "x"))),
            json(false));
  EXPECT_FALSE(fs::exists(t / "altrove"));
  // The dangling link is still there as it was, and nothing else was added to the place.
  EXPECT_EQ(nomi_in(t / "luogo"), (std::vector<std::string>{"cartella", "seg", "trappola"}));
}

// The place path is checked as percorso_nel_luogo checks it. In madre_e_un_file, seg exists as a
// regular file, so making the folder seg fails with EEXIST.
TEST(LuogoScriviSeNonEsiste, Rifiuti) {
  CartellaProva t;
  scrivi(t / "luogo/seg", "un file");
  struct {
    const char *nome;
    json argomenti;
    std::string atteso;
  } casi[] = {
      {"risale", scrivi_se(t / "luogo", "../fuori", "x"), "Percorso non valido: ../fuori"},
      {"tre_pezzi", scrivi_se(t / "luogo", "a/b/c", "x"), "Percorso non valido: a/b/c"},
      {"rovescia", scrivi_se(t / "luogo", "a\\b", "x"), "Percorso non valido: a\\b"},
      {"non_ascii", scrivi_se(t / "luogo", "\xC3\xA8", "x"), "Percorso non valido: \xC3\xA8"},
      {"cartella_relativa", scrivi_se("luogo", "a", "x"),
       "La cartella deve essere un percorso assoluto."},
      {"dati",
       {{"cartella", t / "luogo"}, {"percorso", "b"}, {"dati", "x/"}},
       "Dati non validi: carattere non valido «/» alla posizione 1"},
      {"madre_e_un_file", scrivi_se(t / "luogo", "seg/a.kz", "x"),
       errore_operazione("Creazione della cartella", t / "luogo/seg", EEXIST)},
  };
  for (const auto &c : casi) {
    EXPECT_EQ(rifiuto(chiama("luogo_scrivi_se_non_esiste", c.argomenti)), c.atteso) << c.nome;
  }
  // No refusal created anything inside or beside the place.
  EXPECT_EQ(nomi_in(t / "luogo"), std::vector<std::string>{"seg"});
  EXPECT_EQ(nomi_in(t.radice()), std::vector<std::string>{"luogo"});
}

// Only files whose extension is exactly lowercase ".morvel" and whose content starts with
// "MORVEL-F1\n" are deleted; "corto" has the signature without the newline and is refused. A
// deletion, and a file already missing from a folder that exists, both answer null, which rifiuto
// reports as "<valore null>".
TEST(FileDistruggi, SoloBunchVeri) {
  CartellaProva t;
  scrivi(t / "vero.morvel", "MORVEL-F1\nresto");
  scrivi(t / "corto.morvel", "MORVEL-F1");
  scrivi(t / "altro.morvel", "PK\x03\x04 non un Bunch");
  scrivi(t / "vero.MORVEL", "MORVEL-F1\n");
  fs::create_directory(t / "cartella.morvel");
  struct {
    const char *nome;
    std::string percorso;
    std::string atteso;
  } casi[] = {
      {"corto", t / "corto.morvel", "Questo file non è un Bunch morvel: non lo cancello."},
      {"senza_firma", t / "altro.morvel", "Questo file non è un Bunch morvel: non lo cancello."},
      {"maiuscole", t / "vero.MORVEL", "Si cancellano solo file .morvel."},
      {"relativo", "vero.morvel", "La cartella deve essere un percorso assoluto."},
      {"cartella", t / "cartella.morvel",
       errore_operazione("Apertura", t / "cartella.morvel", EISDIR)},
      {"manca", t / "manca.morvel", "<valore null>"},
      // A folder moved away (or a volume not mounted) still holds the file:
      // only a file missing from a folder that is there counts as gone.
      {"cartella_sparita", t / "via/r.morvel", "Cartella non trovata: " + (t / "via")},
      {"madre_file", t / "vero.morvel/r.morvel", "Cartella non trovata: " + (t / "vero.morvel")},
      {"vero", t / "vero.morvel", "<valore null>"},
  };
  for (const auto &c : casi) {
    // vero.MORVEL has valid content but is refused for its extension, so the name is checked
    // whatever the bytes are.
    EXPECT_EQ(rifiuto(chiama("file_distruggi", {{"percorso", c.percorso}})), c.atteso) << c.nome;
  }
  // Only vero.morvel is gone; every refused file, and the folder, remain.
  EXPECT_EQ(nomi_in(t.radice()), (std::vector<std::string>{"altro.morvel", "cartella.morvel",
                                                           "corto.morvel", "vero.MORVEL"}));
}

} // namespace
} // namespace morvel
