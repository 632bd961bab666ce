// A writer killed at any moment: the replica file holds the old content or
// the new, never a mixture that would pass for either.

#include "comune/cartella_prova.hpp"
#include "file/base64url.hpp"
#include "file/contenitore_prova.hpp"
#include "file/processo_prova.hpp"
#include "file/scritture_file.hpp"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace morvel {
namespace {

using prova::CartellaProva;
using prova::Figlio;
using prova::leggi;
using prova::scrivi;
using Orologio = std::chrono::steady_clock;

// Under the sanitizers one run takes about a second, and each kill waits up to
// that long; fewer rounds keep that build's tests short.
#if defined(__SANITIZE_ADDRESS__)
constexpr int giri = 8;
#else
constexpr int giri = 30;
#endif

using prova::b64;

// Runs `scrittura` in a child and kills it after a random delay, spread over
// the time one full run takes, so the kill lands before, during and after.
template <typename Prepara, typename Scrittura, typename Verifica>
void uccidi_a_caso(int volte, Prepara prepara, Scrittura scrittura, Verifica verifica) {
  std::random_device sorgente;
  unsigned seme = sorgente();
  SCOPED_TRACE("seme " + std::to_string(seme));
  std::mt19937 caso(seme);

  prepara();
  auto inizio = Orologio::now();
  {
    Figlio intero([&] { return scrittura() ? 0 : 1; });
    ASSERT_EQ(intero.attendi(), 0);
  }
  auto durata = std::chrono::duration_cast<std::chrono::microseconds>(Orologio::now() - inizio);
  std::uniform_int_distribution<long> ritardo(0, durata.count() + 200);
  for (int i = 0; i < volte; ++i) {
    prepara();
    Figlio f([&] { return scrittura() ? 0 : 1; });
    std::this_thread::sleep_for(std::chrono::microseconds(ritardo(caso)));
    f.uccidi();
    f.attendi();
    verifica();
  }
}

TEST(ScrittureInterrotte, UnaSostituzioneLasciaIlVecchioOIlNuovo) {
  CartellaProva t;
  const std::string percorso = t / "r.morvel";
  const std::string vecchio = prova::contenitore_prova({{"a", std::string(600'000, 'v')}});
  const std::string nuovo = prova::contenitore_prova({{"b", std::string(500'000, 'n')}});
  const std::string dati = b64(nuovo);
  uccidi_a_caso(
      giri, [&] { scrivi(percorso, vecchio); },
      [&] { return file_sostituisci(percorso, dati, vecchio.size()); },
      [&] {
        std::string c = leggi(percorso);
        ASSERT_TRUE(c == vecchio || c == nuovo) << "a mixture of " << c.size() << " bytes";
      });
}

TEST(ScrittureInterrotte, UnAccodamentoNonToccaIBlocchiGiaScritti) {
  CartellaProva t;
  const std::string percorso = t / "r.morvel";
  const std::vector<prova::BloccoProva> prima{{"a", std::string(4000, '1')},
                                              {"b", std::string(4000, '2')}};
  // The old file ends with the torn tail of an earlier append; the engine
  // writes from the end of its last whole block.
  const std::string intero = prova::contenitore_prova(prima);
  const std::string vecchio = intero + prova::blocco_prova("rotto", "xyz").substr(0, 9);
  const std::string blocco = prova::blocco_prova("c", std::string(800'000, '3'));
  const std::string dati = b64(blocco);
  uccidi_a_caso(
      giri, [&] { scrivi(percorso, vecchio); },
      [&] { return file_accoda(percorso, intero.size(), dati, vecchio.size()); },
      [&] {
        std::string c = leggi(percorso);
        if (c == vecchio) return;
        // Cut at the last whole block, then some prefix of the new block.
        ASSERT_GE(c.size(), intero.size());
        ASSERT_EQ(c.compare(0, intero.size(), intero), 0);
        ASSERT_EQ(c.compare(intero.size(), std::string::npos, blocco, 0, c.size() - intero.size()),
                  0);
        auto l = prova::leggi_contenitore(c);
        ASSERT_TRUE(l.valido);
        ASSERT_GE(l.blocchi.size(), 2u);
        EXPECT_EQ(l.blocchi[0].dati, prima[0].dati);
        EXPECT_EQ(l.blocchi[1].dati, prima[1].dati);
      });
}

} // namespace
} // namespace morvel
