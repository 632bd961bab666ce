#pragma once
// One row of the table `make bench` prints (bench/stampa-tabella.mjs): our
// figure beside a reference of the same run and the target ratio, appended
// to the file the Node benchmarks write their rows to.

#include <cstdio>
#include <cstdlib>
#include <string>

inline void registra_riga(const std::string &cosa, double nostro_ms, const std::string &riferimento,
                          double riferimento_ms, double obiettivo) {
  const char *risultati = std::getenv("MORVEL_BENCH_RISULTATI");
  const char *tmp = std::getenv("TMPDIR");
  std::string file = risultati != nullptr ? risultati
                                          : std::string(tmp != nullptr ? tmp : "/tmp") +
                                                "/morvel-bench-risultati.jsonl";
  if (std::FILE *f = std::fopen(file.c_str(), "a")) {
    // The texts are the benchmarks' own: no quote or backslash to escape.
    std::fprintf(f,
                 "{\"cosa\":\"%s\",\"nostro\":%.3f,\"riferimento\":\"%s\",\"riferimentoMs\":%.3f,"
                 "\"obiettivo\":%g}\n",
                 cosa.c_str(), nostro_ms, riferimento.c_str(), riferimento_ms, obiettivo);
    std::fclose(f);
  }
}
