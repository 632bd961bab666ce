// Appends of 1 KiB blocks, each flushed to the disk, through `file_accoda`
// (open, lock, size check, write, flush, re-check, close), against a bare
// write + fsync loop on one open file in the same folder.
//
//   bench_accoda [folder] [count]     (folder: default $TMPDIR or /tmp)

#include "file/base64url.hpp"
#include "file/scritture_file.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
  const char *tmp = std::getenv("TMPDIR");
  std::string cartella = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  int volte = argc > 2 ? std::atoi(argv[2]) : 1000;
  std::string modello = cartella + "/morvel-bench-XXXXXX";
  if (::mkdtemp(modello.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::vector<std::uint8_t> blocco(1024, 0x5a);
  std::string dati = morvel::codifica_base64url(blocco.data(), blocco.size());
  using Orologio = std::chrono::steady_clock;

  std::string percorso = modello + "/r.morvel";
  std::uint64_t lunghezza = 0;
  auto inizio = Orologio::now();
  for (int i = 0; i < volte; ++i) {
    if (!morvel::file_accoda(percorso, lunghezza, dati, lunghezza)) {
      std::fprintf(stderr, "unexpected false\n");
      return 1;
    }
    lunghezza += blocco.size();
  }
  double accoda = std::chrono::duration<double>(Orologio::now() - inizio).count();

  std::string nudo = modello + "/nudo";
  int fd = ::open(nudo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  inizio = Orologio::now();
  for (int i = 0; i < volte; ++i) {
    if (::write(fd, blocco.data(), blocco.size()) != static_cast<ssize_t>(blocco.size()) ||
        ::fsync(fd) != 0) {
      std::perror("write");
      return 1;
    }
  }
  double base = std::chrono::duration<double>(Orologio::now() - inizio).count();
  ::close(fd);
  ::unlink(percorso.c_str());
  ::unlink(nudo.c_str());
  ::rmdir(modello.c_str());

  std::printf("folder: %s, %d appends of 1 KiB\n", cartella.c_str(), volte);
  std::printf("file_accoda:   %8.0f appends/s\n", volte / accoda);
  std::printf("write + fsync: %8.0f appends/s\n", volte / base);
  std::printf("ratio:         %8.2f\n", (volte / accoda) / (volte / base));
}
