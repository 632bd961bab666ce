// The secret store over the real Secret Service: a private session bus with
// an unlocked GNOME Keyring (con_portachiavi.sh), read back from outside with
// secret-tool. The consent test binds port 47391: run one at a time.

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
  std::string comando =
      "secret-tool lookup servizio '" + servizio + "' utente '" + utente + "' 2>/dev/null";
  FILE *p = ::popen(comando.c_str(), "r");
  if (p == nullptr) return "<popen>";
  std::string uscita;
  std::array<char, 256> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
    uscita.append(buffer.data(), n);
  ::pclose(p);
  return uscita;
}

std::string da_utf16le(const std::string &b) {
  std::vector<std::uint8_t> byte(b.begin(), b.end());
  return utf16le_in_utf8(byte).testo();
}

TEST(DepositoLibsecret, ScriviLeggiCancella) {
  auto d = apri_deposito_segreti();
  const std::string binario("a\0b\0\xff", 5);
  auto byte = [](const std::string &s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(s.data()),
                                         s.size());
  };
  EXPECT_EQ(d->leggi("morvel.prova", "u1").stato, LetturaSegreto::Stato::assente);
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
  EXPECT_EQ(d->cancella("morvel.prova", "u1").stato, EsitoSegreto::Stato::fatto);
  EXPECT_EQ(d->cancella("morvel.prova", "u1").stato, EsitoSegreto::Stato::assente);
  EXPECT_EQ(d->leggi("morvel.prova", "u2").segreto.testo(), "altro");
}

TEST(DepositoLibsecret, IlConsensoConservaIlPermessoLeggibileDaFuori) {
  prova::GoogleFinto google;
  prova::BrowserFinto browser;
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
  EXPECT_EQ(da_utf16le(secret_tool("morvel.google-drive", "anna@example.com")),
            rinnovi[0]["token"].get<std::string>());

  auto rinnovato = rinnova_token_google(google.configurazione(), *d, "anna@example.com");
  EXPECT_NE(rinnovato.token, r.token);
  revoca_permessi_google(google.configurazione(), *d, {"anna@example.com"});
  EXPECT_EQ(secret_tool("morvel.google-drive", "anna@example.com"), "");
}

} // namespace
} // namespace morvel
