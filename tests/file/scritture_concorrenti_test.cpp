// Several programs writing one replica file at once, as the page does:
// compare-and-append by every writer, with re-read and retry on false, while
// another program rewrites the whole file from time to time.

#include "comune/cartella_prova.hpp"
#include "file/base64url.hpp"
#include "file/contenitore_prova.hpp"
#include "file/letture_file.hpp"
#include "file/percorsi.hpp"
#include "file/processo_prova.hpp"
#include "file/scritture_file.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <sys/mman.h>
#include <thread>

namespace morvel {
namespace {

using prova::CartellaProva;
using prova::Figlio;
using Orologio = std::chrono::steady_clock;

using prova::b64;

// The file as the page would see it; none while a writer holds it.
std::optional<std::string> leggi_se_libero(const std::string &percorso) {
  try {
    auto b = file_leggi(percorso);
    return std::string(b.begin(), b.end());
  } catch (const ErroreFile &) {
    return std::nullopt;
  }
}

// One record on the pipe: the name of a block that an append answered true for.
struct Riscontro {
  char nome[16];
};

TEST(ScrittureConcorrenti, OgniBloccoConfermatoCeUnaVoltaSola) {
  CartellaProva t;
  const std::string percorso = t / "r.morvel";
  prova::scrivi(percorso, prova::firma_contenitore);
  int tubo[2];
  ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);

  constexpr int scrittori = 4;
  constexpr int blocchi_per_scrittore = 60;
  const auto scadenza = Orologio::now() + std::chrono::seconds(6);

  auto *condiviso = static_cast<std::atomic<int> *>(::mmap(nullptr, 2 * sizeof(std::atomic<int>),
                                                           PROT_READ | PROT_WRITE,
                                                           MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(condiviso, MAP_FAILED);
  std::atomic<int> &basta = condiviso[0], &riscritture = condiviso[1];
  basta = 0;
  riscritture = 0;

  std::vector<std::unique_ptr<Figlio>> figli;
  for (int s = 0; s < scrittori; ++s) {
    figli.push_back(std::make_unique<Figlio>([&, s] {
      for (int k = 0; k < blocchi_per_scrittore && Orologio::now() < scadenza;) {
        Riscontro r{};
        std::snprintf(r.nome, sizeof r.nome, "s%d-%03d", s, k);
        auto visto = leggi_se_libero(percorso);
        if (!visto) continue;
        auto l = prova::leggi_contenitore(*visto);
        if (!l.valido) return 3;
        std::string dati(static_cast<std::size_t>(100 + 37 * k), static_cast<char>('a' + s));
        bool scritto = false;
        try {
          scritto = file_accoda(percorso, l.fine_intera, b64(prova::blocco_prova(r.nome, dati)),
                                visto->size());
        } catch (const ErroreFile &) {
          continue; // busy: read again
        }
        if (!scritto) continue;
        if (::write(tubo[1], &r, sizeof r) != sizeof r) return 4;
        ++k;
        // The rewriter's whole-file work is slower than an append, and a busy
        // machine could starve it; every 10 blocks each writer lets one
        // rewrite through, so rewrites always fall between appends.
        if (k % 10 == 0) {
          int prima = riscritture;
          while (riscritture == prima && Orologio::now() < scadenza) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
      }
      return 0;
    }));
  }
  // The rewriter reverses the order of the blocks: same length, other bytes,
  // so a rewrite that mixed with an append would show.
  auto riscrittore = std::make_unique<Figlio>([&] {
    ::close(tubo[1]);
    while (Orologio::now() < scadenza && basta == 0) {
      auto visto = leggi_se_libero(percorso);
      if (!visto) continue;
      auto l = prova::leggi_contenitore(*visto);
      if (!l.valido) return 3;
      if (l.coda_incompleta) continue;
      std::reverse(l.blocchi.begin(), l.blocchi.end());
      try {
        if (file_sostituisci(percorso, b64(prova::contenitore_prova(l.blocchi)), visto->size())) {
          ++riscritture;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      } catch (const ErroreFile &) {
      }
    }
    return 0;
  });
  ::close(tubo[1]);

  std::map<std::string, int> confermati;
  Riscontro r;
  while (::read(tubo[0], &r, sizeof r) == sizeof r)
    confermati[r.nome] = 0;
  ::close(tubo[0]);
  for (auto &f : figli)
    EXPECT_EQ(f->attendi(), 0);
  basta = 1;
  EXPECT_EQ(riscrittore->attendi(), 0);
  EXPECT_GT(riscritture.load(), 0);
  ::munmap(condiviso, 2 * sizeof(std::atomic<int>));

  auto finale = prova::leggi_contenitore(prova::leggi(percorso));
  ASSERT_TRUE(finale.valido);
  EXPECT_FALSE(finale.coda_incompleta);
  for (const auto &b : finale.blocchi) {
    auto it = confermati.find(b.nome);
    ASSERT_NE(it, confermati.end()) << "a block nobody was told was written: " << b.nome;
    ++it->second;
  }
  for (const auto &[nome, volte] : confermati)
    EXPECT_EQ(volte, 1) << nome;
  // The test means something only if the writers got through.
  EXPECT_GE(confermati.size(), static_cast<std::size_t>(scrittori * 5));
  EXPECT_EQ(prova::nomi_in(t.radice()), std::vector<std::string>{"r.morvel"});
}

} // namespace
} // namespace morvel
