// `cerca_bunch` over a tree of 50,000 entries (under its cap), against
// `find` over the same tree.
//
//   bench_cerca_bunch [folder]     (folder: default $TMPDIR or /tmp)

#include "file/cerca_bunch.hpp"
#include "riga_tabella.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
  const char *tmp = std::getenv("TMPDIR");
  std::string cartella = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  std::string radice = cartella + "/morvel-bench-XXXXXX";
  if (::mkdtemp(radice.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // 5 + 50 folders on 2 levels, 998 files in each of the 50, and 45 files at
  // the top: 50,000 entries. One file in 100 is a Bunch.
  int voci = 0;
  for (int a = 0; a < 5; ++a) {
    std::string pa = radice + "/a" + std::to_string(a);
    ::mkdir(pa.c_str(), 0700);
    ++voci;
    for (int b = 0; b < 10; ++b) {
      std::string pb = pa + "/b" + std::to_string(b);
      ::mkdir(pb.c_str(), 0700);
      ++voci;
      for (int f = 0; f < 998; ++f) {
        std::string nome = pb + "/f" + std::to_string(f) + (f % 100 == 0 ? ".morvel" : ".txt");
        int fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (f % 100 == 50) (void)!::write(fd, "MORVEL-F1\n", 10);
        ::close(fd);
        ++voci;
      }
    }
  }
  for (int f = 0; f < 45; ++f) {
    std::string nome = radice + "/g" + std::to_string(f) + ".txt";
    ::close(::open(nome.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ++voci;
  }
  using Orologio = std::chrono::steady_clock;
  auto inizio = Orologio::now();
  auto trovati = morvel::cerca_bunch(radice, 6);
  double cerca = std::chrono::duration<double>(Orologio::now() - inizio).count();

  std::string comando = "find '" + radice + "' -name '*.morvel' > /dev/null";
  inizio = Orologio::now();
  int esito = std::system(comando.c_str());
  double find = std::chrono::duration<double>(Orologio::now() - inizio).count();

  std::filesystem::remove_all(radice);
  std::printf("tree: %d entries, %zu Bunches found\n", voci, trovati.size());
  std::printf("cerca_bunch: %7.1f ms (names; the first 10 bytes of every file that long)\n",
              cerca * 1000);
  std::printf("find -name:  %7.1f ms (names only)%s\n", find * 1000,
              esito == 0 ? "" : " [find failed]");

  registra_riga("cerca_bunch over " + std::to_string(voci) + " entries", cerca * 1000,
                "find -name '*.morvel'", find * 1000, 1.5);
}
