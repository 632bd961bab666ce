// 10,000 blocks into an empty folder replica: one `luogo_scrivi_se_non_esiste`
// per block, then the same blocks in one `luogo_scrivi_molti` (as raw bytes,
// the envelope's form), against `cp -r` of a folder holding the same files.
// Each of our blocks is flushed to the disk before it takes its name; `cp`
// flushes nothing, so the last line adds one `sync` of the file system to it.
//
//   bench_scrivi_molti [folder] [count] [bytes]   (default $TMPDIR or /tmp,
//                                                  10000, 1536)

#include "file/scritture_luogo.hpp"
#include "riga_tabella.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  const char *tmp = std::getenv("TMPDIR");
  std::string cartella = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  int quanti = argc > 2 ? std::atoi(argv[2]) : 10'000;
  std::size_t dimensione = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 1536;
  std::string radice = cartella + "/morvel-bench-XXXXXX";
  if (::mkdtemp(radice.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::vector<std::string> percorsi;
  std::vector<morvel::DatiScrittura> dati;
  for (int i = 0; i < quanti; ++i) {
    char nome[64];
    std::snprintf(nome, sizeof nome, "seg/%020d_%032x.kz", i, i * 2654435761u);
    percorsi.emplace_back(nome);
    dati.emplace_back(std::vector<std::uint8_t>(dimensione, static_cast<std::uint8_t>(i)));
  }
  using Orologio = std::chrono::steady_clock;
  auto secondi = [](Orologio::time_point da) {
    return std::chrono::duration<double>(Orologio::now() - da).count();
  };

  auto inizio = Orologio::now();
  for (int i = 0; i < quanti; ++i) {
    auto copia = dati[static_cast<std::size_t>(i)];
    (void)morvel::luogo_scrivi_se_non_esiste(radice + "/uno", percorsi[static_cast<std::size_t>(i)],
                                             std::move(copia));
  }
  double uno = secondi(inizio);

  inizio = Orologio::now();
  auto scritti = morvel::luogo_scrivi_molti(radice + "/molti", percorsi, dati);
  double molti = secondi(inizio);

  std::string comando = "cp -r '" + radice + "/molti' '" + radice + "/copia'";
  inizio = Orologio::now();
  int esito = std::system(comando.c_str());
  double cp = secondi(inizio);
  inizio = Orologio::now();
  std::string sincronizza = "sync -f '" + radice + "/copia'";
  int esito_sync = std::system(sincronizza.c_str());
  double cp_sync = cp + secondi(inizio);

  std::filesystem::remove_all(radice);
  std::printf("folder: %s, %d blocks of %zu bytes (%llu written in one call)\n", cartella.c_str(),
              quanti, dimensione, static_cast<unsigned long long>(scritti));
  std::printf("one call per block:  %8.0f ms  (%5.1fx cp -r)\n", uno * 1000, uno / cp);
  std::printf("luogo_scrivi_molti:  %8.0f ms  (%5.1fx cp -r, %4.1fx cp -r + sync)\n", molti * 1000,
              molti / cp, molti / cp_sync);
  std::printf("cp -r:               %8.0f ms%s\n", cp * 1000, esito == 0 ? "" : " [cp failed]");
  std::printf("cp -r + sync -f:     %8.0f ms%s\n", cp_sync * 1000,
              esito_sync == 0 ? "" : " [sync failed]");
  registra_riga(std::to_string(quanti) + " blocks into an empty folder (luogo_scrivi_molti)",
                molti * 1000, "cp -r + sync", cp_sync * 1000, 5);
}
