// The secret store over the real Secret Service: a private session bus with
// an unlocked GNOME Keyring (con_portachiavi.sh), read back from outside with
// secret-tool. The consent test binds port 47391: run one at a time.

#include "biometria/password_conservate.hpp"
#include "comune/chiamata_prova.hpp"
#include "comune/google_finto.hpp"
#include "piattaforma/credenziali.hpp"
#include "rinnovo_google/consenso_google.hpp"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using namespace std::chrono_literals;

// What `secret-tool lookup servizio S utente U` prints: the stored bytes.
std::string secret_tool(const std::string &servizio, const std::string &utente) {
  // The names go inside single quotes for the shell, and the tests pass only names without quotes.
  // Error output is discarded, so a missing entry reads as empty text.
  std::string comando =
      "secret-tool lookup servizio '" + servizio + "' utente '" + utente + "' 2>/dev/null";
  FILE *p = ::popen(comando.c_str(), "r");
  if (p == nullptr) return "<popen>";
  std::string uscita;
  std::array<char, 256> buffer;
  std::size_t n;
  // Reading goes on until fread returns 0, so output of any length, NUL bytes included, is kept
  // whole.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
    uscita.append(buffer.data(), n);
  ::pclose(p);
  return uscita;
}

// The bytes are turned from UTF-16LE back into UTF-8, so what secret-tool prints can be compared
// with the text that was saved.
std::string da_utf16le(const std::string &b) {
  std::vector<std::uint8_t> byte(b.begin(), b.end());
  return utf16le_in_utf8(byte).testo();
}

// Bytes pass through raw. binario holds NULs and a lone 0xff, which is not UTF-8, and secret-tool
// prints the same 5 bytes back.
TEST(DepositoLibsecret, ScriviLeggiCancella) {
  auto d = apri_deposito_segreti();
  const std::string binario("a\0b\0\xff", 5);
  auto byte = [](const std::string &s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(s.data()),
                                         s.size());
  };
  EXPECT_EQ(d->leggi("morvel.prova", "u1").stato, LetturaSegreto::Stato::assente);
  // On failure, the message repeats the write just to show its error text.
  ASSERT_EQ(d->scrivi("morvel.prova", "u1", "u1.morvel.prova", byte(binario)).stato,
            EsitoSegreto::Stato::fatto)
      << d->scrivi("morvel.prova", "u1", "u1.morvel.prova", byte(binario)).errore;
  auto l = d->leggi("morvel.prova", "u1");
  ASSERT_EQ(l.stato, LetturaSegreto::Stato::trovato) << l.errore;
  EXPECT_EQ(l.segreto.testo(), binario);
  EXPECT_EQ(secret_tool("morvel.prova", "u1"), binario);
  // A second write replaces; another user is another entry.
  d->scrivi("morvel.prova", "u1", "u1.morvel.prova", byte("nuovo"));
  d->scrivi("morvel.prova", "u2", "u2.morvel.prova", byte("altro"));
  EXPECT_EQ(d->leggi("morvel.prova", "u1").segreto.testo(), "nuovo");
  // A delete answers fatto once and assente after that. The entry of u2 is untouched.
  EXPECT_EQ(d->cancella("morvel.prova", "u1").stato, EsitoSegreto::Stato::fatto);
  EXPECT_EQ(d->cancella("morvel.prova", "u1").stato, EsitoSegreto::Stato::assente);
  EXPECT_EQ(d->leggi("morvel.prova", "u2").segreto.testo(), "altro");
}

// A verification that answers what the test says, over the real store.
class VerificaDetta final : public VerificaUtente {
public:
  explicit VerificaDetta(bool si) : si_(si) {}
  bool disponibile() override { return true; }
  // Each question is counted, so a case can check whether verification was asked at all.
  bool verifica(std::string_view) override {
    ++domande;
    return si_;
  }
  std::string tipo() const override { return "sistema"; }
  int domande = 0;

private:
  bool si_;
};

TEST(DepositoLibsecret, PasswordConservataDiUnBunch) {
  using nlohmann::json;
  // The password is 12 bytes: "pa", a NUL, then "ss città" with "à" taking two bytes. The NUL
  // checks that the secret is not cut at its first zero.
  const std::string password("pa\0ss città", 12);
  // The command keeps it where any Secret Service client finds it.
  auto r = prova::chiama("biometria_salva",
                         json{{"bunch", "B 1"}, {"segreto", password}, {"motivo", "m"}});
  ASSERT_EQ(prova::valore(r), json(nullptr)) << prova::rifiuto(r);
  // The command keeps the password as UTF-16LE under service "morvel.biometria" with the bunch as
  // user, so secret-tool's bytes are converted before comparing.
  EXPECT_EQ(da_utf16le(secret_tool("morvel.biometria", "B 1")), password);

  auto d = apri_deposito_segreti();
  struct Caso {
    const char *nome;
    const char *bunch;
    bool si;
    std::string atteso;
    int domande;
  };
  // A confirmed check gives the password after one question, and a refused one gives no secret
  // after one question. A bunch with nothing kept throws "manca" with no question, so the store is
  // read before anyone is asked.
  const Caso casi[] = {
      {"verificato", "B 1", true, password, 1},
      {"rifiutato", "B 1", false, "<nulla>", 1},
      {"nessuna voce", "B 2", true, "!manca", 0},
  };
  for (const auto &c : casi) {
    VerificaDetta v(c.si);
    std::string visto;
    try {
      auto s = leggi_con_verifica(*d, v, c.bunch, "Apri");
      visto = s ? s->testo() : "<nulla>";
    } catch (const ErroreBiometria &e) {
      // A thrown error becomes "!" plus its message, so all three outcomes compare as one string.
      visto = std::string("!") + e.what();
    }
    EXPECT_EQ(visto, c.atteso) << c.nome;
    EXPECT_EQ(v.domande, c.domande) << c.nome;
  }
  // Through the command: with nothing kept, "manca" before any question.
  EXPECT_EQ(
      prova::rifiuto(prova::chiama("biometria_leggi", json{{"bunch", "B 2"}, {"motivo", "m"}})),
      "manca");
  // This machine's own verification: reported, never assumed.
  auto stato = prova::valore(prova::chiama("biometria_stato", json::object()));
  std::printf("verifica del sistema qui: %s\n", stato.dump().c_str());
  // Which branch runs depends on this machine. Without any verification, the command answers with
  // a null secret instead of a rejection.
  if (stato["disponibile"] == false) {
    // Nobody can be verified: the kept password stays where it is.
    EXPECT_EQ(
        prova::valore(prova::chiama("biometria_leggi", json{{"bunch", "B 1"}, {"motivo", "m"}})),
        json({{"segreto", nullptr}}));
  } else {
    std::printf("polkit risponde: la lettura con verifica vera non si prova qui senza un agente\n");
  }

  // Forgetting takes an array of bunches. B 2, which has no entry, does not stop B 1 from being
  // removed, so secret-tool then prints nothing.
  r = prova::chiama("biometria_dimentica", json{{"bunch", json::array({"B 2", "B 1"})}});
  ASSERT_EQ(prova::valore(r), json(nullptr)) << prova::rifiuto(r);
  EXPECT_EQ(secret_tool("morvel.biometria", "B 1"), "");
}

TEST(DepositoLibsecret, IlConsensoConservaIlPermessoLeggibileDaFuori) {
  prova::GoogleFinto google;
  prova::BrowserFinto browser;
  // The fake server is told which account the next consent signs in. The mixed-case address comes
  // back lowercase in r.account, and the stored permission is found under that lowercase name.
  google.comanda("/_finto/consenso?email=Anna@Example.com");
  auto d = apri_deposito_segreti();
  DatiConsenso dati;
  dati.ambito = std::string(ambito_drive);
  dati.sfida = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
  dati.stato = "s";
  auto r = consenso_google(google.configurazione(), *d, dati,
                           "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", 20s);
  EXPECT_EQ(r.account, "anna@example.com");
  auto rinnovi = google.stato()["rinnovi"];
  ASSERT_EQ(rinnovi.size(), 1u);
  // The refresh token the fake server issued is what the store holds, in UTF-16LE.
  EXPECT_EQ(da_utf16le(secret_tool("morvel.google-drive", "anna@example.com")),
            rinnovi[0]["token"].get<std::string>());

  // Renewal reads the stored permission and gets a token different from the consent's one.
  // Revoking removes the entry, so secret-tool then prints nothing.
  auto rinnovato = rinnova_token_google(google.configurazione(), *d, "anna@example.com");
  EXPECT_NE(rinnovato.token, r.token);
  revoca_permessi_google(google.configurazione(), *d, {"anna@example.com"});
  EXPECT_EQ(secret_tool("morvel.google-drive", "anna@example.com"), "");
}

} // namespace
} // namespace morvel
