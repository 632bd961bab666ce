// `cerca_bunch` over a tree of 50,000 entries (under its cap), against
// `find` over the same tree, both warm, in alternating rounds.
//
//   bench_cerca_bunch [folder]     (folder: default $TMPDIR or /tmp)

#include "file/cerca_bunch.hpp"
#include "riga_tabella.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
  // Both sides walk the same warm tree: one untimed run of each first, then
  // rounds that alternate which side goes first, so neither pays a colder
  // cache or a busier moment alone. The figures are medians over the rounds.
  using Orologio = std::chrono::steady_clock;
  std::string comando = "find '" + radice + "' -name '*.morvel' > /dev/null";
  std::vector<std::string> trovati;
  int esito = 0;
  auto tempo_cerca = [&] {
    auto inizio = Orologio::now();
    trovati = morvel::cerca_bunch(radice, 6).trovati;
    return std::chrono::duration<double>(Orologio::now() - inizio).count() * 1000;
  };
  auto tempo_find = [&] {
    auto inizio = Orologio::now();
    esito |= std::system(comando.c_str());
    return std::chrono::duration<double>(Orologio::now() - inizio).count() * 1000;
  };
  tempo_cerca();
  tempo_find();
  const int giri = 9;
  std::vector<double> cerca, find, rapporti;
  for (int g = 0; g < giri; ++g) {
    double c, f;
    if (g % 2 == 0) {
      c = tempo_cerca();
      f = tempo_find();
    } else {
      f = tempo_find();
      c = tempo_cerca();
    }
    cerca.push_back(c);
    find.push_back(f);
    rapporti.push_back(c / f);
  }
  auto mediana = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto estremi = [](const std::vector<double> &v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return std::make_pair(*lo, *hi);
  };

  std::filesystem::remove_all(radice);
  std::printf("tree: %d entries, %zu Bunches found\n", voci, trovati.size());
  auto [cerca_min, cerca_max] = estremi(cerca);
  auto [find_min, find_max] = estremi(find);
  auto [rapporto_min, rapporto_max] = estremi(rapporti);
  std::printf("%d rounds after a warm-up, median (min to max):\n", giri);
  std::printf("cerca_bunch: %7.1f ms (%.1f to %.1f) (names; the first 10 bytes of every file "
              "that long)\n",
              mediana(cerca), cerca_min, cerca_max);
  std::printf("find -name:  %7.1f ms (%.1f to %.1f) (names only)%s\n", mediana(find), find_min,
              find_max, esito == 0 ? "" : " [find failed]");
  std::printf("ratio:       %7.2f   (%.2f to %.2f, within each round)\n", mediana(rapporti),
              rapporto_min, rapporto_max);

  registra_riga("cerca_bunch over " + std::to_string(voci) + " entries", mediana(cerca),
                "find -name '*.morvel'", mediana(find), 1.5);
}
